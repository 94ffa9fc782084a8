// The dialogs on a real X server (Xvfb): pointer pinning while resizing,
// maximising, centring over the active window, dragging, activation of the
// pop-up dialogs, and screenshots for a person to look at.

#include "DialogTestSupport.h"

#include "gui/FileOptionsDialog.h"
#include "gui/PopupDialog.h"
#include "gui/QuitDialog.h"
#include "gui/VorlaMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Vorla::GUI;
using DialogTest::onNextModal;
using DialogTest::pause;
using DialogTest::useStyle;
using DialogTest::waitFor;

namespace {

// Hands the event straight to the widget, so it has been handled when the call returns, and the
// real pointer is not moved by it. A move names no button of its own and carries the held ones in
// the mask; for a release the callers pass an empty mask, since nothing is held any more.
void mouse(QWidget* widget, QEvent::Type type, const QPoint& local, const QPoint& global,
           Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The window system grants activation some time after the request, so this waits for it. The
// answer is false when the default 3000 ms of waitFor pass first, for instance because another
// window keeps the activation.
bool showAndActivate(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    return waitFor([window] { return window->isVisible() && QApplication::activeWindow() == window; });
}

} // namespace

// A dialog that can grow only to 500 x 400 and shrink only to 200 x 150.
class ResizeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        useStyle("ModernDarkShadow", 1.0);
        // Parks the pointer away from the dialog, so that a position left by an earlier test
        // cannot touch it.
        QCursor::setPos(5, 5);
        dialog = std::make_unique<FileOptionsDialog>(nullptr, 0x03);
        dialog->setMinimumSize(200, 150);
        dialog->setMaximumSize(500, 400);
        dialog->setGeometry(600, 300, 400, 300);
        ASSERT_TRUE(showAndActivate(dialog.get()));
        // The expected rectangles in the tests are worked out from this one, so a window placed
        // elsewhere has to stop the test here.
        ASSERT_EQ(dialog->geometry(), QRect(600, 300, 400, 300));
    }

    // Drags the edge under `local` by (dx, dy) in one step and releases;
    // answers where the pointer ended, relative to where it started.
    QPoint drag(const QPoint& local, int dx, int dy)
    {
        const QPoint start = dialog->mapToGlobal(local);
        QCursor::setPos(start);
        // Gives the display up to a second to report the new position; the press is sent either
        // way.
        waitFor([&] { return QCursor::pos() == start; }, 1000);
        mouse(dialog.get(), QEvent::MouseButtonPress, local, start);
        EXPECT_TRUE(dialog->isResizing());
        // The real pointer goes where the move event says it is.
        const QPoint end = start + QPoint(dx, dy);
        QCursor::setPos(end);
        mouse(dialog.get(), QEvent::MouseMove, dialog->mapFromGlobal(end), end);
        // The move has been fully handled by now, so a pointer put back by the dialog already
        // shows here. The release is sent from that place and not from the requested end, as a
        // real one would be.
        const QPoint pointer = QCursor::pos();
        mouse(dialog.get(), QEvent::MouseButtonRelease, dialog->mapFromGlobal(pointer), pointer, Qt::NoButton);
        return pointer - start;
    }

    std::unique_ptr<FileOptionsDialog> dialog;
};

TEST_F(ResizeFixture, LeftEdgeStopsAtTheMaximumAndPinsThePointer)
{
    // Mid height keeps the press away from the corners, so that only the width changes.
    const int midY = dialog->contentsRect().center().y();
    const QPoint moved = drag({dialog->contentsRect().left() + 3, midY}, -200, 0);
    // 400 - (-200) asks 600: the width stops at 500 and the right edge stays.
    EXPECT_EQ(dialog->geometry(), QRect(500, 300, 500, 300));
    // The pointer is put back by the 100 pixels the edge could not follow.
    EXPECT_EQ(moved, QPoint(-100, 0));
}

TEST_F(ResizeFixture, RightEdgeStopsAtTheMinimumAndPinsThePointer)
{
    const int midY = dialog->contentsRect().center().y();
    // 400 - 300 asks for a width of 100, which stops at 200. The edge has then moved 200 of the
    // 300 pixels, so the pointer is put back by 100 and ends at -200, while the left edge stays at
    // 600.
    const QPoint moved = drag({dialog->contentsRect().right() - 3, midY}, -300, 0);
    EXPECT_EQ(dialog->geometry(), QRect(600, 300, 200, 300));
    EXPECT_EQ(moved, QPoint(-200, 0));
}

TEST_F(ResizeFixture, CornerInsideTheLimitsFollowsThePointer)
{
    const QRect c = dialog->contentsRect();
    // Near the corner both directions change together. 440 x 330 stays below the maximum of 500 x
    // 400, so the pointer keeps the whole distance.
    const QPoint moved = drag({c.right() - 2, c.bottom() - 2}, 40, 30);
    EXPECT_EQ(dialog->geometry(), QRect(600, 300, 440, 330));
    EXPECT_EQ(moved, QPoint(40, 30));
}

TEST(FileOptionsDialogOnScreen, MaximiseAndRestore)
{
    useStyle("ModernDarkShadow", 1.0);
    FileOptionsDialog dialog(nullptr, 0x5D);
    dialog.setGeometry(120, 140, 420, 320);
    ASSERT_TRUE(showAndActivate(&dialog));
    QToolButton* button = dialog.maximizeTitleButton();
    // The flags passed above have to produce this button; stopping here keeps the lines below from
    // using a null pointer.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("vorlaIcon").toString(), "skin/top-icon-maxw");

    button->click();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // The maximised dialog starts 3 pixels inside the available area and ends 20 pixels beyond its
    // right and bottom edges. Both corners of this QRect are inclusive: with an available area of
    // 1280 x 1024 at the origin they are (3, 3) and (1299, 1043), a size of 1297 x 1041.
    EXPECT_TRUE(waitFor([&] {
        return dialog.geometry() ==
               QRect(QPoint(avail.left() + 3, avail.top() + 3), QPoint(avail.right() + 20, avail.bottom() + 20));
    }));
    EXPECT_TRUE(dialog.isMaximizedByButton());
    EXPECT_EQ(button->property("vorlaIcon").toString(), "skin/top-icon-restoresize");

    button->click();
    // Restoring has to bring back the exact geometry from before the first click, not merely the
    // size.
    EXPECT_TRUE(waitFor([&] { return dialog.geometry() == QRect(120, 140, 420, 320); }));
    EXPECT_FALSE(dialog.isMaximizedByButton());
    EXPECT_EQ(button->property("vorlaIcon").toString(), "skin/top-icon-maxw");

    // A third click shows that restoring leaves the button ready to maximise again. The icon is
    // read without waiting, so it has to change within the click itself.
    button->click();
    EXPECT_EQ(button->property("vorlaIcon").toString(), "skin/top-icon-restoresize");
}

TEST(FileOptionsDialogOnScreen, DraggingMovesTheDialog)
{
    useStyle("ModernDarkShadow", 1.0);
    FileOptionsDialog dialog(nullptr, 0x1D);
    dialog.setGeometry(300, 300, 400, 300);
    ASSERT_TRUE(showAndActivate(&dialog));
    const QPoint local(150, 12);
    // The global points for the press and the move are both worked out while the dialog is still
    // at its start, so they differ by exactly (30, 20), which takes the dialog from (300, 300) to
    // (330, 320).
    mouse(&dialog, QEvent::MouseButtonPress, local, dialog.mapToGlobal(local));
    mouse(&dialog, QEvent::MouseMove, local + QPoint(30, 20), dialog.mapToGlobal(local + QPoint(30, 20)));
    mouse(&dialog, QEvent::MouseButtonRelease, local + QPoint(30, 20), dialog.mapToGlobal(local + QPoint(30, 20)),
          Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return dialog.pos() == QPoint(330, 320); })) << dialog.pos().x() << "," << dialog.pos().y();
}

// ---- VorlaMessageBox over the active window -----------------------------------

TEST(VorlaMessageBoxOnScreen, CentredOverTheActiveWindowAndDraggedByItsBand)
{
    useStyle("ModernDarkShadow", 1.0);
    QWidget window;
    window.setGeometry(200, 150, 800, 600);
    ASSERT_TRUE(showAndActivate(&window));

    // Filled in by the callback while exec() runs, and compared only after the box has closed.
    QPoint centredAt, expected, afterBandDrag, afterBodyDrag, bandStart;
    QRect band;
    // Has to be set up before exec(), which blocks until the box closes; the click at the end of
    // the callback is what lets it return.
    onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<VorlaMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // Centring waits for the event loop; the band for the first paint.
        waitFor([&] { return box->dragBand().isValid(); });
        pause(50);
        centredAt = box->pos();
        const QPoint windowTopLeft = window.mapToGlobal(QPoint(0, 0));
        // Half of the space left over on each side of the box: a box 300 wide in the 800 wide
        // window starts (800 - 300) * 0.5 = 250 pixels from the window's left edge.
        expected = windowTopLeft + QPoint(qRound((800 - box->width()) * 0.5), qRound((600 - box->height()) * 0.5));
        band = box->dragBand();

        const QPoint inBand(100, 10);
        bandStart = box->pos();
        mouse(box, QEvent::MouseButtonPress, inBand, box->mapToGlobal(inBand));
        // The target is fixed in global coordinates beforehand, because the same global point has
        // another local position once the box has moved. That is why the release is mapped anew.
        const QPoint to = box->mapToGlobal(inBand) + QPoint(50, 30);
        mouse(box, QEvent::MouseMove, box->mapFromGlobal(to), to);
        mouse(box, QEvent::MouseButtonRelease, box->mapFromGlobal(to), to, Qt::NoButton);
        // Waits for any change and not for the expected place, so a drag to the wrong position is
        // reported by the comparison below with its real value.
        waitFor([&] { return box->pos() != bandStart; }, 1000);
        afterBandDrag = box->pos();

        // At y = 60 the press is below the band, which ends at y = 27, so this drag must not move
        // the box. With no change to wait for, a fixed pause gives a wrong move time to show.
        const QPoint inBody(100, 60);
        mouse(box, QEvent::MouseButtonPress, inBody, box->mapToGlobal(inBody));
        const QPoint to2 = box->mapToGlobal(inBody) + QPoint(-70, 40);
        mouse(box, QEvent::MouseMove, box->mapFromGlobal(to2), to2);
        mouse(box, QEvent::MouseButtonRelease, box->mapFromGlobal(to2), to2, Qt::NoButton);
        pause(100);
        afterBodyDrag = box->pos();
        box->buttons()->button(QDialogButtonBox::Ok)->click();
    });
    VorlaMessageBox box(1, "Notice", "Centred over the window.", QMessageBox::Ok);
    // 0x400 is the value of QMessageBox::Ok: the box answers with the standard button and not with
    // QDialog::Accepted, which is 1.
    EXPECT_EQ(box.exec(), 0x400);
    EXPECT_EQ(centredAt, expected);
    // Both corners are inclusive, so the band is 28 rows high and 4 pixels narrower than the box:
    // a width of 300 gives columns 0 to 295.
    EXPECT_EQ(band, QRect(QPoint(0, 0), QPoint(box.width() - 5, 27)));
    EXPECT_EQ(afterBandDrag, bandStart + QPoint(50, 30));
    EXPECT_EQ(afterBodyDrag, afterBandDrag);
}

// ---- PopupDialog and the window activation ------------------------------------

namespace {

// The order of the members matters. The application must exist before the first widget, and the
// window before the popup that takes it as parent. On destruction the popup goes first and leaves
// its parent's list of children, so the window does not try to delete a member.
struct PopupFixture {
    QApplication* application = DialogTest::app();
    QWidget window;
    PopupDialog popup{&window};
    QStringList log;

    PopupFixture()
    {
        useStyle("ModernDarkShadow", 1.0);
        window.setGeometry(100, 100, 800, 600);
        popup.resize(240, 160);
        // The three signals write to one log, so the tests can compare their order as well as
        // their number and the result code.
        QObject::connect(&popup, &PopupDialog::finished, [this](int r) { log << QString("finished(%1)").arg(r); });
        QObject::connect(&popup, &PopupDialog::accepted, [this] { log << "accepted"; });
        QObject::connect(&popup, &PopupDialog::rejected, [this] { log << "rejected"; });
    }
    bool open()
    {
        // The window becomes active first, so the popup takes the activation from a window that a
        // test can later give it back to.
        if (!showAndActivate(&window))
            return false;
        popup.showAt(QPoint(300, 300));
        return waitFor([this] { return QApplication::activeWindow() == &popup; });
    }
};

} // namespace

TEST(PopupDialogOnScreen, ActivatingAnotherWindowAcceptsIt)
{
    PopupFixture f;
    ASSERT_TRUE(f.open());
    f.window.activateWindow();
    EXPECT_TRUE(waitFor([&] { return !f.popup.isVisible(); }));
    // Losing the activation counts as accepting, with result 1, which is QDialog::Accepted; a
    // rejection would add "rejected" instead.
    EXPECT_EQ(f.log, QStringList({"finished(1)", "accepted"}));
}

TEST(PopupDialogOnScreen, IgnoreAllKeepsItOpen)
{
    PopupFixture f;
    f.popup.setProperty("IgnoreAll", true);
    ASSERT_TRUE(f.open());
    f.window.activateWindow();
    // Confirms that the activation really moved. Without this the popup would pass the checks
    // below before it had anything to react to; the pause then leaves time for a late close.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &f.window; }));
    pause(100);
    EXPECT_TRUE(f.popup.isVisible());
    EXPECT_TRUE(f.log.isEmpty());
}

TEST(PopupDialogOnScreen, TheIgnoredWidgetsWindowGivesTheActivationBack)
{
    PopupFixture f;
    f.popup.setProperty("IgnoreWidget", QVariant::fromValue<QWidget*>(&f.window));
    ASSERT_TRUE(f.open());
    // Counts how often the popup is activated. Returning false passes each event on, so watching
    // does not change what the popup does. It is installed after open(), which keeps the first
    // activation out of the count.
    struct ActivationCount : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::WindowActivate;
            return false;
        }
    } activations;
    f.popup.installEventFilter(&activations);
    f.window.activateWindow();
    // The window had the activation for a moment; the dialog takes it back.
    EXPECT_TRUE(waitFor([&] { return activations.count >= 1; }));
    // Lets any further exchange of the activation settle, so the checks see the final state and
    // not a passing one.
    pause(100);
    EXPECT_EQ(QApplication::activeWindow(), &f.popup);
    EXPECT_TRUE(f.popup.isVisible());
    EXPECT_TRUE(f.log.isEmpty());
    f.popup.removeEventFilter(&activations);
}

// The button that opens a deferred-close dialog: a press while the dialog is
// closing must not open it again.
TEST(PopupDialogOnScreen, DeferredCloseKeepsTheOpeningPressFromReopening)
{
    PopupFixture f;
    // Set before the popup is shown, so the close that the lost activation starts is already a
    // deferred one.
    f.popup.setDeferredClose();
    auto* opener = new QPushButton("Open", &f.window);
    opener->setGeometry(10, 10, 100, 30);
    int opened = 0;
    QObject::connect(opener, &QPushButton::pressed, [&] {
        // Being hidden is not enough to reopen: the popup must also be idle, so a press during a
        // pending close leaves the counter at 0.
        if (f.popup.isCloseIdle() && !f.popup.isVisible()) {
            ++opened;
            f.popup.showAt(QPoint(300, 300));
        }
    });
    ASSERT_TRUE(f.open());
    // Times the close from the deactivation.
    struct DeactivationClock : QObject {
        QElapsedTimer clock;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // The clock is invalid until it is started, so only the first deactivation starts it
            // and a later one cannot shorten the measured time.
            if (e->type() == QEvent::WindowDeactivate && !clock.isValid())
                clock.start();
            return false;
        }
    } deactivation;
    f.popup.installEventFilter(&deactivation);
    // Stays at -1 if finished never arrives, which then fails the check for at least 14 ms.
    qint64 closedAfter = -1;
    QObject::connect(&f.popup, &PopupDialog::finished, [&] { closedAfter = deactivation.clock.elapsed(); });

    f.window.activateWindow();
    // Stops as soon as the close is pending. Waiting for the popup to disappear would run past the
    // very state this test is about.
    ASSERT_TRUE(waitFor([&] { return !f.popup.isCloseIdle(); }, 3000));
    // The press that took the activation away arrives while the close is
    // still pending.
    const QPoint inButton(20, 15);
    // Sent directly and not through the event loop, so the timer of the pending close gets no
    // chance to run between the press and the visibility check.
    mouse(opener, QEvent::MouseButtonPress, inButton, opener->mapToGlobal(inButton));
    mouse(opener, QEvent::MouseButtonRelease, inButton, opener->mapToGlobal(inButton), Qt::NoButton);
    EXPECT_TRUE(f.popup.isVisible());
    ASSERT_TRUE(waitFor([&] { return f.popup.isCloseIdle(); }, 1000));
    // 5 % of 16 ms is 0.8 ms, so the timer may fire after 15.2 ms. elapsed() counts whole
    // milliseconds, which makes that 15, and 14 leaves one more to spare.
    EXPECT_GE(closedAfter, 14); // a 16 ms coarse timer (within 5 %)
    f.popup.removeEventFilter(&deactivation);
    EXPECT_FALSE(f.popup.isVisible());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(f.log, QStringList({"finished(1)", "accepted"}));

    // Once idle, the same press opens it.
    mouse(opener, QEvent::MouseButtonPress, inButton, opener->mapToGlobal(inButton));
    mouse(opener, QEvent::MouseButtonRelease, inButton, opener->mapToGlobal(inButton), Qt::NoButton);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(f.popup.isVisible());
}

TEST(PopupDialogOnScreen, NestedPopupLetsItsAncestorDecideFirst)
{
    PopupFixture f;
    // Its parent is the popup and not the window, which makes the popup its ancestor. As a local
    // declared after f it is also destroyed before that parent.
    PopupDialog inner(&f.popup);
    inner.resize(120, 80);
    QObject::connect(&inner, &PopupDialog::finished, [&](int r) { f.log << QString("inner finished(%1)").arg(r); });
    ASSERT_TRUE(f.open());
    inner.showAt(QPoint(320, 320));
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &inner; }));
    // The outer dialog lost the activation to its own child: it stays.
    pause(50);
    // Shows that a popup does not treat every lost activation as a reason to close: one that goes
    // to its own child leaves it open and the log empty.
    EXPECT_TRUE(f.popup.isVisible());
    EXPECT_TRUE(f.log.isEmpty());

    // Now the activation leaves both dialogs for a window that belongs to neither, so both have to
    // close.
    f.window.activateWindow();
    EXPECT_TRUE(waitFor([&] { return !inner.isVisible() && !f.popup.isVisible(); }));
    // The inner dialog was the active one, yet the entries of the outer one come first: the
    // ancestor finishes before the nested dialog does.
    EXPECT_EQ(f.log, QStringList({"finished(1)", "accepted", "inner finished(1)"}));
}

// ---- Screenshots ----------------------------------------------------------------

namespace {

// An options form like the program's, on a dialog with the users' flags.
std::unique_ptr<FileOptionsDialog> optionsDialog()
{
    auto dialog = std::make_unique<FileOptionsDialog>(nullptr, 0x1D);
    dialog->setWindowTitle("Options");
    // Layouts and widgets added from here on end up owned by the dialog, so the plain new calls
    // need no delete and the returned pointer frees them all.
    auto* layout = new QVBoxLayout(dialog.get());
    auto* form = new QFormLayout;
    auto* style = new QComboBox;
    style->addItems({"Dark", "Light", "Grey"});
    form->addRow("Style", style);
    auto* scale = new QComboBox;
    scale->addItems({"Auto", "100%", "150%"});
    form->addRow("Interface scale", scale);
    form->addRow("", new QCheckBox("Check for news"));
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    FileOptionsDialog::reserveTitleBar(layout, 0x20);
    dialog->resize(420, 260);
    return dialog;
}

} // namespace

TEST(DialogScreenshots, OptionsQuitPromptAndCriticalBox)
{
    // Takes the same set of pictures in each style. Nothing compares their contents; the checks
    // are that windows appear, that the options pictures are saved and that the quit prompt
    // answers Cancel.
    for (const char* styleName : {"ModernDarkShadow", "ModernLightShadow"}) {
        useStyle(styleName, 1.0);
        const QString suffix = QString("_%1.png").arg(styleName);

        auto options = optionsDialog();
        ASSERT_TRUE(showAndActivate(options.get()));
        pause(100);
        EXPECT_TRUE(options->grab().save(DialogTest::screenshotPath("dialog_options" + suffix)));

        options->setWindowTitle(QString("A very long title for an options dialog that needs eliding ").repeated(2));
        options->update();
        pause(50);
        EXPECT_TRUE(options->grab().save(DialogTest::screenshotPath("dialog_options_long_title" + suffix)));
        options->hide();

        // Set up before the blocking call below. Capturing suffix by reference holds, because
        // showQuitDialog returns only after this callback has clicked the button.
        onNextModal([&](QWidget* modal) {
            pause(100);
            modal->grab().save(DialogTest::screenshotPath("dialog_quit" + suffix));
            modal->findChild<QAbstractButton*>("cancelButton")->click();
        });
        EXPECT_EQ(showQuitDialog(nullptr, "beach.tif"), QMessageBox::Cancel);

        onNextModal([&](QWidget* modal) {
            pause(100);
            modal->grab().save(DialogTest::screenshotPath("dialog_critical" + suffix));
            // Closes the box so that critical() can return; its answer is not checked here.
            static_cast<VorlaMessageBox*>(modal)->buttons()->button(QDialogButtonBox::Ok)->click();
        });
        VorlaMessageBox::critical(nullptr, "Error",
                                  "The image could not be processed. Please try again with a smaller selection.",
                                  QMessageBox::Ok);
    }
    // The band and the buttons at a larger interface scale.
    useStyle("ModernDarkShadow", 1.5);
    auto scaled = optionsDialog();
    // One and a half times the 420 x 260 that optionsDialog() sets, to match the scale of 1.5.
    scaled->resize(630, 390);
    ASSERT_TRUE(showAndActivate(scaled.get()));
    pause(100);
    EXPECT_TRUE(scaled->grab().save(DialogTest::screenshotPath("dialog_options_ModernDarkShadow_1.5.png")));
    scaled->hide();

    // The quit prompt without a modern style is a plain dialog.
    useStyle("VorlaStyle", 1.0);
    onNextModal([&](QWidget* modal) {
        pause(100);
        modal->grab().save(DialogTest::screenshotPath("dialog_quit_VorlaStyle.png"));
        // The button is found by its object name, so the plain dialog has to use the same name as
        // the styled one.
        modal->findChild<QAbstractButton*>("cancelButton")->click();
    });
    // The file name is empty here, unlike in the loop above, and the prompt must still answer
    // Cancel.
    EXPECT_EQ(showQuitDialog(nullptr, QString()), QMessageBox::Cancel);
}
