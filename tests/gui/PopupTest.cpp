// The pop-up dialog's keys and ending, and the brush panels' event filter,
// without a window system (offscreen).

#include "DialogTestSupport.h"

#include "gui/ContextUiEvent.h"
#include "gui/PopupDialog.h"

#include <QKeyEvent>
#include <QProxyStyle>
#include <QStatusTipEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorla::GUI;
using DialogTest::useStyle;

namespace {

// sendEvent delivers the key before it returns and leaves the event with the caller, so it can
// live on the stack and a test can check the outcome on the next line. Focus plays no part: the
// key goes straight to the given widget, through its event filters first.
void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

// The signals a pop-up dialog emits, in order.
QStringList* recordEnding(PopupDialog* dialog)
{
    // The caller owns the returned log and wraps it in a unique_ptr; the three connections only
    // hold the raw pointer.
    auto* log = new QStringList;
    QObject::connect(dialog, &PopupDialog::finished, [log](int r) { *log << QString("finished(%1)").arg(r); });
    QObject::connect(dialog, &PopupDialog::accepted, [log] { *log << "accepted"; });
    QObject::connect(dialog, &PopupDialog::rejected, [log] { *log << "rejected"; });
    return log;
}

} // namespace

TEST(PopupDialog, WindowOfAModernStyle)
{
    useStyle("ModernDarkShadow", 1.0);
    PopupDialog modern;
    // windowType() masks out the hint bits, so the type can be compared exactly, while the
    // frameless hint has to be tested as a single bit.
    EXPECT_EQ(modern.windowType(), Qt::Tool);
    EXPECT_TRUE(modern.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(modern.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(modern.autoFillBackground());
    EXPECT_TRUE(modern.isCloseIdle());

    useStyle("VorlaStyle", 1.0);
    // Built after the switch, because the check is about the style in force when a dialog is
    // constructed.
    PopupDialog classic;
    EXPECT_FALSE(classic.testAttribute(Qt::WA_TranslucentBackground));
}

TEST(PopupDialog, KeysEndTheDialog)
{
    useStyle("ModernDarkShadow", 1.0);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList expected; // empty: the key leaves the dialog open
    };
    // Modifiers are part of the match. Return accepts alone but not with Shift, and Ctrl+Period
    // accepts while a bare Period or Ctrl+Shift+Period does nothing. In each ending, finished
    // comes first, with 1 for accepted and 0 for rejected.
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, {"finished(0)", "rejected"}},
        {Qt::Key_Return, Qt::NoModifier, {"finished(1)", "accepted"}},
        {Qt::Key_Enter, Qt::KeypadModifier, {"finished(1)", "accepted"}},
        {Qt::Key_Period, Qt::ControlModifier, {"finished(1)", "accepted"}},
        {Qt::Key_Return, Qt::ShiftModifier, {}},
        {Qt::Key_Period, Qt::NoModifier, {}},
        {Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {Qt::Key_A, Qt::NoModifier, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.key << " modifiers " << int(k.modifiers));
        // Each row needs a fresh dialog, since one ended by an earlier row would ignore the next
        // key.
        PopupDialog dialog;
        std::unique_ptr<QStringList> log(recordEnding(&dialog));
        dialog.show();
        sendKey(&dialog, k.key, k.modifiers);
        EXPECT_EQ(*log, k.expected);
        // Escape expects two log entries, so isEmpty() is false and the dialog must be hidden; A
        // expects none, so it must still be visible.
        EXPECT_EQ(dialog.isVisible(), k.expected.isEmpty());
    }
}

TEST(PopupDialog, IgnoredKeyboardKeepsTheDialogOpen)
{
    useStyle("ModernDarkShadow", 1.0);
    PopupDialog dialog;
    std::unique_ptr<QStringList> log(recordEnding(&dialog));
    dialog.show();
    dialog.SetIgnoreKeyboard();
    sendKey(&dialog, Qt::Key_Escape);
    sendKey(&dialog, Qt::Key_Return);
    EXPECT_TRUE(log->isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    dialog.SetEnabledKeyboard();
    // The same key that did nothing before now ends the dialog. The exact comparison also shows
    // that the two ignored keys were dropped, not kept for later.
    sendKey(&dialog, Qt::Key_Return);
    EXPECT_EQ(*log, QStringList({"finished(1)", "accepted"}));

    // A closed dialog ignores keys until it is shown again.
    sendKey(&dialog, Qt::Key_Escape);
    EXPECT_EQ(log->size(), 2);
    dialog.show();
    sendKey(&dialog, Qt::Key_Escape);
    EXPECT_EQ(log->last(), "rejected");
    // The second ending overwrites the result code, which the accepting Return had left at 1.
    EXPECT_EQ(dialog.resultCode(), 0);
}

TEST(PopupDialog, DoneReportsAnyResult)
{
    useStyle("ModernDarkShadow", 1.0);
    PopupDialog dialog;
    std::unique_ptr<QStringList> log(recordEnding(&dialog));
    dialog.show();
    // 7 is neither the accept code 1 nor the reject code 0, so finished must come alone.
    dialog.done(7);
    EXPECT_EQ(*log, QStringList({"finished(7)"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.resultCode(), 7);

    // An ended dialog is no longer deactivated.
    dialog.TryDeactivate();
    EXPECT_EQ(log->size(), 1);
}

TEST(PopupDialog, LeaveIsReported)
{
    useStyle("ModernDarkShadow", 1.0);
    PopupDialog dialog;
    int leaves = 0;
    QObject::connect(&dialog, &PopupDialog::leave, [&] { ++leaves; });
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&dialog, &leave);
    EXPECT_EQ(leaves, 1);
}

// ---- ContextUiEvent ----------------------------------------------------------------

namespace {

// The parent of a brush panel: it records the status tips that reach it.
class PanelOwner : public QWidget {
public:
    QStringList tips;
    // Sticky: one spontaneous tip keeps it true, whatever follows.
    bool spontaneousTip = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip) {
            tips << static_cast<QStatusTipEvent*>(event)->tip();
            spontaneousTip = spontaneousTip || event->spontaneous();
            // Returning true ends the handling here, so QWidget never sees the tip and cannot pass
            // it further up.
            return true;
        }
        return QWidget::event(event);
    }
};

// A brush panel: a frameless pop-up with the filter installed.
struct Panel {
    // Declared first so that it outlives the owner: closing the panel as the
    // owner goes still answers.
    QList<bool> answers;
    PanelOwner owner;
    QWidget* panel = nullptr;
    ContextUiEvent* filter = nullptr;

    Panel()
    {
        // The owner is its parent, so it deletes the panel, yet the Popup flag still makes the
        // panel a window of its own. The filter is the owner's child too.
        panel = new QWidget(&owner, Qt::Popup | Qt::FramelessWindowHint);
        panel->resize(200, 120);
        filter = new ContextUiEvent(&owner);
        panel->installEventFilter(filter);
        QObject::connect(filter, &ContextUiEvent::accept, [this](bool keep) { answers << keep; });
    }
    void open()
    {
        // The filter sets done when it answers. Without this reset, a reopened panel would count
        // as already answered and hiding it would report nothing.
        filter->done = false;
        panel->show();
    }
    void deactivate()
    {
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(panel, &event);
    }
};

} // namespace

TEST(ContextUiEvent, KeysAnswer)
{
    useStyle("ModernDarkShadow", 1.0);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QList<bool> expected;
    };
    // Ctrl+Period answers false here, although it accepts a PopupDialog. Shift takes the meaning
    // from both Return and Escape.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, {true}},
        {Qt::Key_Enter, Qt::NoModifier, {true}},
        {Qt::Key_Enter, Qt::KeypadModifier, {true}},
        {Qt::Key_Escape, Qt::NoModifier, {false}},
        {Qt::Key_Period, Qt::ControlModifier, {false}},
        {Qt::Key_Return, Qt::ShiftModifier, {}},
        {Qt::Key_Escape, Qt::ShiftModifier, {}},
        {Qt::Key_A, Qt::NoModifier, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.key << " modifiers " << int(k.modifiers));
        Panel p;
        p.open();
        sendKey(p.panel, k.key, k.modifiers);
        EXPECT_EQ(p.answers, k.expected);
        EXPECT_EQ(p.filter->done, !k.expected.isEmpty());
    }
}

TEST(ContextUiEvent, HidingAnswersOnlyWithoutAKey)
{
    useStyle("ModernDarkShadow", 1.0);
    Panel p;
    p.open();
    sendKey(p.panel, Qt::Key_Return);
    p.panel->hide();
    // Still one entry: the key had set done, so hiding added no second answer.
    EXPECT_EQ(p.answers, QList<bool>({true}));

    p.answers.clear();
    p.open();
    sendKey(p.panel, Qt::Key_Escape);
    p.panel->hide();
    EXPECT_EQ(p.answers, QList<bool>({false}));

    p.answers.clear();
    p.open();
    p.panel->hide();
    // With no key pressed, hiding itself answers, and the answer is true.
    EXPECT_EQ(p.answers, QList<bool>({true}));
    EXPECT_TRUE(p.filter->done);
}

TEST(ContextUiEvent, DeactivationAnswersEvenAfterAKey)
{
    useStyle("ModernDarkShadow", 1.0);
    Panel p;
    p.open();
    sendKey(p.panel, Qt::Key_Escape);
    p.deactivate();
    // Unlike hiding, deactivation does not look at done: Escape gives false, then the deactivation
    // adds true.
    EXPECT_EQ(p.answers, QList<bool>({false, true}));

    // A pop-up of the panel's own keeps it.
    p.answers.clear();
    auto* list = new QWidget(p.panel, Qt::Popup);
    list->show();
    // An assertion that stops the test, because the empty answer below proves nothing unless the
    // list really is the active pop-up.
    ASSERT_EQ(QApplication::activePopupWidget(), list);
    p.deactivate();
    EXPECT_TRUE(p.answers.isEmpty());
    list->hide();

    // A hidden panel is not answered for.
    p.panel->hide();
    // Cleared after the hide, so that only the deactivation is judged.
    p.answers.clear();
    p.deactivate();
    EXPECT_TRUE(p.answers.isEmpty());
}

TEST(ContextUiEvent, StatusTipsReachTheOwner)
{
    useStyle("ModernDarkShadow", 1.0);
    Panel p;
    p.open();
    QStatusTipEvent tip("Brush size");
    QCoreApplication::sendEvent(p.panel, &tip);
    // Comparing the whole list also checks that the tip arrives only once.
    EXPECT_EQ(p.owner.tips, QStringList({"Brush size"}));
    EXPECT_FALSE(p.owner.spontaneousTip);
}

namespace {

class FrameCounter : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Mutable because drawPrimitive is const.
    mutable int frames = 0;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameMenu)
            ++frames;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

TEST(ContextUiEvent, PaintsTheMenuFrameUnderThePanel)
{
    DialogTest::app();
    // The proxy takes ownership of the style it wraps, and setStyle gives the proxy to the
    // application.
    auto* counter = new FrameCounter(Vorla::Style::createStyle("ModernDarkShadow"));
    QApplication::setStyle(counter);
    Panel p;
    // grab() paints into a pixmap, so the panel need not be shown. It may paint more than once,
    // hence at least one frame instead of exactly one.
    p.panel->grab();
    EXPECT_GE(counter->frames, 1);
    // Comes after the count is read, since the application deletes the counter once another style
    // replaces it.
    useStyle("ModernDarkShadow", 1.0);
}
