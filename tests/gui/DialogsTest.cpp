// The frameless dialogs, the quit prompt and the message boxes, without a
// window system (offscreen).

#include "DialogTestSupport.h"

#include "gui/FileOptionsDialog.h"
#include "gui/QuitDialog.h"
#include "gui/RoundedShadowdedDialog.h"
#include "gui/VorlaMessageBox.h"
#include "gui/WarningDlg.h"

#include <QDialogButtonBox>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Vorla::GUI;
using DialogTest::clickOnNextModal;
using DialogTest::onNextModal;
using DialogTest::useStyle;

namespace {

// Returns what sendEvent() reports, which is whether the widget handled the event. The edge tests
// rely on this: a hover over a resize zone must come back true and any other hover false.
bool hover(QWidget* widget, const QPoint& pos)
{
    // The old position equals the new one, so the result can depend on where the pointer is but
    // not on a movement.
    QHoverEvent event(QEvent::HoverMove, pos, pos);
    return QCoreApplication::sendEvent(widget, &event);
}

// The event goes straight to the widget through sendEvent(), which delivers it before returning
// and does not take ownership, so an event on the stack is enough and the caller can check the new
// state at once.
void press(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    // On a press the held buttons already include the one that went down, so button is passed
    // twice: as the cause and as the state.
    QMouseEvent event(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void release(QWidget* widget, const QPoint& pos)
{
    // On a release the state no longer includes the released button, hence NoButton beside
    // LeftButton.
    QMouseEvent event(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Delivers a key press without a matching release, directly to the given widget and not to
// whichever widget has the focus. That is enough for the dialogs below to take Escape and Return.
void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// ---- FileOptionsDialog ---------------------------------------------------------

TEST(FileOptionsDialog, TitleBandOfTheUsersFlags)
{
    useStyle("ModernDarkShadow", 1.0);
    QWidget owner;
    // Switched on beforehand so that the check after construction proves that the dialog's
    // constructor cleared it on its owner.
    owner.setAutoFillBackground(true);
    // 0x1D is 0x10 + 0x08 + 0x04 + 0x01. Bit 0x10 brings the close button; 0x40, which brings the
    // maximise button, and 0x02, which makes the edges resize, are both absent.
    FileOptionsDialog dialog(&owner, 0x1D);
    EXPECT_FALSE(owner.autoFillBackground());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
    // The wider right and bottom margins keep the contents off the window's far edges. At 400 x
    // 300 the contents rectangle is 390 x 290 starting at (1, 1), so its right() is 390.
    EXPECT_EQ(dialog.contentsMargins(), QMargins(1, 1, 9, 9));

    ASSERT_NE(dialog.closeTitleButton(), nullptr);
    EXPECT_EQ(dialog.maximizeTitleButton(), nullptr);
    EXPECT_EQ(dialog.closeTitleButton()->property("vorlaIcon").toString(), "skin/top-icon-closew");
    EXPECT_EQ(dialog.closeTitleButton()->focusPolicy(), Qt::NoFocus);
    // Every size of the application icon, smallest to largest.
    const QList<QSize> sizes = dialog.applicationIcon().availableSizes();
    ASSERT_EQ(sizes.size(), 8);
    EXPECT_EQ(sizes.first(), QSize(16, 16));
    EXPECT_EQ(sizes.last(), QSize(256, 256));

    // The buttons sit at the right of the title band.
    dialog.resize(400, 300);
    // Qt holds back the resize event of a hidden widget until it is shown, so the button geometry
    // may be read only after this call.
    dialog.show();
    const QRect c = dialog.contentsRect();
    // QRect::right() is left + width - 1, hence the + 1. With right() at 390 the button starts at
    // x = 390 - 24 + 1 = 367 and y = 1 + 6 = 7, which leaves 8 pixels between it and the right
    // edge of the contents.
    EXPECT_EQ(dialog.closeTitleButton()->geometry(), QRect(c.right() - 24 + 1, c.top() + 6, 16, 16));

    // The close button closes the dialog.
    dialog.show();
    dialog.closeTitleButton()->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(FileOptionsDialog, TitleButtonsFollowTheScale)
{
    // The products are whole numbers at both scales, so int() loses nothing: at 1.5 the side is
    // 24, the offsets from the right are 36 and 72, and the offset from the top is 9.
    for (double s : {1.0, 1.5}) {
        useStyle("ModernDarkShadow", s);
        // 0x50 is 0x40 + 0x10, the maximise and the close button together.
        FileOptionsDialog dialog(nullptr, 0x50);
        dialog.resize(400, 300);
        dialog.show();
        const QRect c = dialog.contentsRect();
        const int side = int(16 * s);
        ASSERT_NE(dialog.maximizeTitleButton(), nullptr);
        EXPECT_EQ(dialog.closeTitleButton()->geometry(),
                  QRect(c.right() - int(24 * s) + 1, c.top() + int(6 * s), side, side)) << s;
        EXPECT_EQ(dialog.maximizeTitleButton()->geometry(),
                  QRect(c.right() - int(48 * s) + 1, c.top() + int(6 * s), side, side)) << s;

        // Without a close button the maximise button takes its place.
        FileOptionsDialog alone(nullptr, 0x40);
        alone.resize(400, 300);
        alone.show();
        // Reusing c from the first dialog works because both dialogs have the same size and style.
        // At scale 1.0 the x offset is 24 here, not the 48 the same button has beside a close
        // button.
        EXPECT_EQ(alone.maximizeTitleButton()->geometry().x(), c.right() - int(24 * s) + 1) << s;
    }
}

TEST(FileOptionsDialog, ReserveTitleBarAddsAnUnscaledBand)
{
    // Here added is the number of pixels expected on top of the layout's own upper margin.
    struct Case {
        int flags;
        int added;
    };
    for (double s : {1.0, 1.5}) {
        useStyle("ModernDarkShadow", s);
        // Each bit is tried alone, then some together. The two lowest bits add nothing, each bit
        // from 0x04 to 0x40 adds 27, and 0x1D shows that several such bits still add 27 once and
        // not once per bit.
        for (const Case& k : {Case{0, 0}, Case{0x01, 0}, Case{0x02, 0}, Case{0x03, 0}, Case{0x04, 27}, Case{0x08, 27},
                              Case{0x10, 27}, Case{0x20, 27}, Case{0x40, 27}, Case{0x1D, 27}}) {
            // A layout without a widget is enough, since reserveTitleBar() is static and changes
            // nothing but the margins checked here. A new layout per case keeps the additions from
            // piling up.
            QVBoxLayout layout;
            layout.setContentsMargins(4, 5, 6, 7);
            FileOptionsDialog::reserveTitleBar(&layout, k.flags);
            // The band stays 27 at scale 1.5 as well: the top margin becomes 5 + 27 = 32 at both
            // scales, while the other three sides keep their values.
            EXPECT_EQ(layout.contentsMargins(), QMargins(4, 5 + k.added, 6, 7)) << k.flags << " at " << s;
        }
    }
    // There is no result to check; reaching the end of the test is the proof that a null layout is
    // accepted.
    FileOptionsDialog::reserveTitleBar(nullptr, 0x20); // ignored
}

TEST(FileOptionsDialog, EdgesResizeOnlyWhenAsked)
{
    useStyle("ModernDarkShadow", 1.0);
    // Without bit 0x02 there are no resize zones, even at points that lie 2 or 3 pixels inside an
    // edge or a corner.
    FileOptionsDialog fixed(nullptr, 0x1D);
    fixed.resize(400, 300);
    const QRect c = fixed.contentsRect();
    for (const QPoint& p : {QPoint(c.left() + 3, 150), QPoint(c.right() - 3, 150), QPoint(200, c.top() + 3),
                            QPoint(200, c.bottom() - 3), QPoint(c.left() + 2, c.top() + 2),
                            QPoint(c.right() - 2, c.bottom() - 2)}) {
        // A false result means the dialog left the hover unhandled; mode 0 is the value for no
        // edge.
        EXPECT_FALSE(hover(&fixed, p));
        EXPECT_EQ(fixed.currentResizeMode(), 0);
        EXPECT_EQ(fixed.cursor().shape(), Qt::ArrowCursor);
    }
}

// The zones of a resizable dialog: the four edges, then the corners; the
// middle and the transparent margin outside the contents are no zone.
TEST(FileOptionsDialog, EdgeHitTestZones)
{
    for (double s : {1.0, 1.5}) {
        useStyle("ModernDarkShadow", s);
        // Thickness of a zone in pixels: 8 at scale 1.0 and 12 at 1.5.
        const int m = qRound(8 * s);
        // 0x1F is 0x1D plus bit 0x02, the bit that turns the resize zones on.
        FileOptionsDialog dialog(nullptr, 0x1F);
        dialog.resize(400, 300);
        const QRect c = dialog.contentsRect();
        const int midX = c.center().x();
        const int midY = c.center().y();
        struct Case {
            QPoint point;
            int mode;
            Qt::CursorShape cursor;
        };
        // Modes 1 to 4 are left, top, right and bottom; 5 to 8 are the corners top left, top
        // right, bottom left and bottom right. Opposite corners share a diagonal cursor. The
        // second case lies one pixel below the corner zone, at top + m + 1, and must count as the
        // left edge. The last two lie in the margin outside the contents.
        const Case cases[] = {
            {{c.left() + 3, midY}, 1, Qt::SizeHorCursor},
            {{c.left() + 3, c.top() + m + 1}, 1, Qt::SizeHorCursor},
            {{midX, c.top() + 3}, 2, Qt::SizeVerCursor},
            {{c.right() - 3, midY}, 3, Qt::SizeHorCursor},
            {{midX, c.bottom() - 3}, 4, Qt::SizeVerCursor},
            {{c.left() + 2, c.top() + 2}, 5, Qt::SizeFDiagCursor},
            {{c.right() - 2, c.top() + 2}, 6, Qt::SizeBDiagCursor},
            {{c.left() + 2, c.bottom() - 2}, 7, Qt::SizeBDiagCursor},
            {{c.right() - 2, c.bottom() - 2}, 8, Qt::SizeFDiagCursor},
            {{midX, midY}, 0, Qt::ArrowCursor},
            {{c.left() + 40, midY}, 0, Qt::ArrowCursor},
            {{0, 0}, 0, Qt::ArrowCursor},
            {{c.right() + 3, midY}, 0, Qt::ArrowCursor},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "(" << k.point.x() << ", " << k.point.y() << ") at " << s);
            // The cases run on one dialog in sequence, so each one also checks that the mode and
            // cursor of the case before it were replaced.
            EXPECT_EQ(hover(&dialog, k.point), k.mode != 0);
            EXPECT_EQ(dialog.currentResizeMode(), k.mode);
            EXPECT_EQ(dialog.cursor().shape(), k.cursor);
        }

        // A press on an edge starts a resize; hover events then change
        // nothing until the release.
        press(&dialog, {c.left() + 3, midY});
        EXPECT_TRUE(dialog.isResizing());
        // The middle gave false and mode 0 in the table. During a resize the same point is handled
        // and the mode stays 1, so the dragged edge cannot change midway.
        EXPECT_TRUE(hover(&dialog, {midX, midY}));
        EXPECT_EQ(dialog.currentResizeMode(), 1);
        release(&dialog, {c.left() + 3, midY});
        EXPECT_FALSE(dialog.isResizing());
        // The arrow returns although the release happened on the left edge, where a hover would
        // show the horizontal cursor.
        EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
    }
}

TEST(FileOptionsDialog, LongTitleIsElidedBeforeTheButtons)
{
    for (double s : {1.0, 1.5}) {
        useStyle("ModernDarkShadow", s);
        // 0x5D is 0x1D plus 0x40. The extra maximise button sits left of the close button and
        // leaves the title less room.
        for (int flags : {0x1D, 0x5D}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " at " << s);
            FileOptionsDialog dialog(nullptr, flags);
            dialog.resize(300, 200);
            dialog.show();
            dialog.setWindowTitle("Options");
            // A title that fits must come through unchanged, without an ellipsis.
            EXPECT_EQ(dialog.shownTitle(), "Options");

            dialog.setWindowTitle(QString("A very long title that cannot fit into the band ").repeated(4));
            const QString shown = dialog.shownTitle();
            // U+2026 is the ellipsis character, so the text has to be cut at its end and not in
            // the middle.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // The title ends before the first title button.
            QFont font = QApplication::font();
            // 75 is bold on the weight scale of Qt 5. The width has to be measured in the weight
            // assumed for the title, because glyph widths differ between weights.
            font.setWeight(75);
            // The icon is taken to start 8 units into the contents and to be 21 wide; - 1 gives
            // its last pixel. With the contents at x = 1 and scale 1.0 that is 1 + 8 + 21 - 1 =
            // 29, so the text starts at 33.
            const int iconRight = dialog.contentsRect().left() + int(8 * s) + int(21 * s) - 1;
            const int titleEnd = iconRight + int(4 * s) + QFontMetrics(font).horizontalAdvance(shown);
            // The leftmost button sets the limit: the maximise button when bit 0x40 is set,
            // otherwise the close button. At width 300 and scale 1.0 these start at 243 and 267.
            QToolButton* first = flags & 0x40 ? dialog.maximizeTitleButton() : dialog.closeTitleButton();
            EXPECT_LT(titleEnd, first->geometry().left());
        }
    }
}

// ---- RoundedShadowdedDialog ----------------------------------------------------

TEST(RoundedShadowdedDialog, ButtonsAndContent)
{
    useStyle("ModernDarkShadow", 1.0);
    // 7 asks for all three title buttons; the value 4, used further down, asks for one alone.
    RoundedShadowdedDialog dialog(nullptr, 7);
    EXPECT_EQ(dialog.windowType(), Qt::Window);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    // At 400 x 300 these margins leave contents of 377 x 277 starting at (3, 3), so right() is
    // 379.
    EXPECT_EQ(dialog.contentsMargins(), QMargins(3, 3, 20, 20));
    EXPECT_EQ(dialog.layout()->contentsMargins(), QMargins(0, 25, 0, 0));
    dialog.resize(400, 300);
    dialog.show();
    const QRect c = dialog.contentsRect();
    struct Case {
        const char* name;
        int offset;
        const char* icon;
    };
    // The offsets are 23 apart, a 15 pixel button and a gap of 8. With right() at 379 the close
    // button starts at 380 - 23 = 357, maximise at 334 and minimise at 311.
    for (const Case& k : {Case{"minimizeButton", 69, "skin/top-icon-minw"}, Case{"maximizeButton", 46, "skin/top-icon-maxw"},
                          Case{"closeButton", 23, "skin/top-icon-closew"}}) {
        auto* button = dialog.findChild<QToolButton*>(k.name);
        ASSERT_NE(button, nullptr) << k.name;
        EXPECT_EQ(button->geometry(), QRect(c.right() + 1 - k.offset, c.top() + 6, 15, 15)) << k.name;
        EXPECT_EQ(button->property("vorlaIcon").toString(), k.icon);
    }
    RoundedShadowdedDialog closeOnly(nullptr, 4);
    EXPECT_EQ(closeOnly.findChildren<QToolButton*>().size(), 1);

    auto* layout = new QVBoxLayout;
    auto* label = new QLabel("Inside");
    // A layout that is not yet set on a widget cannot give the label a parent. The label gets one
    // when the layout is installed, which is what the parent check below looks at.
    layout->addWidget(label);
    dialog.setContentLayout(layout);
    EXPECT_EQ(label->parentWidget(), dialog.content());
}

TEST(RoundedShadowdedDialog, MinimiseRollsUpToTheBandAndBack)
{
    for (double s : {1.0, 1.5}) {
        useStyle("ModernDarkShadow", s);
        RoundedShadowdedDialog dialog(nullptr, 7);
        dialog.resize(400, 300);
        dialog.minimizeWindow();
        EXPECT_TRUE(dialog.isMinimizedByButton());
        // The rolled-up height is 48 at scale 1.0, the 3 and 20 pixel margins plus the 25 pixel
        // band, and 72 at 1.5.
        EXPECT_EQ(dialog.height(), int(48 * s)) << s;
        dialog.minimizeWindow();
        EXPECT_FALSE(dialog.isMinimizedByButton());
        // The second call must bring back the height from before the first one, so the dialog has
        // to remember it while it is rolled up.
        EXPECT_EQ(dialog.height(), 300) << s;
        EXPECT_EQ(dialog.width(), 400);
    }
}

// ---- The quit prompt -----------------------------------------------------------

TEST(QuitDialog, AnswersOfEveryWayOut)
{
    struct Case {
        const char* style;
        const char* how; // a button's name, or "Escape" / "Return"
        int expected;
    };
    // The expected answers are the same under both styles: Escape cancels and Return applies. The
    // close button is tried under the first style alone.
    const Case cases[] = {
        {"ModernDarkShadow", "Escape", QMessageBox::Cancel},
        {"ModernDarkShadow", "closeButton", QMessageBox::Cancel},
        {"ModernDarkShadow", "Return", QMessageBox::Save},
        {"ModernDarkShadow", "dontButton", QMessageBox::Discard},
        {"ModernDarkShadow", "cancelButton", QMessageBox::Cancel},
        {"ModernDarkShadow", "applyButton", QMessageBox::Save},
        {"VorlaStyle", "Escape", QMessageBox::Cancel},
        {"VorlaStyle", "Return", QMessageBox::Save},
        {"VorlaStyle", "dontButton", QMessageBox::Discard},
        {"VorlaStyle", "cancelButton", QMessageBox::Cancel},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.style << " " << k.how);
        useStyle(k.style, 1.0);
        const QString how = k.how;
        bool rounded = false;
        // Has to be registered before showQuitDialog(), which does not return until the prompt is
        // answered. The handler runs inside that call and passes its findings out through captured
        // references.
        onNextModal([&](QWidget* modal) {
            rounded = qobject_cast<RoundedShadowdedDialog*>(modal) != nullptr;
            if (how == "Escape" || how == "Return") {
                sendKey(modal, how == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
                return;
            }
            auto* button = modal->findChild<QAbstractButton*>(how);
            // ASSERT_NE leaves just the handler when it fails, not the test; it compiles here
            // because the lambda returns nothing.
            ASSERT_NE(button, nullptr);
            button->click();
        });
        QWidget owner;
        EXPECT_EQ(showQuitDialog(&owner, QString()), k.expected);
        // The style decides the class of the prompt: a RoundedShadowdedDialog under
        // ModernDarkShadow, some other dialog under VorlaStyle.
        EXPECT_EQ(rounded, QString(k.style) == "ModernDarkShadow");
        // The prompt is gone once it has answered.
        EXPECT_TRUE(owner.findChildren<QDialog*>().isEmpty());
    }
}

TEST(QuitDialog, TextsAndLayout)
{
    useStyle("ModernDarkShadow", 1.0);
    // An empty name selects the general question, any other name is worked into the text.
    for (const QString& document : {QString(), QString("beach.tif")}) {
        // The values are copied out while the prompt is open, because its labels and buttons
        // cannot be relied on after showQuitDialog() has returned.
        QString title, question, dont, cancel, apply;
        bool applyIsDefault = false;
        bool applyHasFocus = false;
        int spacing = 0;
        // Starts as true, the failing value, so a handler that never ran cannot pass the check
        // below.
        bool plainDialog = true;
        onNextModal([&](QWidget* modal) {
            title = modal->windowTitle();
            question = modal->findChild<QLabel*>("questionLabel")->text();
            dont = modal->findChild<QPushButton*>("dontButton")->text();
            cancel = modal->findChild<QPushButton*>("cancelButton")->text();
            auto* applyButton = modal->findChild<QPushButton*>("applyButton");
            apply = applyButton->text();
            applyIsDefault = applyButton->isDefault();
            // focusWidget() of the dialog names the child that holds or would get the focus, so
            // this works even when the offscreen window is not the active one.
            applyHasFocus = modal->focusWidget() == applyButton;
            auto* rounded = qobject_cast<RoundedShadowdedDialog*>(modal);
            plainDialog = !rounded;
            if (rounded)
                spacing = rounded->content()->layout()->spacing();
            // Some answer is needed to end the modal call; which one does not matter here.
            modal->findChild<QPushButton*>("cancelButton")->click();
        });
        showQuitDialog(nullptr, document);
        EXPECT_EQ(title, "Attention");
        EXPECT_EQ(question, document.isEmpty() ? QString("Do you want to apply the changes?")
                                               : QString("Do you want to apply the changes to beach.tif?"));
        // text() keeps the & that marks the shortcut letter, so it belongs to the expected string.
        EXPECT_EQ(dont, "&Don't apply");
        EXPECT_EQ(cancel, "Cancel");
        EXPECT_EQ(apply, "&Apply");
        EXPECT_TRUE(applyIsDefault);
        EXPECT_TRUE(applyHasFocus);
        EXPECT_FALSE(plainDialog);
        EXPECT_EQ(spacing, 9);
    }
}

// ---- VorlaMessageBox -----------------------------------------------------------

TEST(VorlaMessageBox, IconOfEachKind)
{
    useStyle("ModernDarkShadow", 1.0);
    // 0 and 5 lie just outside the kinds 1 to 4 and must give no icon.
    for (int kind = 0; kind <= 5; ++kind) {
        VorlaMessageBox box(kind, "Title", "Text", QMessageBox::Ok);
        const QPixmap pixmap = box.iconArea()->pixmap(Qt::ReturnByValue);
        const bool shown = kind >= 1 && kind <= 4;
        EXPECT_EQ(!pixmap.isNull(), shown) << kind;
        // The box is never shown, so isVisible() would be false for every kind. isHidden() tells
        // whether the icon label itself was hidden.
        EXPECT_EQ(box.iconArea()->isHidden(), !shown) << kind;
        if (shown) {
            EXPECT_EQ(pixmap.size(), QSize(31, 31)) << kind;
        }
        // Equal minimum and maximum sizes fix the area at 31 x 31, also for the kinds that hide
        // it.
        EXPECT_EQ(box.iconArea()->minimumSize(), QSize(31, 31));
        EXPECT_EQ(box.iconArea()->maximumSize(), QSize(31, 31));
    }
}

TEST(VorlaMessageBox, WindowAndLayout)
{
    useStyle("ModernDarkShadow", 1.0);
    VorlaMessageBox box(2, "Careful", "Some text", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.windowType(), Qt::Dialog);
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(box.minimumSize(), QSize(450, 100));
    EXPECT_EQ(box.layout()->contentsMargins(), QMargins(0, 0, 0, 11));
    EXPECT_EQ(box.windowTitle(), "Careful");
    EXPECT_EQ(box.textArea()->text(), "Some text");
    EXPECT_TRUE(box.textArea()->wordWrap());
    EXPECT_TRUE(box.buttons()->centerButtons());
    EXPECT_EQ(box.buttons()->buttons().size(), 2);
    EXPECT_FALSE(box.dragBand().isValid());

    // With no buttons asked for, the button box still exists and is merely empty.
    VorlaMessageBox none(0, "T", "X", 0);
    EXPECT_TRUE(none.buttons()->buttons().isEmpty());
}

TEST(VorlaMessageBox, ResultOfEachButton)
{
    useStyle("ModernDarkShadow", 1.0);
    struct Case {
        int button; // a standard button, or 0 for Escape, -1 for an extra one
        int expected;
    };
    // 0x400 and 0x400000 are the values of Ok and Cancel, which QMessageBox and QDialogButtonBox
    // share. Escape gives 0, not the value of Cancel, even though the box has a Cancel button.
    for (const Case& k : {Case{QDialogButtonBox::Ok, 0x400}, Case{QDialogButtonBox::Cancel, 0x400000}, Case{0, 0},
                          Case{-1, -1}}) {
        VorlaMessageBox box(1, "T", "X", QMessageBox::Ok | QMessageBox::Cancel);
        // A button with ActionRole makes QDialogButtonBox emit neither accepted() nor rejected(),
        // so the message box has to notice the click itself to end with -1.
        QPushButton* extra = box.buttons()->addButton("More", QDialogButtonBox::ActionRole);
        onNextModal([&](QWidget* modal) {
            if (k.button == 0)
                sendKey(modal, Qt::Key_Escape);
            else if (k.button == -1)
                extra->click();
            else
                box.buttons()->button(QDialogButtonBox::StandardButton(k.button))->click();
        });
        EXPECT_EQ(box.exec(), k.expected) << k.button;
    }
}

TEST(VorlaMessageBox, CriticalShowsTheCriticalIcon)
{
    useStyle("ModernDarkShadow", 1.0);
    // 0 is not the expected kind and false is not the expected icon state, so both checks fail if
    // the handler did not run.
    int kind = 0;
    bool icon = false;
    onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<VorlaMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        kind = box->iconKind();
        icon = !box->iconArea()->pixmap(Qt::ReturnByValue).isNull();
        box->buttons()->button(QDialogButtonBox::Ok)->click();
    });
    // The static call builds its own box, runs it and returns the value of the clicked button; the
    // handler has to find that box as the modal widget.
    EXPECT_EQ(VorlaMessageBox::critical(nullptr, "Error", "Something failed", QMessageBox::Ok), 0x400);
    EXPECT_EQ(kind, 3);
    EXPECT_TRUE(icon);
}

// ---- WarningDlg ----------------------------------------------------------------

TEST(WarningDlg, FormOfTheDialog)
{
    useStyle("ModernDarkShadow", 1.0);
    WarningDlg dialog;
    EXPECT_EQ(dialog.objectName(), "WarningDlgClass");
    EXPECT_EQ(dialog.windowTitle(), "WarningDlg");
    EXPECT_EQ(dialog.message()->text(), "Question, Warning or Message");
    EXPECT_TRUE(dialog.message()->wordWrap());
    for (const char* name : {"gridLayout", "horizontalLayout"})
        EXPECT_NE(dialog.findChild<QLayout*>(name), nullptr) << name;
    EXPECT_NE(dialog.findChild<QFrame*>("line"), nullptr);
    // The named child and the accessor must be the same object, since the handlers below look the
    // button box up by name.
    EXPECT_EQ(dialog.findChild<QDialogButtonBox*>("buttonBox"), dialog.buttons());
    EXPECT_EQ(dialog.buttons()->contentsMargins(), QMargins(6, 0, 6, 0));
    EXPECT_GE(dialog.width(), 300);
}

TEST(WarningDlg, AskAnswersYesNoOrNothing)
{
    useStyle("ModernDarkShadow", 1.0);
    struct Case {
        int button; // 0: Escape
        int expected;
    };
    // 0x4000 and 0x10000 are the values of Yes and No. Leaving with Escape gives 0, so a caller
    // can tell no answer from No.
    for (const Case& k : {Case{QDialogButtonBox::Yes, 0x4000}, Case{QDialogButtonBox::No, 0x10000}, Case{0, 0}}) {
        QString title;
        onNextModal([&](QWidget* modal) {
            title = modal->windowTitle();
            auto* box = modal->findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->buttons().size(), 2);
            EXPECT_TRUE(box->centerButtons());
            if (k.button == 0)
                sendKey(modal, Qt::Key_Escape);
            else
                box->button(QDialogButtonBox::StandardButton(k.button))->click();
        });
        // The text comes first and the window title second, which the title check below confirms.
        EXPECT_EQ(WarningDlg::ask(nullptr, "Keep the changes?", "Question"), k.expected) << k.button;
        EXPECT_EQ(title, "Question");
    }
}

TEST(WarningDlg, LongTextWrapsAndTheDialogStaysWide)
{
    useStyle("ModernDarkShadow", 1.0);
    // The short text checks the least width of the dialog; the long one also checks the wrapping.
    for (const QString& text : {QString("Go?"), QString("This question is long enough to need more than one line in "
                                                        "the dialog, so that the label has to wrap it. ")
                                                    .repeated(3)}) {
        int width = 0;
        int labelHeight = 0;
        int lineHeight = 0;
        int labelWidth = 0;
        onNextModal([&](QWidget* modal) {
            // Sizes are read while the dialog is open, after its layout has been applied, and kept
            // for the checks once ask() has returned.
            width = modal->width();
            auto* label = modal->findChild<QLabel*>("msgLabel");
            labelHeight = label->height();
            labelWidth = label->width();
            lineHeight = label->fontMetrics().height();
            sendKey(modal, Qt::Key_Escape);
        });
        WarningDlg::ask(nullptr, text, "Question");
        EXPECT_GE(width, 300);
        // Separates the two texts by length: "Go?" has 3 characters and stays on one line, so the
        // wrapping checks do not apply to it.
        if (text.size() > 10) {
            EXPECT_GE(labelHeight, 2 * lineHeight);
            // A label narrower than the text on a single line, yet at least two lines high, shows
            // that the text was wrapped and the dialog not stretched to fit it.
            EXPECT_LT(labelWidth, QFontMetrics(QApplication::font()).horizontalAdvance(text));
        }
    }
}
