// The filter window's work on the image, in this process over a fake host
// document holding a generated photo: the load at the first show, the
// preview cycle, the full run and its interruption, undo and redo, applying
// the result, and the close decision. The classic filter (deterministic and
// fast) unless the AI path is the subject.

#include "FilterWindowFixture.h"

#include "app/CalmoraActionSet.h"
#include "app/CalmoraUI.h"
#include "datastorage/ChannelTransfer.h"
#include "dataview/EvalProgressBar.h"
#include "dataview/ImageWindow.h"
#include "filter/CalcThread.h"
#include "gui/HistogramView.h"
#include "gui/VorlaParam.h"

#include <QSpinBox>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace Vorla;
using namespace Vorla::DataStorage;
using AppTest::ModalAnswerer;

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new Application);

// What the host saw: the planes read and written, in call order, and the
// union of the written rectangles. A chosen plane's store fails; a chosen
// call cancels the load as the progress bar would.
struct HostWatch {
    std::mutex mutex;
    std::vector<int> readPlanes, writtenPlanes;
    VRect written{};
    int failWritePlane = -1;
    int cancelAtCall = 0;
    ProgressData* loadProgress = nullptr;

    static HostWatch& instance()
    {
        static HostWatch watch;
        return watch;
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        readPlanes.clear();
        writtenPlanes.clear();
        written = VRect{};
        failWritePlane = -1;
        cancelAtCall = 0;
        loadProgress = nullptr;
    }
    static void note(std::vector<int>& planes, int plane)
    {
        if (planes.empty() || planes.back() != plane)
            planes.push_back(plane);
    }

    static OSErr advance()
    {
        HostWatch& w = instance();
        FakeHost& h = *FakeHost::current();
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            const VRect in = h.requested(h.record.inRect, h.big.inRect32);
            const VRect out = h.requested(h.record.outRect, h.big.outRect32);
            if (w.cancelAtCall && h.calls + 1 == w.cancelAtCall && w.loadProgress)
                w.loadProgress->setCancel();
            if (!FakeHost::empty(in))
                note(w.readPlanes, h.record.inLoPlane);
            if (!FakeHost::empty(out)) {
                if (h.record.outLoPlane == w.failWritePlane) {
                    ++h.calls;
                    return -108;
                }
                note(w.writtenPlanes, h.record.outLoPlane);
                if (FakeHost::empty(w.written))
                    w.written = out;
                w.written.top = std::min(w.written.top, out.top);
                w.written.left = std::min(w.written.left, out.left);
                w.written.bottom = std::max(w.written.bottom, out.bottom);
                w.written.right = std::max(w.written.right, out.right);
            }
        }
        return FakeHost::advance();
    }
};

// The samples of one 8-bit channel over rect.
std::vector<uint8_t> samples(const DataChannel* channel, const IRect& rect)
{
    std::vector<uint8_t> v(size_t(rect.width()) * size_t(rect.height()));
    if (channel)
        getData(*channel, rect, v.data(), unsigned(rect.width()));
    return v;
}

std::vector<uint8_t> samples(const PixelPlane& plane, ChannelId id, const IRect& rect)
{
    return samples(plane.channel(id), rect);
}

// The mean difference of horizontally neighbouring samples of rows width
// wide.
double roughness(const std::vector<uint8_t>& v, int width)
{
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i + 1 < v.size(); ++i)
        if ((i + 1) % size_t(width)) {
            sum += std::abs(int(v[i]) - int(v[i + 1]));
            ++n;
        }
    return n ? sum / n : 0;
}

std::vector<uint8_t> hostPlane(FakeHost& host, int plane, const IRect& rect)
{
    std::vector<uint8_t> v;
    for (int y = rect.y0; y < rect.y1; ++y)
        for (int x = rect.x0; x < rect.x1; ++x)
            v.push_back(*host.at(plane, x, y));
    return v;
}

// The application's event loop, as the filter entry runs it; 7 when the
// window did not end it within a minute.
int runEventLoop()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(60000);
    return QApplication::exec();
}

void screenshot(PluginUI& w, const char* name)
{
    QTest::qWait(150);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(w.frameGeometry());
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, QString::fromLatin1(name)).isEmpty());
}

class Run : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        HostWatch::instance().reset();
        settings().setValue("OldAlgorithm", true);
        settings().setValue("Denoise/Option/PreviewSize", 400);
        documentTitle() = "/home/someone/test-photo.tif";
        makeHost(1200, 800);
        host->record.advanceState = &HostWatch::advance;
    }
    void TearDown() override
    {
        answerer.reset();
        Window::TearDown();
        settings().remove("OldAlgorithm");
        settings().remove("Denoise/Option/PreviewSize");
    }

    // The window with the settings' defaults in its panel (no preset list
    // here gives it any).
    PluginUI& makeWindow()
    {
        PluginUI& w = Window::makeWindow();
        w.setFilterSettings(FltOption());
        return w;
    }

    // The window shown, the photo loaded and its first preview finished.
    PluginUI& loaded()
    {
        PluginUI& w = makeWindow();
        showWindow();
        EXPECT_TRUE(w.hasImage());
        return w;
    }

    // A full run from the run command, waited for.
    void runAndWait(PluginUI& w)
    {
        w.actions()->runAction()->trigger();
        EXPECT_TRUE(waitIdle());
    }

    ModalAnswerer& answer(const QStringList& buttons = {})
    {
        answerer = std::make_unique<ModalAnswerer>();
        answerer->answers = buttons;
        return *answerer;
    }

    // Starts fn from the event loop once the full run is going on.
    void duringRun(PluginUI& w, std::function<void()> fn)
    {
        auto* timer = new QTimer(&w);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, &w, [timer, fn, &w] {
            if (!w.calcThread()->isRunning())
                return;
            timer->stop();
            timer->deleteLater();
            fn();
        });
        timer->start();
    }

    int requests() const { return log->countContaining("my_effectRectChanged(): previewThr_->start("); }

    // Types a noise level into the panel's row and presses Return.
    static void typeNoise(PluginUI& w, const char* text)
    {
        auto* row = w.denoisePanel->findChild<VorlaParam*>("LmNoiseLabel");
        ASSERT_NE(row, nullptr);
        QSpinBox* spin = row->spinBox();
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, text);
        QTest::keyClick(spin, Qt::Key_Return);
    }

    std::unique_ptr<ModalAnswerer> answerer;
};

const IRect kWhole(0, 0, 1200, 800);

} // namespace

// ---- loading ----------------------------------------------------------------------

TEST_F(Run, TheFirstShowLoadsTheImageAndPreviewsTheBox)
{
    PluginUI& w = makeWindow();
    w.show();
    // Busy while the loader runs.
    EXPECT_FALSE(w.isEnabled());
    EXPECT_EQ(w.actions()->runState(), 2);
    EXPECT_EQ(w.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(log->count("PU.15"), 1);
    ASSERT_TRUE(waitLoaded());

    EXPECT_EQ(HostWatch::instance().readPlanes, (std::vector<int>{0, 1, 2}));
    ASSERT_FALSE(host->inRects.empty());
    EXPECT_EQ(host->inRects.front().top, 0);
    EXPECT_EQ(host->inRects.front().left, 0);
    EXPECT_EQ(host->inRects.back().bottom, 800);
    EXPECT_EQ(host->inRects.back().right, 1200);
    auto* histogram = w.denoisePanel->findChild<GUI::HistogramView*>();
    ASSERT_NE(histogram, nullptr);
    EXPECT_TRUE(histogram->hasData);
    EXPECT_TRUE(std::equal(histogram->luma, histogram->luma + 256, w.loadThread()->histograms[0]));
    EXPECT_EQ(w.windowTitle(), "VORLA Calmora AI v.13.1 - test-photo.tif (RGB/8, 1200x800) (CPU)");
    EXPECT_EQ(w.mainView->GetTabbedIndex(), 1);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolPreviewBox);
    EXPECT_EQ(w.previewRectTool().GetImageRect(), IRect(400, 200, 800, 600));
    EXPECT_TRUE(w.previewRectTool().HasPreview());
    // The preview differs from the source inside the box, nowhere else.
    const PixelPlane& preview = w.previewThread()->result;
    const PixelPlane source(w.denoiseContext().sourcePyramid);
    EXPECT_NE(samples(preview, ChannelId_Green, IRect(400, 200, 800, 600)),
              samples(source, ChannelId_Green, IRect(400, 200, 800, 600)));
    EXPECT_EQ(samples(preview, ChannelId_Green, IRect(0, 0, 400, 800)),
              samples(source, ChannelId_Green, IRect(0, 0, 400, 800)));
    // Smoother: neighbouring samples differ less than in the noisy source.
    const IRect middle(500, 450, 700, 550);
    EXPECT_LT(roughness(samples(preview, ChannelId_Green, middle), middle.width()),
              0.7 * roughness(samples(source, ChannelId_Green, middle), middle.width()));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(w.actions()->runState(), 0);
    EXPECT_TRUE(w.actions()->runAction()->isEnabled());
    EXPECT_FALSE(w.fullResultValid());
    EXPECT_FALSE(w.mainView->GetTabSwitchOnPress());
    EXPECT_EQ(w.loadThread()->plane.channelCount(), 0);
    EXPECT_EQ(log->count("hLFE.-3"), 1);
    screenshot(w, "app_filter_run_loaded");

    // A preview of the whole image with other settings: after a second the
    // bar shows over the view.
    FltOption s;
    w.getFilterSettings(&s);
    s.s_denoiseFilter.LmNoise = 70;
    w.denoisePanel->setFilterSettings(s);
    w.previewRectTool().SetImageRect(kWhole, false);
    w.recalcPreview();
    QTest::qWait(1100);
    if (w.previewThread()->isRunning()) {
        EXPECT_TRUE(w.progressBar()->isVisible());
    }
    screenshot(w, "app_filter_run_preview");
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(w.progressBar()->isVisible());
}

// A failing plane and a load cancelled from the bar end the same way: the
// message over the window, -128, the window closed and the loop left.
TEST_F(Run, AFailedLoadClosesTheWindowWithTheMessage)
{
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "failing plane");
        makeHost(1200, 800);
        host->record.advanceState = &HostWatch::advance;
        HostWatch::instance().reset();
        PluginUI& w = makeWindow();
        if (cancelled) {
            HostWatch::instance().loadProgress = &w.loadThread()->progress;
            HostWatch::instance().cancelAtCall = 3;
        } else {
            host->failAt = 2;
        }
        ModalAnswerer& seen = answer();
        QTimer::singleShot(0, &w, [&w] { w.show(); });
        EXPECT_EQ(runEventLoop(), 0);
        ASSERT_EQ(seen.seen.size(), 1);
        EXPECT_EQ(seen.seen[0].title, "Calmora AI");
        EXPECT_EQ(seen.seen[0].text, "Error loading image data from host application");
        EXPECT_EQ(seen.seen[0].iconKind, 3);
        EXPECT_EQ(result, -128);
        EXPECT_TRUE(w.loadFailed());
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.hasImage());
        EXPECT_EQ(log->count("hLFE.-3"), 0);
        EXPECT_EQ(w.checkedTool(), PluginUI::ToolNone);
        window.reset();
        log->clear();
    }
}

// ---- the preview box ---------------------------------------------------------------------

TEST_F(Run, ThePreviewBoxSizeFollowsTheSettingAndTheImage)
{
    PluginUI& w = makeWindow();
    const struct {
        int side;
        ISize image; // empty: no image
        IRect old;
        bool centre;
        IRect box;
    } cases[] = {
        {600, ISize(400, 300), IRect(), true, IRect(0, 0, 400, 300)},
        {600, ISize(), IRect(), true, IRect(0, 0, 600, 600)},
        {0, ISize(400, 300), IRect(), true, IRect(0, 0, 0, 0)},
        {-5, ISize(400, 300), IRect(), true, IRect(0, 0, -5, -5)},
        {200, ISize(1200, 800), IRect(1100, 100, 1300, 300), false, IRect(1000, 100, 1200, 300)},
        {200, ISize(1200, 800), IRect(-50, -50, 50, 50), false, IRect(0, 0, 200, 200)},
        {100, ISize(1200, 800), IRect(100, 100, 301, 300), false, IRect(150, 150, 250, 250)},
        {100, ISize(1200, 800), IRect(100, 100, 300, 300), true, IRect(550, 350, 650, 450)},
        {101, ISize(1200, 800), IRect(), false, IRect(550, 350, 651, 451)},
    };
    for (const auto& c : cases) {
        settings().setValue("Denoise/Option/PreviewSize", c.side);
        if (c.image.isEmpty())
            w.denoiseContext().sourcePyramid = PixelPlane();
        else
            loadImage(c.image);
        const IRect box = w.recalcPreviewSize(c.old, c.centre);
        EXPECT_EQ(box, c.box) << c.side << " " << box.x0 << "," << box.y0 << "," << box.x1 << "," << box.y1;
    }
}

// Requests supersede each other; an unchanged request reuses the last
// result; invalid ones and those during a full run are ignored.
TEST_F(Run, PreviewRequestsSupersedeAndReuse)
{
    PluginUI& w = loaded();
    FilterPreviewThread& thread = *w.previewThread();
    const QRect box(400, 200, 400, 400);

    // A second request cancels and waits for the first, whose finish is
    // handled before the second starts.
    log->clear();
    w.my_effectRectChanged(QRect(0, 0, 300, 300));
    w.my_effectRectChanged(box);
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(log->count("previewFinishEvent() exec"), 1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(log->count("previewFinishEvent() exec"), 2);
    EXPECT_EQ(thread.prevRect, IRect(400, 200, 800, 600));

    // The same box with the same settings: no filtering.
    log->clear();
    w.my_effectRectChanged(box);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(log->count("my_effectRectChanged(): already maked"), 1);
    EXPECT_EQ(log->count("FilterPreviewThread - cached result"), 1);
    EXPECT_EQ(log->count("FilterPreviewThread - modeOld"), 0);

    // A compared setting changed: filtered again.
    FltOption s;
    w.getFilterSettings(&s);
    s.s_denoiseFilter.LmNoise = 77;
    w.denoisePanel->setFilterSettings(s);
    log->clear();
    w.my_effectRectChanged(box);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(log->count("FilterPreviewThread - cached result"), 0);
    EXPECT_EQ(log->count("FilterPreviewThread - modeOld"), 1);

    // right < left is ignored, right = left (one pixel wide) accepted.
    log->clear();
    w.my_effectRectChanged(QRect(QPoint(500, 300), QPoint(499, 400)));
    EXPECT_EQ(requests(), 0);
    w.my_effectRectChanged(QRect(QPoint(500, 300), QPoint(500, 400)));
    EXPECT_EQ(requests(), 1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(thread.prevRect, IRect(500, 300, 501, 401));

    // During a full run nothing is asked.
    log->clear();
    bool asked = false;
    duringRun(w, [&] {
        asked = true;
        w.my_effectRectChanged(box);
    });
    w.runFilter(true);
    EXPECT_TRUE(asked);
    EXPECT_EQ(requests(), 0);
}

// A preview cancelled from the bar keeps the old picture; the last good
// request then shows the last good result again.
TEST_F(Run, ACancelledPreviewKeepsTheLastGoodResult)
{
    PluginUI& w = loaded();
    FilterPreviewThread& thread = *w.previewThread();
    const IRect good = thread.prevRect;
    const std::vector<uint8_t> goodPixels = samples(thread.result, ChannelId_Red, good);

    w.my_effectRectChanged(QRect(100, 100, 500, 500));
    // The bar shows the preview's record: cancelling it asks nothing.
    w.exitCancel();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(thread.inProgress, 0);
    EXPECT_EQ(thread.ok, 0);
    EXPECT_TRUE(w.previewRectTool().HasPreview());
    EXPECT_EQ(thread.prevRect, good);

    log->clear();
    w.recalcPreview();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(log->count("FilterPreviewThread - cached result"), 1);
    EXPECT_EQ(samples(thread.result, ChannelId_Red, good), goodPixels);
}

// In a two-view split a request without a full result is an area request;
// with one it is ignored; panel changes start none.
TEST_F(Run, SplitViewsAskForAreaPreviews)
{
    PluginUI& w = loaded();
    const int direction = w.mainView->GetSplitDirection();
    w.mainView->SetSplitMode(2, direction);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolHand);
    const QRect area(100, 100, 300, 200);

    w.setToolMode(PluginUI::ToolSmudge, true);
    w.btnSmudgeTool->setEnabled(true);
    log->clear();
    w.my_effectRectChanged(area);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(w.previewThread()->areaMode, 1);
    EXPECT_EQ(w.mainView->GetSplitType(), 2);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolHand);
    for (QToolButton* b : {w.btnSmudgeTool, w.btnHistoryTool, w.btnDenoiseTool})
        EXPECT_FALSE(b->isEnabled());

    // A panel change there starts no preview.
    log->clear();
    typeNoise(w, "44");
    QTest::qWait(50);
    EXPECT_EQ(requests(), 0);

    w.setFullResultValid(true);
    log->clear();
    w.my_effectRectChanged(area);
    EXPECT_EQ(requests(), 0);
}

// Typing a noise level restarts the preview on "Before" with the box,
// after the load and after a full run alike.
TEST_F(Run, APanelEditRestartsThePreviewOnce)
{
    PluginUI& w = loaded();
    auto* automatic = w.denoisePanel->findChild<QCheckBox*>("chkAutoMode");
    ASSERT_NE(automatic, nullptr);
    for (const bool afterRun : {false, true}) {
        SCOPED_TRACE(afterRun ? "after a run" : "after the load");
        if (afterRun) {
            runAndWait(w);
            ASSERT_TRUE(w.fullResultValid());
            ASSERT_EQ(w.mainView->GetTabbedIndex(), 0);
            w.setToolMode(PluginUI::ToolHand, true);
            // The noise level back to its default, quietly.
            FltOption s;
            w.getFilterSettings(&s);
            s.s_denoiseFilter.LmNoise = 30;
            w.denoisePanel->setFilterSettings(s);
        }
        automatic->setChecked(true);
        QTest::qWait(30);
        ASSERT_TRUE(waitIdle());
        log->clear();
        typeNoise(w, "80");
        ASSERT_TRUE(waitIdle());
        QTest::qWait(50);
        EXPECT_FALSE(automatic->isChecked());
        EXPECT_FALSE(w.fullResultValid());
        EXPECT_FALSE(w.mainView->GetTabSwitchOnPress());
        EXPECT_EQ(w.mainView->GetTabbedIndex(), 1);
        EXPECT_EQ(w.checkedTool(), PluginUI::ToolPreviewBox);
        EXPECT_EQ(requests(), 1);
        FltOption s;
        w.getFilterSettings(&s);
        EXPECT_EQ(s.s_denoiseFilter.LmNoise, 80);
    }
}

// An AI model index outside 0-2 previews with model 0 (the only model the
// test installs).
TEST_F(Run, AnAiModelOutOfRangePreviewsWithModelZero)
{
    settings().setValue("OldAlgorithm", false);
    PluginUI& w = loaded();
    FilterPreviewThread& thread = *w.previewThread();
    std::vector<uint8_t> first;
    for (const int mode : {0, -1, 7}) {
        SCOPED_TRACE(mode);
        thread.forgetPrevious();
        thread.progress.reset();
        thread.settings = FltOption();
        thread.settings.currMode = 0;
        thread.settings.curAImode = mode;
        thread.rect = IRect(200, 200, 264, 264);
        thread.start();
        ASSERT_TRUE(waitUntil([&thread] { return thread.isFinished(); }));
        thread.wait();
        thread.runs.acquire();
        QCoreApplication::processEvents();
        ASSERT_EQ(thread.ok, 1);
        const auto pixels = samples(thread.result, ChannelId_Red, thread.rect);
        if (first.empty())
            first = pixels;
        EXPECT_EQ(pixels, first);
    }
    EXPECT_FALSE(log->contains("cache.StartTileProcess() FAILED!"));
}

// ---- the full run ------------------------------------------------------------------------

TEST_F(Run, CtrlRRunsAndAfterShowsTheResult)
{
    PluginUI& w = loaded();
    log->clear();
    // The bar with its Cancel button shows at once.
    bool barShown = false;
    duringRun(w, [&] {
        barShown = w.progressBar()->isVisible() && w.progressBar()->buttonMode() == 1;
        screenshot(w, "app_filter_run_running");
    });
    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(barShown);
    EXPECT_EQ(log->count("PUI.R.3"), 1);
    EXPECT_TRUE(w.fullResultValid());
    EXPECT_EQ(w.mainView->GetTabbedIndex(), 0);
    EXPECT_EQ(w.checkedTool(), PluginUI::ToolNone);
    EXPECT_TRUE(w.mainView->GetTabSwitchOnPress());
    EXPECT_FALSE(w.actions()->runAction()->isChecked());
    EXPECT_TRUE(w.serviceTopPanel->isEnabled());
    EXPECT_TRUE(w.toolsPanel->isEnabled());
    const PixelPlane source(w.denoiseContext().sourcePyramid);
    const std::vector<uint8_t> after = samples(w.denoiseContext().displayPyramid.channel(ChannelId_Green), kWhole);
    EXPECT_LT(roughness(after, 1200), 0.7 * roughness(samples(source, ChannelId_Green, kWhole), 1200));
    EXPECT_EQ(after, samples(w.denoiseContext().result, ChannelId_Green, kWhole));
    screenshot(w, "app_filter_run_after");

    // In a split view the brushes are enabled after a run.
    w.mainView->SetSplitMode(2, w.mainView->GetSplitDirection());
    w.setFullResultValid(false);
    w.my_splitModeChanged(2);
    runAndWait(w);
    for (QToolButton* b : {w.btnSmudgeTool, w.btnHistoryTool, w.btnDenoiseTool})
        EXPECT_TRUE(b->isEnabled());
}

// With a full result, Run asks before throwing brush work away; without
// brush work it recomputes at once.
TEST_F(Run, RunAgainAsksAfterBrushWork)
{
    PluginUI& w = loaded();
    runAndWait(w);
    ASSERT_TRUE(w.fullResultValid());
    // Empty history: recomputed without a question.
    ModalAnswerer& seen = answer({"No"});
    log->clear();
    runAndWait(w);
    EXPECT_EQ(seen.seen.size(), 0);
    EXPECT_EQ(log->countContaining("thread::run(0): filter"), 1);

    // A stroke's step in the history: the question; No changes nothing.
    PixelPlane before = w.denoiseContext().post;
    Detail::RectList region;
    region.pushBack(IRect(10, 10, 50, 50));
    w.undoRedo().add(before, region);
    log->clear();
    runAndWait(w);
    ASSERT_EQ(seen.seen.size(), 1);
    EXPECT_EQ(seen.seen[0].text, "Change the result by brushes will be lost, continue?");
    EXPECT_EQ(seen.seen[0].title, "Warning");
    EXPECT_EQ(log->count("PUI.R.1"), 0);
    EXPECT_FALSE(w.actions()->runAction()->isChecked());
    EXPECT_TRUE(w.undoRedo().canUndo());
    EXPECT_FALSE(w.isRunActive());

    seen.answers = QStringList{"Yes"};
    runAndWait(w);
    EXPECT_EQ(seen.seen.size(), 2);
    EXPECT_EQ(log->countContaining("thread::run(0): filter"), 1);
    EXPECT_FALSE(w.undoRedo().canUndo());
}

// Cancel asks; No lets the run finish, Yes stops it and keeps every plane
// as it was.
TEST_F(Run, CancelAsksBeforeInterrupting)
{
    PluginUI& w = loaded();
    ModalAnswerer& seen = answer({"No"});
    duringRun(w, [&w] { w.exitCancel(); });
    w.runFilter(true);
    ASSERT_EQ(seen.seen.size(), 1);
    EXPECT_EQ(seen.seen[0].text, "Interrupt image processing?");
    EXPECT_TRUE(w.fullResultValid());

    // A stroke, then a run interrupted with Yes.
    Detail::RectList region;
    region.pushBack(IRect(0, 0, 64, 64));
    w.undoRedo().add(w.denoiseContext().post, region);
    const auto result = samples(w.denoiseContext().result, ChannelId_Red, kWhole);
    const auto post = samples(w.denoiseContext().post, ChannelId_Red, kWhole);
    const auto shown = samples(w.denoiseContext().displayPyramid.channel(ChannelId_Red), kWhole);
    FltOption s;
    w.getFilterSettings(&s);
    s.s_denoiseFilter.LmNoise = 90;
    w.denoisePanel->setFilterSettings(s);
    w.setFullResultValid(true);
    seen.answers = QStringList{"Yes", "Yes"};
    // Stop() during the run sets the stop byte once.
    duringRun(w, [&w] {
        w.stopFilter();
        w.stopFilter();
        w.exitCancel();
    });
    w.runFilter(true);
    EXPECT_EQ(seen.seen.size(), 3);
    EXPECT_TRUE(w.calcThread()->progress().isStopped());
    EXPECT_TRUE(w.fullResultValid());
    EXPECT_TRUE(w.undoRedo().canUndo());
    EXPECT_EQ(samples(w.denoiseContext().result, ChannelId_Red, kWhole), result);
    EXPECT_EQ(samples(w.denoiseContext().post, ChannelId_Red, kWhole), post);
    EXPECT_EQ(samples(w.denoiseContext().displayPyramid.channel(ChannelId_Red), kWhole), shown);
    EXPECT_EQ(w.mainView->GetTabbedIndex(), 1);
}

// A run that fails with its cancel byte clear is reported and copies
// nothing.
TEST_F(Run, AFailedRunIsReported)
{
    PluginUI& w = loaded();
    const auto shown = samples(w.denoiseContext().displayPyramid.channel(ChannelId_Red), kWhole);
    // A result plane of no size: the filter cannot write it.
    w.denoiseContext().result = PixelPlane();
    ModalAnswerer& seen = answer();
    w.runFilter(true);
    EXPECT_TRUE(w.calcThread()->failed());
    ASSERT_EQ(seen.seen.size(), 1);
    EXPECT_EQ(seen.seen[0].text, "Error processing image");
    EXPECT_EQ(seen.seen[0].title, "Calmora AI");
    EXPECT_FALSE(w.fullResultValid());
    EXPECT_EQ(samples(w.denoiseContext().displayPyramid.channel(ChannelId_Red), kWhole), shown);
    EXPECT_EQ(w.mainView->GetTabbedIndex(), 1);
}

// ---- undo and redo ------------------------------------------------------------------------

TEST_F(Run, UndoAndRedoWorkOnAfterOnly)
{
    PluginUI& w = loaded();
    runAndWait(w);
    NN::DenoiseContext& c = w.denoiseContext();
    const IRect stroke(100, 100, 164, 164);
    const auto clean = samples(c.post, ChannelId_Red, stroke);
    // A stroke: the step records the plane before it, then paints.
    Detail::RectList region;
    region.pushBack(stroke);
    w.undoRedo().add(c.post, region);
    const uint8_t white = 255;
    c.post.channelForWrite(ChannelId_Red)->fillRect(stroke, &white);
    c.postFilter.processRectIfEnabled(stroke);
    QTest::qWait(30);
    const auto painted = samples(c.post, ChannelId_Red, stroke);
    ASSERT_NE(painted, clean);
    EXPECT_TRUE(w.btnUndo->isEnabled());

    w.setBefore();
    QTest::qWait(30);
    EXPECT_FALSE(w.btnUndo->isEnabled());
    EXPECT_FALSE(w.btnRedo->isEnabled());
    w.undo();
    EXPECT_EQ(samples(c.post, ChannelId_Red, stroke), painted);

    w.setAfter();
    w.undo();
    EXPECT_EQ(samples(c.post, ChannelId_Red, stroke), clean);
    EXPECT_EQ(samples(c.displayPyramid.channel(ChannelId_Red), stroke), clean);
    QTest::qWait(30);
    EXPECT_TRUE(w.btnRedo->isEnabled());
    w.redo();
    EXPECT_EQ(samples(c.post, ChannelId_Red, stroke), painted);
    EXPECT_EQ(samples(c.displayPyramid.channel(ChannelId_Red), stroke), painted);
}

// ---- applying -------------------------------------------------------------------------------

TEST_F(Run, OkWritesTheResultAndCloses)
{
    PluginUI& w = loaded();
    FltOption s;
    w.getFilterSettings(&s);
    s.s_denoiseFilter.LmNoise = 80;
    w.denoisePanel->setFilterSettings(s);
    runAndWait(w);
    const auto shown = samples(w.denoiseContext().displayPyramid.channel(ChannelId_Green), kWhole);
    QTimer::singleShot(0, &w, [&w] { w.actions()->applyAction()->trigger(); });
    EXPECT_EQ(runEventLoop(), 0);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(HostWatch::instance().writtenPlanes, (std::vector<int>{0, 1, 2}));
    const VRect written = HostWatch::instance().written;
    EXPECT_EQ(written.left, 0);
    EXPECT_EQ(written.top, 0);
    EXPECT_EQ(written.right, 1200);
    EXPECT_EQ(written.bottom, 800);
    host->commit();
    EXPECT_EQ(hostPlane(*host, 1, kWhole), shown);
    FltOption back;
    w.getFilterSettings(&back);
    EXPECT_EQ(back.s_denoiseFilter.LmNoise, 80);
    EXPECT_EQ(back.currMode, 1);
}

// OK without a full result runs first; cancelling that run writes nothing.
TEST_F(Run, OkWithoutAResultRunsFirst)
{
    PluginUI& w = loaded();
    ModalAnswerer& seen = answer({"Yes"});
    duringRun(w, [&w] { w.exitCancel(); });
    w.saveChanges();
    EXPECT_EQ(seen.seen.size(), 1);
    EXPECT_FALSE(w.fullResultValid());
    EXPECT_TRUE(HostWatch::instance().writtenPlanes.empty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(result, -128);

    w.saveChanges();
    EXPECT_TRUE(w.fullResultValid());
    EXPECT_EQ(HostWatch::instance().writtenPlanes, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(result, 0);
}

TEST_F(Run, AFailedStoreKeepsTheWindow)
{
    PluginUI& w = loaded();
    runAndWait(w);
    HostWatch::instance().failWritePlane = 1;
    ModalAnswerer& seen = answer();
    w.saveChanges();
    ASSERT_EQ(seen.seen.size(), 1);
    EXPECT_EQ(seen.seen[0].title, "Calmora");
    EXPECT_EQ(seen.seen[0].text, "Error saving image data back to host application");
    EXPECT_EQ(result, -128);
    EXPECT_EQ(HostWatch::instance().writtenPlanes, (std::vector<int>{0}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isEnabled());
}

// ---- closing --------------------------------------------------------------------------------

TEST_F(Run, ClosingDuringARunOnlyAsksToInterrupt)
{
    PluginUI& w = loaded();
    ModalAnswerer& seen = answer({"No"});
    bool closed = true;
    duringRun(w, [&] { closed = w.close(); });
    w.runFilter(true);
    EXPECT_FALSE(closed);
    ASSERT_EQ(seen.seen.size(), 1);
    EXPECT_EQ(seen.seen[0].text, "Interrupt image processing?");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.fullResultValid());
}

TEST_F(Run, ClosingWithAnUnappliedResultAsks)
{
    PluginUI& w = loaded();
    runAndWait(w);
    // A running preview is cancelled and waited for before the question.
    w.setBefore();
    w.setToolMode(PluginUI::ToolPreviewBox, true);
    w.my_effectRectChanged(QRect(0, 0, 600, 600));

    ModalAnswerer& seen = answer({"Cancel"});
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.previewThread()->isRunning());
    EXPECT_EQ(w.previewThread()->inProgress, 0);
    ASSERT_EQ(seen.seen.size(), 1);
    EXPECT_TRUE(w.isVisible());

    HostWatch::instance().failWritePlane = 0;
    seen.answers = QStringList{"Apply|Save"};
    EXPECT_FALSE(w.close());
    ASSERT_EQ(seen.seen.size(), 3);
    EXPECT_EQ(seen.seen[2].text, "Error saving image data back to host application");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(result, -128);

    // The accepted closes end the event loop.
    HostWatch::instance().failWritePlane = -1;
    seen.answers = QStringList{"Don't apply|Don't save"};
    bool closed = false;
    QTimer::singleShot(0, &w, [&] { closed = w.close(); });
    EXPECT_EQ(runEventLoop(), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, -128);
    EXPECT_TRUE(HostWatch::instance().writtenPlanes.empty());

    w.show();
    seen.answers = QStringList{"Apply|Save"};
    closed = false;
    QTimer::singleShot(0, &w, [&] { closed = w.close(); });
    EXPECT_EQ(runEventLoop(), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(HostWatch::instance().writtenPlanes, (std::vector<int>{0, 1, 2}));
}
