// The navigator beside a real image window under Xvfb: its controls, the
// zoom box, slider and buttons, the frame and shade over its picture, the
// mouse on the picture, and the image window's navigator paths.

#include "gpu/GpuTestSupport.h"

#include "dataview/AbstractTool.h"
#include "dataview/ImageWindow.h"
#include "dataview/MultiViewport.h"
#include "dataview/Navigator.h"
#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"
#include "gpu/ZoomSteps.h"
#include "gui/VorlaSlider.h"
#include "styles/BaseStyle.h"
#include "styles/Palette.h"
#include "styles/Style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vorla;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataPyramid;
using Vorla::DataView::AbstractTool;
using Vorla::DataView::ImageWindow;
using Vorla::DataView::MultiViewport;
using Vorla::DataView::Navigator;
using Vorla::GPU::DPoint;
using Vorla::GPU::FastViewport;

namespace {

// Wraps Qt's Fusion style, which QProxyStyle takes ownership of. It does not derive from
// BaseStyle, so it stands for a style that knows nothing of the custom pixel metrics, and the
// slider gets its fallback width of 133.
class ClassicTestStyle : public QProxyStyle {
public:
    ClassicTestStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
        // Both test styles name the same resource path, so what differs between classic and modern
        // tests comes from the style class and not from its resources.
        setProperty("ResourcePath", QStringLiteral(":/Styles/ModernGray/"));
    }
};

// A modern style of the family that names the slider's width.
class ModernTestStyle : public Vorla::Style::BaseStyle {
public:
    ModernTestStyle() { setProperty("ResourcePath", QStringLiteral(":/Styles/ModernGray/")); }
    bool isModern() const override { return true; }
    int pixelMetric(PixelMetric m, const QStyleOption* o = nullptr, const QWidget* w = nullptr) const override
    {
        // The answer of 233 differs from the fallback of 133, so a test can tell whether the
        // navigator asked the style or fell back. Other metrics go on to BaseStyle.
        if (m == PixelMetric(PM_CustomBase + 16))
            return 233;
        return Vorla::Style::BaseStyle::pixelMetric(m, o, w);
    }
};

// Logs what the window tells its tool about the navigator.
class NavigatorTool : public AbstractTool {
public:
    void UpdateCursor(Vorla::DataView::ToolCursorState) override {}
    void AttachNavigator(Navigator* nav) override
    {
        // The entry is written before the base call. The base call must stay, because the tests
        // read GetNavigator() on the tool as well as the log.
        log.push_back("attach");
        AbstractTool::AttachNavigator(nav);
    }
    void DetachNavigator() override
    {
        log.push_back("detach");
        AbstractTool::DetachNavigator();
    }
    std::vector<std::string> log;
};

// A picture with a grid, so that the frame and shade show over it.
std::unique_ptr<DataPyramid> testImage(ISize size, int step)
{
    auto p = std::make_unique<DataPyramid>(0x1Cu, ChannelType_UInt8, size, CMM::cProfile::ptr_t());
    // Grid lines are 240 and the cells between them ramp from 60 at the left to 179 at the right,
    // since x * 120 / width stays below 120. The lines therefore stand out at every x.
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Red, size.rect(), [=](int x, int y) {
        return uint8_t((x % step == 0 || y % step == 0) ? 240 : 60 + (x * 120) / size.width);
    });
    // Green ramps down the picture from 80 to 199, so together with red each region has its own
    // colour.
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Green, size.rect(),
                         [=](int, int y) { return uint8_t(80 + (y * 120) / size.height); });
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Blue, size.rect(), [=](int, int) { return uint8_t(140); });
    // Announced once, after the three channels are written, so that a listener finds the finished
    // picture.
    p->emitUpdated();
    return p;
}

// Delivers the event directly and synchronously, so the caller can check the result on the next
// line. For a move, button is NoButton and buttons holds what is pressed; for a release, buttons
// no longer holds the released one. The local position keeps its fraction, and only the global one
// is rounded.
void sendMouse(QWidget* target, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, target->mapToGlobal(pos.toPoint()), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Builds a window and a navigator for each test in the style that modern() picks. The two are not
// connected until a test calls showImages() or SetNavigator(), so tests can also check the
// unconnected and the empty state.
class NavigatorTest : public ::testing::Test {
protected:
    // Read from SetUp() and not from a constructor, so that the override of a derived fixture
    // takes effect.
    virtual bool modern() const { return false; }

    void SetUp() override
    {
        // The application must exist before a style can be set, and the style must be set before
        // the widgets are built, since the navigator's controls and margins depend on it.
        // QApplication takes ownership of the style.
        GpuTest::ensureApp();
        if (modern())
            QApplication::setStyle(new ModernTestStyle);
        else
            QApplication::setStyle(new ClassicTestStyle);
        makeWidgets();
    }

    // A shown window of 500 x 400 and a shown navigator of 250 x 230 beside
    // it, in the current style.
    void makeWidgets()
    {
        window = std::make_unique<ImageWindow>();
        window->resize(500, 400);
        window->move(0, 0);
        window->show();
        nav = std::make_unique<Navigator>();
        nav->resize(250, 230);
        // The window ends at x = 500, so 20 pixels remain between the two and neither covers the
        // other.
        nav->move(520, 0);
        nav->show();
        // Both must be exposed on the screen before a test can count on them to paint.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
        QCoreApplication::processEvents();
        // A plain pointer fetched from the window. It is fetched again each time this function
        // builds a new window, because the old pointer does not outlive the old one.
        mv = window->GetMultiViewport();
    }

    void TearDown() override
    {
        // The cache is cleared while the GPU widget still exists. The null checks are needed
        // because a test may have deleted its navigator itself, as DeletedNavigatorIsForgotten
        // does.
        if (nav)
            GpuTest::clearMonotoneCache(nav->GetGPUWidget());
        if (window)
            GpuTest::clearMonotoneCache(window->GetGPUWidget());
        nav.reset();
        window.reset();
        // Carries out pending deleteLater() calls now, before the pyramids go. The views hold
        // plain pointers to the pyramids, so the pictures are freed last.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pyramids.clear();
    }

    // The window's picture and the navigator's at half its resolution.
    void showImages(ISize size = ISize{600, 450})
    {
        // The vector keeps each pyramid alive for the views, which are given a plain pointer. That
        // pointer stays valid when the vector grows, as only the unique_ptr moves. With the
        // default size the window shows 600 x 450 with a grid step of 50 and the navigator 300 x
        // 225 with a step of 25, so the grid lines match.
        pyramids.push_back(testImage(size, 50));
        window->GetMasterViewport()->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
        pyramids.push_back(testImage(ISize{size.width / 2, size.height / 2}, 25));
        nav->GetViewport()->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
        // Connected after both pictures are in place. A test may have called SetNavigator() with
        // the same navigator before, and the call is repeated here without harm to the later
        // checks.
        window->SetNavigator(nav.get());
        // The navigator fits its picture only while events run, so the tests would otherwise start
        // from an unfitted view.
        ASSERT_TRUE(GpuTest::pumpUntil([&] { return nav->IsFitted() && window->HasImage(); }));
        QCoreApplication::processEvents();
    }

    // Lets both widgets paint until no view waits for a tile.
    void settle()
    {
        // Counts passes in a row in which neither view has a repaint timer running. One busy pass
        // sets it back to 0, so a short pause between two tiles does not count as finished; three
        // idle passes are needed.
        int quiet = 0;
        GpuTest::pumpUntil(
            [&] {
                // A repaint is requested on each pass, because painting is what makes a view ask
                // for tiles it still lacks.
                window->GetGPUWidget()->update();
                nav->GetGPUWidget()->update();
                const bool idle = window->GetMasterViewport()->RepaintTimerId() == 0 &&
                                  nav->GetViewport()->RepaintTimerId() == 0;
                quiet = idle ? quiet + 1 : 0;
                return quiet >= 3;
            },
            20000);
        GpuTest::pumpFrames(nav->GetGPUWidget(), 2);
    }

    // The navigator's view maps its image at zoom 1 with its centre at
    // (W / 2, H / 2), so image and widget pixels coincide.
    void navigatorAtOneToOne()
    {
        // Puts image point (W / 2, H / 2) at zoom 1, which makes mouse positions easy to work out:
        // widget point (50, 40) is navigator image point (50, 40), and with the image ratio of 2
        // it is (100, 80) in the window's picture.
        FastViewport* v = nav->GetViewport();
        const ISize s = v->GetViewportSize();
        v->ApplyImagePivotZoom(DPoint(s.width / 2.0, s.height / 2.0), DPoint(1.0, 1.0), false);
    }

    // Mouse events go straight to this widget, so their positions count from the corner of the
    // picture area and not from that of the navigator with its caption and bars.
    QWidget* gpu() const { return nav->GetGPUWidget(); }

    std::unique_ptr<ImageWindow> window;
    std::unique_ptr<Navigator> nav;
    MultiViewport* mv = nullptr;
    // Must outlive the widgets above. Members are destroyed in reverse order, which would free
    // these first, so TearDown() resets the widgets explicitly and then clears this vector.
    std::vector<std::unique_ptr<DataPyramid>> pyramids;
};

// Runs its tests on the same widgets and helpers, but built under ModernTestStyle.
class NavigatorModernTest : public NavigatorTest {
protected:
    bool modern() const override { return true; }
};

// The window keeps its picture on whole screen pixels: a pivot lands within
// half a screen pixel of the one asked for.
::testing::AssertionResult onScreenPixel(DPoint pivot, DPoint expected, double zoom)
{
    // The tolerance is in image pixels, so half a screen pixel shrinks as the zoom grows. At zoom
    // 4 it is 0.125, and an expected x of 100 accepts 99.875 to 100.125. The added 1e-9 absorbs
    // floating-point error at the limit.
    const double tolerance = 0.5 / zoom + 1e-9;
    if (std::abs(pivot.x - expected.x) <= tolerance && std::abs(pivot.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pivot (" << pivot.x << ", " << pivot.y << "), expected (" << expected.x
                                         << ", " << expected.y << ")";
}

// Gives the visibility of the shade's pieces in shape order, so that a test can compare the whole
// pattern at once. It reads the single shapes and not the Shown flag of the decoration.
std::vector<bool> shadeVisibility(Navigator& nav)
{
    std::vector<bool> out;
    GPU::Decoration& shade = nav.ShadeDecoration();
    for (int i = 0; i < shade.shapeCount(); ++i)
        out.push_back(shade.shapeAt(i)->isVisible());
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

TEST_F(NavigatorTest, ControlsAndTheirSettings)
{
    EXPECT_EQ(nav->objectName(), "Navigator");
    EXPECT_EQ(nav->minimumSize(), QSize(155, 155));
    EXPECT_EQ(nav->GetGPUWidget()->objectName(), "NavigatorGPU");
    EXPECT_EQ(nav->GetViewport()->objectName(), "NavigatorViewport");
    EXPECT_FALSE(nav->GetViewport()->IsHidden());
    EXPECT_EQ(nav->GetViewport()->GetGPUWidget(), nav->GetGPUWidget());
    EXPECT_EQ(nav->focusProxy(), nav->GetGPUWidget());
    EXPECT_EQ(nav->focusPolicy(), Qt::WheelFocus);
    EXPECT_TRUE(nav->hasMouseTracking());
    EXPECT_EQ(nav->statusTip(), "NAVIGATOR_HINT");
    // Tracking set on the navigator must reach the GPU widget, since that is the widget that
    // receives the moves over the picture. It is switched off and on again to see both directions.
    nav->setMouseTracking(false);
    EXPECT_FALSE(nav->GetGPUWidget()->hasMouseTracking());
    nav->setMouseTracking(true);
    EXPECT_TRUE(nav->GetGPUWidget()->hasMouseTracking());
    // A context menu from the mouse goes on to the parent.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5));
    EXPECT_TRUE(QApplication::sendEvent(nav.get(), &menu));
    EXPECT_FALSE(menu.isAccepted());

    QLabel* caption = nav->findChild<QLabel*>("Caption");
    ASSERT_EQ(caption, nav->Caption());
    EXPECT_EQ(caption->text(), "Navigator");
    EXPECT_EQ(caption->toolTip(), "Navigator");
    EXPECT_EQ(caption->font().weight(), 87);
    EXPECT_EQ(caption->alignment(), Qt::AlignCenter);
    EXPECT_EQ(caption->minimumSize(), QSize(0, 18));
    EXPECT_EQ(caption->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(caption->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    nav->SetCaptionVisible(false);
    EXPECT_TRUE(caption->isHidden());

    QComboBox* box = nav->findChild<QComboBox*>("ZoomEdit");
    ASSERT_EQ(box, nav->ZoomEdit());
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->lineEdit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(box->minimumWidth(), 80);
    EXPECT_EQ(box->maximumWidth(), 80);
    EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(box->completer(), nullptr);
    EXPECT_EQ(box->focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(box->property("navigatorZoomEdit").toBool());
    EXPECT_TRUE(box->view()->parentWidget()->property("IgnoreScale").toBool());
    EXPECT_EQ(box->view()->textElideMode(), Qt::ElideNone);
    EXPECT_EQ(box->toolTip(), "Scaling");
    EXPECT_EQ(box->currentText(), "100%");
    // Item 0 fits the image and item 1 has no text, so the percentages start at index 2. The tests
    // that pick an entry from the list rely on this order.
    const QStringList classic = {"Fit image", "", "25%", "50%", "100%", "150%", "200%", "300%", "400%"};
    ASSERT_EQ(box->count(), classic.size());
    for (int i = 0; i < box->count(); ++i)
        EXPECT_EQ(box->itemText(i), classic[i]) << i;
    // The popup is tall enough for its whole list, so it needs no scrolling.
    EXPECT_EQ(box->maxVisibleItems(), box->count());
    // The popup's width is measured from the fit text in the popup's own font, as that text can be
    // wider than the 80-pixel box. It therefore has to be measured anew when the language changes.
    EXPECT_EQ(box->view()->minimumWidth(), QFontMetrics(box->view()->font()).horizontalAdvance("Fit image") + 6);

    VorlaSlider* slider = nav->findChild<VorlaSlider*>("ZoomSlider");
    ASSERT_EQ(slider, nav->ZoomSlider());
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 160000);
    EXPECT_EQ(slider->singleStep(), 100);
    EXPECT_EQ(slider->pageStep(), 8000);
    // The middle of the range stands for a zoom of 1, since 80000 / 160000 = 0.5. Ticks and page
    // steps of 8000 divide the range into 20 parts.
    EXPECT_EQ(slider->value(), 80000);
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksAbove);
    EXPECT_EQ(slider->tickInterval(), 8000);
    EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(slider->maximumWidth(), 133); // Fusion names no width
    EXPECT_EQ(slider->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(slider->sizePolicy().horizontalStretch(), 140);
    EXPECT_EQ(slider->toolTip(), "Scaling");

    for (const char* name : {"ZoomButtonOut", "ZoomButtonIn"}) {
        auto* b = nav->findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->isHidden());
        EXPECT_TRUE(b->autoRaise());
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(nav->ZoomButtonOut()->property("vorlaIcon").toString(), "skin/palette-button-minus");
    EXPECT_EQ(nav->ZoomButtonIn()->property("vorlaIcon").toString(), "skin/palette-button-plus");
    EXPECT_EQ(nav->ZoomButtonOut()->toolTip(), "Reduce Scale");
    EXPECT_EQ(nav->ZoomButtonIn()->toolTip(), "Increase Scale");

    auto* info = nav->findChild<QHBoxLayout*>("InfoBarLayout");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->contentsMargins(), QMargins(0, 4, 0, 1));
    EXPECT_EQ(info->spacing(), 6);
    auto* mainLayout = nav->findChild<QVBoxLayout*>("mainLayout");
    ASSERT_EQ(mainLayout, nav->layout());
    EXPECT_EQ(mainLayout->contentsMargins(), QMargins(6, 0, 6, 0));
    auto* frame = qobject_cast<QFrame*>(nav->GetGPUWidget()->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameStyle(), 50);

    // The view's checkers keep their colours with 4-pixel cells.
    EXPECT_EQ(nav->GetViewport()->GetCheckerPatternA().size, 4);
    EXPECT_EQ(nav->GetViewport()->GetCheckerPatternB().size, 4);
    // Compared with a freshly built viewport, which shows that the navigator changes the cell size
    // of the default pattern and leaves its colour alone.
    EXPECT_EQ(nav->GetViewport()->GetCheckerPatternA().color1, FastViewport().GetCheckerPatternA().color1);

    // Shade first, then frame, both hidden on layer 4.
    const std::vector<GPU::Decoration*>& decorations = nav->GetViewport()->Decorations();
    ASSERT_EQ(decorations.size(), 2u);
    EXPECT_EQ(decorations[0], &nav->ShadeDecoration());
    EXPECT_EQ(decorations[1], &nav->FrameDecoration());
    GPU::Decoration& f = nav->FrameDecoration();
    EXPECT_EQ(f.layer(), 4);
    // Shown is a flag of the whole decoration, while isVisible() belongs to a single shape. The
    // shade needs both: the flag depends on there being an image, and the shapes on which sides of
    // the frame have something to cover.
    EXPECT_FALSE(f.flags() & GPU::Decoration::Shown);
    ASSERT_EQ(f.shapeCount(), 1);
    EXPECT_EQ(f.shapeAt(0)->id(), -1);
    EXPECT_EQ(f.shapeAt(0)->style(), 2);
    EXPECT_FLOAT_EQ(f.shapeAt(0)->opacity(), 1.0f);
    GPU::Decoration& s = nav->ShadeDecoration();
    ASSERT_EQ(s.shapeCount(), 4);
    for (int i = 0; i < 4; ++i) {
        // Shape ids in the shade run from 1 to 4 while the indexes run from 0 to 3, so the two
        // must not be mixed up. The frame's single shape has the id -1.
        EXPECT_EQ(s.shapeAt(i)->id(), i + 1);
        EXPECT_FALSE(s.shapeAt(i)->isVisible());
        EXPECT_FLOAT_EQ(s.shapeAt(i)->opacity(), 1.0f);
    }
}

TEST_F(NavigatorModernTest, ModernControls)
{
    EXPECT_EQ(nav->minimumWidth(), 155);
    // In this look the GPU widget carries a minimum height of its own, where the classic test
    // expects a minimum of 155 x 155 on the navigator itself.
    EXPECT_EQ(nav->GetGPUWidget()->minimumHeight(), 130);
    EXPECT_TRUE(nav->ZoomButtonOut()->isHidden());
    EXPECT_TRUE(nav->ZoomButtonIn()->isHidden());
    QComboBox* box = nav->ZoomEdit();
    // The list continues past the classic one. Its first nine items end with 400% at index 8, so
    // 500% is at index 9 and 6400% at index 15.
    EXPECT_EQ(box->count(), 16);
    EXPECT_EQ(box->itemText(box->count() - 1), "6400%");
    EXPECT_EQ(box->itemText(9), "500%");
    EXPECT_EQ(box->view()->font().weight(), 75);
    // This is the width ModernTestStyle returns for its custom metric, so the navigator did ask
    // the style.
    EXPECT_EQ(nav->ZoomSlider()->maximumWidth(), 233);
    EXPECT_EQ(nav->ZoomSlider()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(nav->findChild<QHBoxLayout*>("InfoBarLayout")->contentsMargins(), QMargins(6, 3, 6, 4));
    EXPECT_EQ(nav->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(qobject_cast<QFrame*>(nav->GetGPUWidget()->parentWidget())->frameStyle(), 0);
    EXPECT_FLOAT_EQ(nav->ShadeDecoration().shapeAt(0)->opacity(), 2.0f);
    // The frame takes the style's navigator colour (none in this style).
    EXPECT_EQ(nav->NormalFrameColor(),
              Style::extendedColor(Style::ExtendedColorRole::NavigatorImageFrameColor, QColor()));
    // Pins the number of the role, so that a role inserted before it is noticed here.
    EXPECT_EQ(int(Style::ExtendedColorRole::NavigatorImageFrameColor), 87);
}

TEST_F(NavigatorTest, SliderWidthFallsBackForStylesWithoutTheMetric)
{
    // The styles in this test are only passed to the function and never installed, so the running
    // application keeps its own. A null style is allowed and gives the same 133 as one without the
    // metric.
    ModernTestStyle named;
    EXPECT_EQ(Navigator::sliderMaximumWidth(&named), 233);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    EXPECT_EQ(Navigator::sliderMaximumWidth(fusion.get()), 133);
    EXPECT_EQ(Navigator::sliderMaximumWidth(nullptr), 133);
}

TEST_F(NavigatorTest, RetranslateFindsTheFitItemByItsOldText)
{
    class TestTranslator : public QTranslator {
    public:
        // A QTranslator that has loaded no file calls itself empty. The override makes
        // installTranslator() treat this one as loaded.
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            // Only the navigator's own texts are wrapped, as "Fit image" becomes "<Fit image>". A
            // null string tells Qt that this translator has no entry, and the source text is used.
            // QByteArray compares the characters, where the bare pointers would compare addresses.
            if (QByteArray(context) != "Vorla::DataView::Navigator")
                return QString();
            return QStringLiteral("<%1>").arg(QString::fromUtf8(source));
        }
    } translator;
    QComboBox* box = nav->ZoomEdit();
    // A typed value that matches no list item. It must survive the replacement of item 0 during
    // the retranslation.
    box->setEditText("123%");
    QCoreApplication::installTranslator(&translator);
    nav->Retranslate();
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(nav->statusTip(), "<NAVIGATOR_HINT>");
    EXPECT_EQ(nav->Caption()->text(), "<Navigator>");
    EXPECT_EQ(box->toolTip(), "<Scaling>");
    EXPECT_EQ(nav->ZoomButtonIn()->toolTip(), "<Increase Scale>");
    EXPECT_EQ(box->itemText(0), "<Fit image>");
    EXPECT_EQ(nav->FitText(), "<Fit image>");
    EXPECT_EQ(box->currentText(), "123%");
    EXPECT_EQ(box->view()->minimumWidth(), QFontMetrics(box->view()->font()).horizontalAdvance("<Fit image>") + 6);
    // At this point the item reads "<Fit image>", which is neither the source text nor the new
    // one. The call can only restore it if the navigator keeps track of the text it set last.
    nav->Retranslate();
    EXPECT_EQ(box->itemText(0), "Fit image");
}

// ---------------------------------------------------------------------------
// Without and with an image

TEST_F(NavigatorTest, WithoutAnImageTheControlsAreDisabled)
{
    // The navigator is connected to the multi-viewport even though there is no picture yet. The
    // connection alone must not enable the controls.
    window->SetNavigator(nav.get());
    EXPECT_EQ(nav->GetMultiViewport(), mv);
    for (QWidget* w : std::initializer_list<QWidget*>{nav->ZoomEdit(), nav->ZoomSlider(), nav->ZoomButtonOut(),
                                                      nav->ZoomButtonIn()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(nav->FrameDecoration().flags() & GPU::Decoration::Shown);
    EXPECT_FALSE(nav->ShadeDecoration().flags() & GPU::Decoration::Shown);
    // The controls do nothing.
    nav->ZoomEdit()->setEditText("150%");
    // The slots are called directly, because the disabled controls would not pass on user input.
    // They must check for an image themselves, and they leave the typed text as it is.
    nav->OnZoomEdit();
    nav->OnZoomButtonIn();
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 1.0);
    EXPECT_EQ(nav->ZoomEdit()->currentText(), "150%");

    showImages();
    for (QWidget* w : std::initializer_list<QWidget*>{nav->ZoomEdit(), nav->ZoomSlider(), nav->ZoomButtonOut(),
                                                      nav->ZoomButtonIn()})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(nav->FrameDecoration().flags() & GPU::Decoration::Shown);
    // The ratio is the window's picture size over the navigator's: 600 / 300 and 450 / 225.
    // Positions in the navigator are multiplied by it to reach the window's picture.
    EXPECT_EQ(nav->ImageRatio(), DPoint(2.0, 2.0));
}

TEST_F(NavigatorTest, ZoomDisplayFollowsTheWindow)
{
    showImages();
    struct Case {
        double zoom;
        const char* text;
    };
    // The text shows one decimal at most and drops a trailing zero: 1 / 3 gives 333 tenths of a
    // percent and so 33.3%, while 1.0 gives 100%. The 1200% shows that the box is not limited to
    // its list entries.
    for (const Case& c : {Case{1.0, "100%"}, Case{1.0 / 3.0, "33.3%"}, Case{2.0, "200%"}, Case{0.125, "12.5%"},
                          Case{12.0, "1200%"}}) {
        window->SetImageZoom(c.zoom, false);
        EXPECT_EQ(nav->ZoomEdit()->currentText(), c.text) << c.zoom;
        // The position is cut to a whole slider value and not rounded, so the expected value uses
        // the same int conversion.
        EXPECT_EQ(nav->ZoomSlider()->value(), int(160000 * DataView::zoomToSliderPosition(window->GetImageZoom())))
            << c.zoom;
    }
    window->SetImageZoom(1.0, false);
    EXPECT_EQ(nav->ZoomSlider()->value(), 80000);
}

TEST_F(NavigatorTest, ZoomEntries)
{
    showImages();
    window->SetImageZoom(1.0);
    QComboBox* box = nav->ZoomEdit();
    QSignalSpy zoomed(mv, &MultiViewport::ImageZoomed);
    struct Case {
        const char* text;
        double before;
        double after;
        bool changes;
    };
    // Text that is no number leaves the zoom alone, and so does an entry equal to the shown value.
    // 100.04% differs from the shown 100% only past the first decimal and counts as unchanged. The
    // percent sign is optional and may follow a space.
    const Case cases[] = {
        {"150", 1.0, 1.5, true},  {"150%", 1.0, 1.5, true},  {"abc", 1.0, 1.0, false}, {"", 1.0, 1.0, false},
        {"100", 1.0, 1.0, false}, {"100.04%", 1.0, 1.0, false}, {"33.3", 1.0, 0.333, true}, {"250 %", 1.0, 2.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window->SetImageZoom(c.before, false);
        // The update scheduled by the previous case must run out first, or its interval of 100
        // would still be there for a case that expects 0.
        ASSERT_TRUE(GpuTest::pumpUntil([&] { return window->UpdateTimerInterval() == 0; }, 3000));
        // Cleared after the zoom has been set back, so that only signals caused by OnZoomEdit()
        // are counted.
        zoomed.clear();
        box->setEditText(QString::fromLatin1(c.text));
        nav->OnZoomEdit();
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), c.after);
        EXPECT_EQ(zoomed.count(), c.changes ? 1 : 0);
        // A new value schedules the window's click update, nothing else does.
        EXPECT_EQ(window->UpdateTimerInterval(), c.changes ? 100 : 0);
    }
}

TEST_F(NavigatorTest, ZoomEntryReadsTheNavigatorsLocale)
{
    showImages();
    // German writes a decimal comma, so "33,3" has to be read through the navigator's locale.
    // "33.3%" with a point must still give 0.333.
    nav->setLocale(QLocale(QLocale::German, QLocale::Germany));
    for (const char* text : {"33,3", "33.3%"}) {
        // Set back for each text, so that the second one cannot pass on the result of the first.
        window->SetImageZoom(1.0, false);
        nav->ZoomEdit()->setEditText(QString::fromUtf8(text));
        nav->OnZoomEdit();
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), 0.333) << text;
    }
}

TEST_F(NavigatorTest, ListChoiceAppliesAfterThePopupClosed)
{
    showImages();
    QComboBox* box = nav->ZoomEdit();
    const int index = box->findText("150%");
    ASSERT_GT(index, 1);
    box->setCurrentIndex(index);
    // Qt emits activated() for a choice by the user and not for setCurrentIndex(), so the test
    // emits it by hand.
    emit box->activated(index);
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 1.0); // queued
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 1.5);

    // "Fit image" fits the whole picture and shows its percentage.
    box->setCurrentIndex(0);
    emit box->activated(0);
    QCoreApplication::processEvents();
    const GPU::DRect visible = mv->GetVisibleImageRect(true);
    EXPECT_DOUBLE_EQ(visible.x0, 0.0);
    EXPECT_DOUBLE_EQ(visible.y0, 0.0);
    EXPECT_DOUBLE_EQ(visible.x1, 600.0);
    EXPECT_DOUBLE_EQ(visible.y1, 450.0);
    // The picture is 600 pixels wide and the window only 500, so a fit cannot reach a zoom of 1:
    // it is at most 500 / 600, or about 0.83.
    EXPECT_LT(window->GetImageZoom(), 1.0);
    EXPECT_EQ(box->currentText(),
              QStringLiteral("%1%").arg(GPU::roundHalfAway(window->GetImageZoom() * 1000.0) / 10.0));
    EXPECT_EQ(window->UpdateTimerInterval(), 100);
}

TEST_F(NavigatorTest, SliderAndButtons)
{
    showImages();
    VorlaSlider* slider = nav->ZoomSlider();
    EXPECT_EQ(slider->value(), 80000);
    // 120000 / 160000 = 0.75 is the slider position handed to the zoom curve. Setting the value in
    // code must zoom the window just as dragging does.
    slider->setValue(120000);
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), DataView::sliderPositionToZoom(0.75));
    EXPECT_EQ(nav->ZoomEdit()->currentText(),
              QStringLiteral("%1%").arg(GPU::roundHalfAway(window->GetImageZoom() * 1000.0) / 10.0));
    // Waits until the update caused by the slider's move has run, so that the interval read below
    // comes from the release alone.
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return window->UpdateTimerInterval() == 0; }, 3000));
    emit slider->sliderReleased();
    // Letting go of the slider schedules the update after 30, sooner than the 100 used for a click
    // or a typed value.
    EXPECT_EQ(window->UpdateTimerInterval(), 30);

    window->SetImageZoom(1.0, false);
    nav->ZoomButtonIn()->click();
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), DataView::zoomStepUp(1.0));
    EXPECT_EQ(window->UpdateTimerInterval(), 100);
    nav->ZoomButtonOut()->click();
    // The first click undoes the step up and returns to 1.0. The second goes one step below it.
    nav->ZoomButtonOut()->click();
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), DataView::zoomStepDown(1.0));
    EXPECT_EQ(slider->value(), int(160000 * DataView::zoomToSliderPosition(DataView::zoomStepDown(1.0))));
}

// ---------------------------------------------------------------------------
// Frame and shade

TEST_F(NavigatorTest, FrameAndShadeFollowTheVisiblePart)
{
    showImages();
    window->Fit2Viewport(false);
    // The whole picture in view: no shade piece.
    EXPECT_TRUE(nav->FrameDecoration().flags() & GPU::Decoration::Shown);
    EXPECT_EQ(shadeVisibility(*nav), std::vector<bool>(4, false));

    // At zoom 4 the 500 x 400 window shows at most 125 x 100 of the 600 x 450 picture. Centred,
    // this leaves something to shade on each of the four sides.
    window->SetImageZoom(4.0);
    EXPECT_EQ(shadeVisibility(*nav), std::vector<bool>(4, true));
    // The frame is the visible part at half size, grown by one pixel.
    const GPU::DRect r = mv->GetVisibleImageRect(true);
    const GPU::DRect v =
        nav->GetViewport()->MapImageRectToViewport(GPU::DRect(r.x0 / 2, r.y0 / 2, r.x1 / 2, r.y1 / 2), nullptr);
    const GPU::DAffineTransform& t = nav->FrameDecoration().transform();
    // The transform's translation is the frame's top left corner, so the one pixel of growth shows
    // up here as -1.
    EXPECT_DOUBLE_EQ(t.m31, v.x0 - 1.0);
    EXPECT_DOUBLE_EQ(t.m32, v.y0 - 1.0);
    EXPECT_EQ(nav->FrameDecoration().shapeAt(0)->colour(), QColor(190, 60, 60));
    // The shade's bands lie outside the rounded frame.
    const IRect f = GPU::DRect(v.x0 - 1, v.y0 - 1, v.x1 + 1, v.y1 + 1).rounded();
    const GPU::DRect top = nav->ShadeDecoration().shapeAt(0)->bounds();
    EXPECT_DOUBLE_EQ(top.y1, f.y0);
    EXPECT_EQ(nav->ShadeDecoration().shapeAt(0)->colour(), QColor(128, 128, 128, 90));

    // The view scrolled to a corner: only the right and bottom pieces.
    window->SetImagePivot(DPoint(0, 0));
    EXPECT_EQ(shadeVisibility(*nav), (std::vector<bool>{true, true, false, false}));
}

// ---------------------------------------------------------------------------
// Mouse

TEST_F(NavigatorTest, ClickCentresTheWindowOnThePoint)
{
    showImages();
    window->SetImageZoom(4.0);
    navigatorAtOneToOne();
    // The frame is now centred on (150, 112.5) in the navigator and is at most 62.5 x 50 there, so
    // it starts no further left than about x = 118. The press at x = 50 is clearly outside it.
    window->SetImagePivot(DPoint(300, 225));
    // (50, 40) lies outside the frame: the window centres on (100, 80).
    sendMouse(gpu(), QEvent::MouseButtonPress, QPointF(50, 40), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(nav->IsDragging());
    EXPECT_EQ(nav->DragOffset(), DPoint(0, 0));
    EXPECT_TRUE(onScreenPixel(window->GetImagePivot(), DPoint(100, 80), 4.0));
    // Further moves drag with a zero offset.
    sendMouse(gpu(), QEvent::MouseMove, QPointF(60, 45), Qt::NoButton, Qt::LeftButton);
    // (60, 45) doubled gives (120, 90). With a zero offset the window's centre sits right under
    // the mouse.
    EXPECT_TRUE(onScreenPixel(window->GetImagePivot(), DPoint(120, 90), 4.0));
    EXPECT_EQ(nav->FrameDecoration().shapeAt(0)->colour(), QColor(0, 255, 0));
    sendMouse(gpu(), QEvent::MouseButtonRelease, QPointF(60, 45), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(nav->IsDragging());
    EXPECT_EQ(nav->FrameDecoration().shapeAt(0)->colour(), QColor(190, 60, 60));
    EXPECT_EQ(window->UpdateTimerInterval(), 30);
}

TEST_F(NavigatorTest, DraggingTheFrameKeepsTheGrabPoint)
{
    showImages();
    window->SetImageZoom(4.0);
    navigatorAtOneToOne();
    window->SetImagePivot(DPoint(300, 225));
    // The frame is centred on (150, 112.5) of the navigator: grab it off its
    // centre.
    const DPoint before = window->GetImagePivot();
    // (160, 110) is (320, 220) in the window's picture, 20 to the right of the pivot and 5 above
    // it. The press lies inside the frame, so it must not move the window. It only stores the
    // offset of about (-20, 5) that later moves add.
    sendMouse(gpu(), QEvent::MouseButtonPress, QPointF(160, 110), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(nav->FrameDecoration().flags() & GPU::Decoration::Shown);
    EXPECT_TRUE(window->GetImagePivot().nearlyEquals(before));
    EXPECT_TRUE(nav->DragOffset().nearlyEquals(DPoint(before.x - 320, before.y - 220)));
    EXPECT_EQ(nav->FrameDecoration().shapeAt(0)->colour(), QColor(0, 255, 0));
    // The position is rounded to whole pixels first: (170.4, 100.6) becomes (170, 101), which is
    // (10, -9) from the grab point and (20, -18) in the window's picture. Unrounded it would give
    // (20.8, -18.8), well outside the tolerance of 0.125.
    sendMouse(gpu(), QEvent::MouseMove, QPointF(170.4, 100.6), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(onScreenPixel(window->GetImagePivot(), DPoint(before.x + 20, before.y - 18), 4.0));
    // Drawn green while dragging.
    settle();
    const QImage dragging = GpuTest::readBack(nav->GetGPUWidget());
    // Released on the pixel the last move was rounded to, so the frame stays where it is. The
    // transform read below therefore holds for the image taken before the release too.
    sendMouse(gpu(), QEvent::MouseButtonRelease, QPointF(170, 101), Qt::LeftButton, Qt::NoButton);
    settle();
    const QImage after = GpuTest::readBack(nav->GetGPUWidget());
    // The frame's left edge, a little below its top.
    const GPU::DAffineTransform& t = nav->FrameDecoration().transform();
    const int x = GPU::roundHalfAway(t.m31);
    const int y = GPU::roundHalfAway(t.m32) + 20;
    // Looks one pixel to either side, as the edge may be drawn next to the rounded x. Starting 20
    // pixels below the top keeps the probe off the frame's upper edge.
    auto edgeHas = [&](const QImage& image, QColor colour) {
        for (int dx = -1; dx <= 1; ++dx)
            if (QColor(image.pixel(x + dx, y)) == colour)
                return true;
        return false;
    };
    EXPECT_TRUE(edgeHas(dragging, QColor(0, 255, 0)));
    EXPECT_FALSE(edgeHas(dragging, QColor(190, 60, 60)));
    EXPECT_TRUE(edgeHas(after, QColor(190, 60, 60)));
    EXPECT_FALSE(edgeHas(after, QColor(0, 255, 0)));
}

TEST_F(NavigatorTest, MouseNeedsAnEnabledNavigatorWithAnImage)
{
    // Connected but without a picture, so the press has nothing to point at and starts no drag.
    window->SetNavigator(nav.get());
    sendMouse(gpu(), QEvent::MouseButtonPress, QPointF(50, 40), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(nav->IsDragging());
    showImages();
    // Disabling the navigator also disables its GPU widget, as Qt passes the state on to child
    // widgets.
    nav->setEnabled(false);
    const DPoint before = window->GetImagePivot();
    sendMouse(gpu(), QEvent::MouseButtonPress, QPointF(50, 40), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(nav->IsDragging());
    EXPECT_EQ(window->GetImagePivot(), before);
    nav->setEnabled(true);
    // The navigator is enabled again and has its image, so the button is the only reason left for
    // the press to be ignored.
    sendMouse(gpu(), QEvent::MouseButtonPress, QPointF(50, 40), Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(nav->IsDragging());
}

// ---------------------------------------------------------------------------
// The image window's navigator paths

TEST_F(NavigatorTest, WindowAttachesTheToolWhileTheNavigatorIsShown)
{
    NavigatorTool tool;
    window->SetTool(&tool);
    window->SetNavigator(nav.get());
    EXPECT_EQ(window->GetNavigator(), nav.get());
    EXPECT_EQ(nav->GetMultiViewport(), mv);
    EXPECT_EQ(tool.GetNavigator(), nav.get());
    // Hiding and showing take effect at once, so the tool can be checked without running events in
    // between.
    nav->hide();
    EXPECT_EQ(tool.GetNavigator(), nullptr);
    nav->show();
    EXPECT_EQ(tool.GetNavigator(), nav.get());
    EXPECT_EQ(tool.log, (std::vector<std::string>{"attach", "detach", "attach"}));

    // A tool set later is attached while the navigator shows.
    NavigatorTool second;
    window->SetTool(&second);
    // The old tool must be detached when a new one takes its place, or two tools would hold the
    // same navigator.
    EXPECT_EQ(tool.GetNavigator(), nullptr);
    EXPECT_EQ(second.GetNavigator(), nav.get());

    // The navigator's view size reaches the window (a view reports its size
    // once it shows a picture).
    pyramids.push_back(testImage(ISize{300, 225}, 25));
    nav->GetViewport()->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
    // The spy comes after the picture is connected and before the resize, so the signal it waits
    // for belongs to the new size.
    QSignalSpy sized(window.get(), &ImageWindow::NavigatorSized);
    nav->resize(300, 260);
    EXPECT_TRUE(GpuTest::pumpUntil([&] { return sized.count() > 0; }));

    window->SetNavigator(nullptr);
    EXPECT_EQ(second.GetNavigator(), nullptr);
    EXPECT_EQ(nav->GetMultiViewport(), nullptr);
    // After the disconnect the window must no longer react to the navigator being shown, so this
    // second round of hiding and showing attaches nothing.
    nav->hide();
    nav->show();
    EXPECT_EQ(second.GetNavigator(), nullptr);
    // The tools live on this function's stack while the window lives until TearDown(), so the
    // window has to let go of the tool before it is destroyed.
    window->SetTool(nullptr);
}

TEST_F(NavigatorTest, HiddenNavigatorIsNotAttached)
{
    NavigatorTool tool;
    window->SetTool(&tool);
    // Hidden before it is connected, so the window has to look at the navigator's present state
    // and put off attaching the tool until it is shown.
    nav->hide();
    window->SetNavigator(nav.get());
    EXPECT_EQ(tool.GetNavigator(), nullptr);
    nav->show();
    EXPECT_EQ(tool.GetNavigator(), nav.get());
    window->SetTool(nullptr);
}

TEST_F(NavigatorTest, DeletedNavigatorIsForgotten)
{
    NavigatorTool tool;
    window->SetTool(&tool);
    showImages();
    EXPECT_EQ(tool.GetNavigator(), nav.get());
    // TearDown() skips a navigator that is already gone, so its cache has to be cleared here while
    // the GPU widget still exists.
    GpuTest::clearMonotoneCache(nav->GetGPUWidget());
    nav.reset();
    EXPECT_EQ(window->GetNavigator(), nullptr);
    EXPECT_EQ(tool.GetNavigator(), nullptr);
    // The window goes on without it.
    window->SetImageZoom(2.0);
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 2.0);
    window->SetTool(nullptr);
}

TEST_F(NavigatorTest, ReplacedMultiViewportDropsTheOldOne)
{
    showImages();
    window->SetImageZoom(4.0);
    sendMouse(gpu(), QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(nav->IsDragging());
    MultiViewport other;
    // Replaced in the middle of a drag. The new multi-viewport has no image, so the drag must end,
    // the frame must hide and the controls must be disabled.
    nav->SetMultiViewport(&other);
    EXPECT_FALSE(nav->IsDragging());
    EXPECT_FALSE(nav->FrameDecoration().flags() & GPU::Decoration::Shown);
    EXPECT_FALSE(nav->ZoomEdit()->isEnabled());
    // The window's changes no longer reach the navigator.
    window->SetImageZoom(2.0);
    // The display showed 400% before the replacement. It is back at 100% and stays there although
    // the window goes to 200%.
    EXPECT_EQ(nav->ZoomEdit()->currentText(), "100%");
    // The local multi-viewport ends with this function while the navigator lives until TearDown(),
    // so it is disconnected first.
    nav->SetMultiViewport(nullptr);
    EXPECT_EQ(nav->GetMultiViewport(), nullptr);
}

TEST_F(NavigatorTest, EffectSchemeFollowsTheMaster)
{
    FastViewport* master = window->GetMasterViewport();
    master->SetEffectColor(QColor(1, 2, 3, 4));
    // The cell size of 16 differs from the navigator's 4, which shows that the colours are taken
    // over and the size is not.
    GPU::FillPattern checker{QColor(10, 20, 30), QColor(40, 50, 60), 16};
    master->SetCheckerPatternA(checker);
    master->SetBackgroundColor(QColor(70, 80, 90));
    window->SetNavigator(nav.get());
    FastViewport* view = nav->GetViewport();
    EXPECT_EQ(view->GetEffectColor(), QColor(1, 2, 3, 4));
    EXPECT_EQ(view->GetCheckerPatternA().color1, checker.color1);
    EXPECT_EQ(view->GetCheckerPatternA().size, 4);
    EXPECT_NE(view->GetBackgroundColor(), QColor(70, 80, 90)); // not copied on attach
    // The background follows a change made after the connection, unlike the colour set before it,
    // which the navigator did not take over.
    master->SetBackgroundColor(QColor(11, 22, 33));
    EXPECT_EQ(view->GetBackgroundColor(), QColor(11, 22, 33));
    master->SetCheckerPatternB(checker);
    EXPECT_EQ(view->GetCheckerPatternB().color2, checker.color2);
    EXPECT_EQ(view->GetCheckerPatternB().size, 4);
}

// ---------------------------------------------------------------------------
// Screenshots

TEST_F(NavigatorTest, Screenshots)
{
    showImages();
    window->SetImageZoom(1.0);
    settle();
    EXPECT_FALSE(GpuTest::writeScreenshot(nav->grab().toImage(), "navigator_100").isEmpty());
    // Pivot and zoom are set in one call, which puts the frame off centre and gives shade pieces
    // of different sizes.
    window->SetImagePivotZoom(DPoint(400, 150), 3.0);
    settle();
    EXPECT_FALSE(GpuTest::writeScreenshot(nav->grab().toImage(), "navigator_zoomed").isEmpty());
}

TEST_F(NavigatorModernTest, Screenshot)
{
    showImages();
    window->SetImagePivotZoom(DPoint(200, 300), 2.0);
    settle();
    EXPECT_FALSE(GpuTest::writeScreenshot(nav->grab().toImage(), "navigator_modern_zoomed").isEmpty());
}

// The navigator under a dark and the light selectable style (the classic
// look is the Fusion-based one above: the program's classic style is never
// selectable and leaves sliders to Qt's common style).
TEST_F(NavigatorTest, ScreenshotsInTheProgramsStyles)
{
    for (const char* name : {"ModernDarkShadow", "ModernLightShadow"}) {
        // The widgets take settings from the style as they are built, so they are deleted and
        // built again for each style. The order is that of TearDown(): the cache before its
        // widget, and the pyramids after both widgets.
        GpuTest::clearMonotoneCache(nav->GetGPUWidget());
        nav.reset();
        GpuTest::clearMonotoneCache(window->GetGPUWidget());
        window.reset();
        pyramids.clear();
        Style::applyStyle(Style::createStyle(QString::fromLatin1(name)), 1.0);
        makeWidgets();
        showImages();
        window->SetImagePivotZoom(DPoint(380, 160), 2.0);
        settle();
        EXPECT_FALSE(GpuTest::writeScreenshot(nav->grab().toImage(), QStringLiteral("navigator_%1").arg(name))
                         .isEmpty());
    }
}
