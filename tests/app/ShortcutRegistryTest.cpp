/*
 * Checks the process-wide list of keyboard shortcuts: that its keys reach a window's slots and
 * buttons, that tooltips show them, and that entries left by a destroyed window are skipped.
 * ShortcutWindow registers twelve entries, binds them to itself and counts what each key causes;
 * pressAll sends the keys of kWindowKeys and compares those counters. The list outlives a test, so
 * each test calls clearShortcuts before it registers anything, or the sizes and indices checked
 * here would be off. The application object comes before the first widget, as Qt requires.
 */
#include "AppTestSupport.h"

#include "app/CalmoraActionSet.h"
#include "app/ShortcutRegistry.h"
#include "gui/CommonText.h"
#include "kernel/VorlaApplication.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using namespace AppTest;

namespace {

// A window with the filter window's tool bar buttons and key commands,
// registered and bound the way the filter window does it.
class ShortcutWindow : public QWidget {
    Q_OBJECT
public:
    // The order matters: the buttons exist before actions are attached, the entries are registered
    // before applyShortcuts binds them, and setLanguage comes last because it ends by adding the
    // keys to the tooltips.
    ShortcutWindow()
    {
        auto* layout = new QVBoxLayout(this);
        // The pointers have no initial value, so the loop goes over their addresses and fills each
        // one before it is used.
        for (QToolButton** b : {&help, &info, &ok, &run, &undo, &redo, &hand, &zoom}) {
            *b = new QToolButton(this);
            layout->addWidget(*b);
        }
        // setLanguage gives no text to these two, so their tooltips are set once here, before it
        // adds the key: "Hand tool" becomes "Hand tool (H)".
        hand->setToolTip("Hand tool");
        zoom->setToolTip("Zoom tool");
        actionSet = new TCalmoraActionSet(this);
        attachActionToButton(actionSet->helpAction(), help);
        attachActionToButton(actionSet->aboutAction(), info);
        // SLOT passes the name as a string that is looked up at run time, so renaming saveChanges
        // or runFilter would still compile but leave the action without its slot.
        attachActionToButton(actionSet->applyAction(), ok, this, SLOT(saveChanges()));
        attachActionToButton(actionSet->runAction(), run, this, SLOT(runFilter()));
        // These four buttons have no action in the set. Their counters follow the clicked signal,
        // so a key that raises one has gone through the button.
        connect(undo, &QToolButton::clicked, this, [this] { ++undos; });
        connect(redo, &QToolButton::clicked, this, [this] { ++redos; });
        connect(hand, &QToolButton::clicked, this, [this] { ++hands; });
        connect(zoom, &QToolButton::clicked, this, [this] { ++zooms; });

        // No keys are given for these four; the tests expect F1, Ctrl+S and Ctrl+R for three of
        // them and none for About. The order of registration is the order of the list, and the
        // tests rely on it when they index entries.
        registerShortcut("Help", actionSet->helpAction(), help);
        registerShortcut("About", actionSet->aboutAction(), info);
        registerShortcut("Save Image", actionSet->applyAction(), ok);
        registerShortcut("Run", actionSet->runAction(), run);
        // There is no target here, only a receiver and a slot. Equal is listed beside Plus because
        // the two share a key on common layouts, so zooming in works with or without Shift.
        registerShortcut("Zoom In", nullptr,
                         {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                          QKeySequence(Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                         this, SLOT(zoomIn()));
        registerShortcut("Zoom Out", nullptr,
                         {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                          QKeySequence(Qt::Key_Underscore), QKeySequence(Qt::CTRL | Qt::Key_Underscore)},
                         this, SLOT(zoomOut()));
        // The braces are the shifted brackets on common layouts, so the size keys also work while
        // Shift is held.
        registerShortcut("Size down", nullptr, {QKeySequence(Qt::Key_BracketLeft), QKeySequence(Qt::Key_BraceLeft)},
                         this, SLOT(keyBraceLeft()));
        registerShortcut("Size up", nullptr, {QKeySequence(Qt::Key_BracketRight), QKeySequence(Qt::Key_BraceRight)},
                         this, SLOT(keyBraceRight()));
        registerShortcut("Undo", undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
        registerShortcut("Redo", redo, {QKeySequence(Qt::CTRL | Qt::Key_Y)});
        registerShortcut("Hand", hand, {QKeySequence(Qt::Key_H)});
        registerShortcut("Zoom", zoom, {QKeySequence(Qt::Key_Z)});
        // Binds the entries already in the list, hence after the last registration.
        applyShortcuts(this);
        setLanguage();
    }

    // The window's language set-up: common button texts, then the keys.
    void setLanguage()
    {
        using namespace Vorla::GUI::CommonText;
        applyToButton(help, Help);
        applyToButton(info, About);
        applyToButton(ok, Apply);
        applyToButton(run, Run);
        applyToButton(undo, Undo);
        applyToButton(redo, Redo);
        // Must follow the texts above: they set a plain "Undo", and this call makes it "Undo
        // (Ctrl+Z)". The other way round, the fresh texts would wipe out the keys.
        updateShortcutToolTips();
    }

    // The window is the buttons' parent and destroys them with itself; nothing else may delete
    // them.
    QToolButton *help, *info, *ok, *run, *undo, *redo, *hand, *zoom;
    TCalmoraActionSet* actionSet;
    // Public and of one type, so that Key can point at any of them with a member pointer.
    int zoomIns = 0, zoomOuts = 0, sizeDowns = 0, sizeUps = 0;
    int undos = 0, redos = 0, hands = 0, zooms = 0, saves = 0, runs = 0;

public slots:
    void zoomIn() { ++zoomIns; }
    void zoomOut() { ++zoomOuts; }
    void keyBraceLeft() { ++sizeDowns; }
    void keyBraceRight() { ++sizeUps; }
    void saveChanges() { ++saves; }
    void runFilter() { ++runs; }
};

// ASSERT needs a function that returns void, and a failure leaves only this helper: the calling
// test goes on with an inactive window.
void showActive(QWidget* w)
{
    w->show();
    // Qt matches shortcuts against the active window, so keys sent before this would trigger
    // nothing.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// A key as Qt reports it: '+', '_', '{' and '}' come with Shift on the
// common layouts.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // A pointer to a member, not to an object, so one table serves any ShortcutWindow, including
    // the second one of the last test.
    int ShortcutWindow::*counter;
};

// Sends each key to the undo button, whatever it should trigger, which shows that the keys work
// from a widget other than their target. The counter must rise by exactly one: a key bound twice
// may add two or, if Qt finds it ambiguous, nothing.
void pressAll(ShortcutWindow& w, const std::vector<Key>& keys)
{
    for (const Key& k : keys) {
        const int before = w.*k.counter;
        QTest::keyClick(w.undo, k.key, k.modifiers);
        EXPECT_EQ(w.*k.counter, before + 1)
            << QKeySequence(int(k.key) | int(k.modifiers)).toString().toStdString();
    }
}

// Covers the ten entries that have a counter here. Help and About have none, so F1 is not pressed.
// Where a character needs Shift on some layouts only, both forms are listed and must count alike.
const std::vector<Key> kWindowKeys = {
    {Qt::Key_Plus, Qt::ShiftModifier, &ShortcutWindow::zoomIns},
    {Qt::Key_Plus, Qt::NoModifier, &ShortcutWindow::zoomIns},   // keypad or a layout without Shift
    {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, &ShortcutWindow::zoomIns},
    {Qt::Key_Plus, Qt::ControlModifier, &ShortcutWindow::zoomIns},
    {Qt::Key_Equal, Qt::NoModifier, &ShortcutWindow::zoomIns},
    {Qt::Key_Equal, Qt::ControlModifier, &ShortcutWindow::zoomIns},
    {Qt::Key_Minus, Qt::NoModifier, &ShortcutWindow::zoomOuts},
    {Qt::Key_Minus, Qt::ControlModifier, &ShortcutWindow::zoomOuts},
    {Qt::Key_Underscore, Qt::ShiftModifier, &ShortcutWindow::zoomOuts},
    {Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier, &ShortcutWindow::zoomOuts},
    {Qt::Key_BracketLeft, Qt::NoModifier, &ShortcutWindow::sizeDowns},
    {Qt::Key_BraceLeft, Qt::ShiftModifier, &ShortcutWindow::sizeDowns},
    {Qt::Key_BracketRight, Qt::NoModifier, &ShortcutWindow::sizeUps},
    {Qt::Key_BraceRight, Qt::ShiftModifier, &ShortcutWindow::sizeUps},
    {Qt::Key_H, Qt::NoModifier, &ShortcutWindow::hands},
    {Qt::Key_Z, Qt::NoModifier, &ShortcutWindow::zooms},
    {Qt::Key_Z, Qt::ControlModifier, &ShortcutWindow::undos},
    {Qt::Key_Y, Qt::ControlModifier, &ShortcutWindow::redos},
    {Qt::Key_S, Qt::ControlModifier, &ShortcutWindow::saves},
    {Qt::Key_R, Qt::ControlModifier, &ShortcutWindow::runs},
};

TEST(ShortcutRegistry, TwelveEntriesWorkAnywhereInTheWindow)
{
    startInEnglish();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    clearShortcuts();
    ShortcutWindow w;
    showActive(&w);

    const QList<ShortcutEntry>& entries = shortcutEntries();
    const QStringList names = {"Help", "About", "Save Image", "Run", "Zoom In", "Zoom Out",
                               "Size down", "Size up", "Undo", "Redo", "Hand", "Zoom"};
    // Stops the test on a mismatch, as the loop below indexes names by the position in the list.
    ASSERT_EQ(entries.size(), names.size());
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(QString::fromLatin1(entries[i].name), names[i]);
        // With nothing customised, the keys in force are the defaults.
        EXPECT_EQ(entries[i].keys, entries[i].defaultKeys);
        // Every entry with keys now has an action in the window.
        if (!entries[i].keys.isEmpty()) {
            ASSERT_TRUE(entries[i].action) << names[i].toStdString();
            EXPECT_TRUE(w.actions().contains(entries[i].action.data())) << names[i].toStdString();
        }
    }
    EXPECT_TRUE(entries[1].keys.isEmpty());   // About has no key
    // An entry without a key leaves its action out of the window.
    EXPECT_FALSE(w.actions().contains(w.actionSet->aboutAction()));
    // The buttons keep no key of their own.
    for (QToolButton* b : {w.help, w.info, w.ok, w.run, w.undo, w.redo, w.hand, w.zoom})
        EXPECT_TRUE(b->shortcut().isEmpty());

    pressAll(w, kWindowKeys);
}

TEST(ShortcutRegistry, ToolTipsCarryTheFirstKeyOnce)
{
    startInEnglish();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    clearShortcuts();
    ShortcutWindow w;

    struct Tip {
        QToolButton* button;
        const char* text;
    };
    // About has no key, so its tooltip ends without brackets. The zoom and size steps have no
    // button and do not appear.
    const std::vector<Tip> english = {
        {w.help, "Help (F1)"}, {w.info, "About the program"}, {w.ok, "Apply the result to the image (Ctrl+S)"},
        {w.run, "Run (Ctrl+R)"}, {w.undo, "Undo (Ctrl+Z)"}, {w.redo, "Redo (Ctrl+Y)"},
        {w.hand, "Hand tool (H)"}, {w.zoom, "Zoom tool (Z)"}};
    const auto check = [](const std::vector<Tip>& tips) {
        for (const Tip& t : tips)
            EXPECT_EQ(t.button->toolTip(), t.text);
    };
    check(english);
    // The entry's action shows the same tooltip and the button's status tip.
    const ShortcutEntry& undo = shortcutEntries()[8];
    // Undo is entry 8, after Help to Size up at 0 to 7.
    EXPECT_EQ(undo.action->toolTip(), "Undo (Ctrl+Z)");
    EXPECT_EQ(undo.action->statusTip(), "BTN_UNDO_HINT");
    EXPECT_EQ(w.actionSet->applyAction()->toolTip(), "Apply the result to the image (Ctrl+S)");

    // Repeating the set-up, with and without fresh button texts.
    w.setLanguage();
    // The key must be replaced, not added again: "Undo (Ctrl+Z) (Ctrl+Z)" would mean that the old
    // one was not cut off.
    check(english);
    // Here the tooltips still end in their keys when the update starts, while setLanguage puts in
    // plain texts first.
    updateShortcutToolTips();
    check(english);

    // Another language (the test catalogue marks its texts).
    app.switchLanguage("de");
    w.setLanguage();
    w.setLanguage();
    EXPECT_EQ(w.undo->toolTip(), "[de] Undo (Ctrl+Z)");
    EXPECT_EQ(w.help->toolTip(), "[de] Help (F1)");
    EXPECT_EQ(w.ok->toolTip(), "[de] Apply the result to the image (Ctrl+S)");
    EXPECT_EQ(w.actionSet->helpAction()->toolTip(), "[de] Help (F1)");
    // Stays English because setLanguage leaves this button's text alone, yet its key is still
    // there only once.
    EXPECT_EQ(w.hand->toolTip(), "Hand tool (H)");

    // A tooltip whose only " (" starts it is not cut.
    w.hand->setToolTip(" (H)");
    updateShortcutToolTips();
    // With the bracket at position 0, cutting would leave no text at all. The tooltip is therefore
    // kept whole and the key added after it.
    EXPECT_EQ(w.hand->toolTip(), " (H) (H)");
}

TEST(ShortcutRegistry, ActionTargetsGetTheirTextAndKey)
{
    // The texts here are literals, so no language has to be set first.
    VorlaApplication app(g_argc, g_argv, "Calmora");
    clearShortcuts();
    // Declared before the actions, which are its children but live on the stack: they are
    // destroyed first and leave the window. In the reverse order the window would delete them
    // itself.
    QWidget window;
    QAction withKeys("Brush", &window);
    // A key of its own is what sets this action apart from withoutKeys and decides how its entry
    // is bound.
    withKeys.setShortcut(QKeySequence(Qt::Key_B));
    QAction withoutKeys("Fit", &window);
    // Two keys, of which the tooltip shows the first, B.
    registerShortcut("Brush", &withKeys, {QKeySequence(Qt::Key_B), QKeySequence(Qt::Key_D)});
    registerShortcut("Fit", &withoutKeys, {QKeySequence(Qt::CTRL | Qt::Key_0)});
    applyShortcuts(&window);
    updateShortcutToolTips();

    // An action with keys takes the entry's keys itself.
    EXPECT_EQ(withKeys.shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::Key_B), QKeySequence(Qt::Key_D)}));
    EXPECT_TRUE(window.actions().contains(&withKeys));
    EXPECT_EQ(withKeys.toolTip(), "Brush (B)");
    // One without keys is triggered by a created action.
    const ShortcutEntry& fit = shortcutEntries()[1];
    ASSERT_TRUE(fit.action);
    EXPECT_NE(fit.action.data(), &withoutKeys);
    EXPECT_TRUE(window.actions().contains(fit.action.data()));
    // Triggering the created action must reach the target exactly once, so the spy sits on the
    // target.
    QSignalSpy triggered(&withoutKeys, &QAction::triggered);
    fit.action->trigger();
    EXPECT_EQ(triggered.count(), 1);
    // The tooltip goes to the target, although the key belongs to the created action.
    EXPECT_EQ(withoutKeys.toolTip(), "Fit (Ctrl+0)");
}

TEST(ShortcutRegistry, ASecondWindowAfterClearingNeverTouchesTheFirst)
{
    startInEnglish();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    clearShortcuts();
    // Held by pointer so that it can be destroyed in the middle of the test while its entries stay
    // in the list.
    auto first = std::make_unique<ShortcutWindow>();
    showActive(first.get());
    first.reset();

    // Entries of a destroyed window are skipped, even before clearing.
    ASSERT_EQ(shortcutEntries().size(), 12);
    for (const ShortcutEntry& e : shortcutEntries())
        EXPECT_TRUE(e.isStale()) << e.name;
    // Has no entries of its own, so any action it gained would come from the destroyed window.
    QWidget bystander;
    applyShortcuts(&bystander);
    updateShortcutToolTips();
    EXPECT_TRUE(bystander.actions().isEmpty());

    clearShortcuts();
    EXPECT_TRUE(shortcutEntries().isEmpty());
    ShortcutWindow second;
    // Twelve again, not 24: clearing dropped the old entries before the constructor added new
    // ones.
    ASSERT_EQ(shortcutEntries().size(), 12);
    showActive(&second);
    // The same keys as before now count in the second window, once each, with no old binding in
    // their way.
    pressAll(second, kWindowKeys);
    EXPECT_EQ(second.undo->toolTip(), "Undo (Ctrl+Z)");
}

} // namespace

#include "ShortcutRegistryTest.moc"
