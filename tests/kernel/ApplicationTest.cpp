/*
 * Checks the application object from start-up to teardown: language choice, settings, icon, style
 * and scale, file-open requests, calls into the GUI thread, and the message box. Most tests call
 * prepare(), put environment variables or stored keys in place and only then build a
 * VorlaApplication on the stack, because start-up depends on them. The user store outlives the
 * application objects, so several tests write or remove the keys they rely on. A dialog blocks its
 * opener, so onNextModal() must be armed before one opens; waitFor() keeps events moving while a
 * test waits for other threads.
 */
#include "gui/VorlaMessageBox.h"
#include "kernel/Logger.h"
#include "kernel/NSVorlaApplication.h"
#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

// Qt's application classes keep a reference to argc and the argv pointer, so both need storage
// that outlives every application object built here.
int g_argc = 1;
char g_arg0[] = "kernel_application_test";
char* g_argv[] = {g_arg0, nullptr};

QString root() { return QString::fromStdString(TestSupport::testRoot()); }

// The user store the application object uses, before one exists.
QSettings userStore() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora"); }

// Call this before building the application object. LC_ALL and LC_MESSAGES outrank LANG, so they
// are cleared to let the LANG a test sets decide; the default rules turn on the debug lines that
// SwitchLanguageTable looks for.
void prepare(const char* logRules = "lib.kernel=debug")
{
    setenv("VORLA_LOG_RULES", logRules, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}

// The lines of a capture as "W:<text>" (warnings), "D:<text>" (debug lines)
// or "O:<text>" (others).
QStringList tagged(const TestSupport::LogCapture& log)
{
    QStringList lines;
    for (const TestSupport::LoggedMessage& m : log.messages())
        lines << QString("%1:%2").arg(m.type == QtWarningMsg ? "W" : m.type == QtDebugMsg ? "D" : "O", m.text);
    return lines;
}

// Runs act on the next modal widget once it shows, from the GUI thread.
void onNextModal(std::function<void(QWidget*)> act)
{
    // The timer fires inside the dialog's own event loop, which is how act gets to run while
    // exec() is blocking. It is stopped first so that act runs once, and deleteLater() keeps the
    // lambda and its captured act alive until the call has returned.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start(20);
}

// Returns void because the ASSERT macros need it; a failed ASSERT leaves only this helper, not the
// calling test.
void clickButton(QWidget* box, QDialogButtonBox::StandardButton which)
{
    auto* buttons = box->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(which), nullptr);
    buttons->button(which)->click();
}

// Call it on the GUI thread: work that other threads hand over is run by processEvents() here. A
// predicate that is always false turns it into a fixed pause with events still handled.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition that came true during the last pass still counts when the
    // time is up.
    return done();
}

} // namespace

// ---- construction and teardown (logger output: one child process) ----

TEST(ApplicationChild, DISABLED_ConstructTwice)
{
    // The DISABLED_ prefix keeps this case out of normal runs; the next test starts it by name in
    // a child process and reads its output. Each round destroys its application object before the
    // next one is built.
    Logger::init();
    for (int round = 0; round < 2; ++round) {
        VorlaApplication app(g_argc, g_argv, Vorla::Product::name());
        std::printf("lang=%s\n", qPrintable(app.currentLanguage()));
    }
}

TEST(Application, ConstructorAndDestructorLinesInOrder)
{
    const auto r = TestSupport::runTestCase("ApplicationChild.DISABLED_ConstructTwice",
                                            {{"VORLA_LOG_RULES", "lib.kernel=debug"}, {"LANG", "de_DE.UTF-8"},
                                             {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const char* lines[] = {
        "VorlaApplication ctor 13.1.3293.29222 plugin\n",
        "VorlaApplication ctor: init logger\n",
        "VorlaApplication ctor: logger done\n",
        "VorlaApplication ctor: init qrc\n",
        "VorlaApplication ctor: qrc done\n",
        "VorlaApplication ctor: init translations\n",
        "VorlaApplication ctor: translations done\n",
        "VorlaApplication ctor: set lang\n",
        "VorlaApplication ctor: lang done\n",
        "VorlaApplication ctor: icon done\n",
        "VorlaApplication ctor: params done\n",
        "VorlaApplication ctor: async ssl\n",
        "VorlaApplication ctor: done\n",
        "VorlaApplication dtor.0\n",
        "VorlaApplication dtor.+\n",
    };
    for (int round = 0; round < 2; ++round) {
        size_t pos = 0;
        for (const char* line : lines) {
            // Each search starts at the previous match, so the lines must come in this order while
            // other output may lie between them.
            const size_t at = r.err.find(std::string("[lib.kernel] ") + line, pos);
            ASSERT_NE(at, std::string::npos) << "round " << round << ": " << line << "\n" << r.err;
            pos = at;
        }
    }
    EXPECT_NE(r.out.find("lang=de\nlang=de\n"), std::string::npos) << r.out;

    // "LangNo" reached the user's native store.
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset and HOME=/home/u this gives /home/u/.config/VORLA/Calmora.conf.
    const QString conf = (xdg.isEmpty() ? QString(qgetenv("HOME")) + "/.config" : QString(xdg)) + "/VORLA/Calmora.conf";
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << conf.toStdString();
    EXPECT_TRUE(f.readAll().contains("LangNo=de"));
}

// ---- language ----

TEST(Application, SystemLanguageNeedsThePosixForm)
{
    struct Case {
        const char* lang;
        const char* code;
    };
    // The rows are a sequence and cannot be reordered: "de-DE" has no underscore and is not
    // recognised, so it yields "en" in the first row but "fr" after the fr_FR row. Likewise
    // "xx_yy" has the right form but names no known language, and leaves "de" standing.
    const Case cases[] = {{"de-DE", "en"}, {"de", "en"}, {"C", "en"}, {"POSIX", "en"},
                          {"fr_FR.UTF-8", "fr"}, {"de-DE", "fr"}, {"de_DE", "de"}, {"xx_yy", "de"}};
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(VorlaApplication::systemLanguage(), c.code) << c.lang;   // the buffer keeps the last code found
    }
    // LANG is still "xx_yy" here, so "it" can only come from LC_MESSAGES. That stays set for the
    // next check, where "pt" shows that LC_ALL outranks it.
    setenv("LC_MESSAGES", "it_IT", 1);
    EXPECT_EQ(VorlaApplication::systemLanguage(), "it");
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    EXPECT_EQ(VorlaApplication::systemLanguage(), "pt");
}

TEST(Application, StartsInTheSystemLanguageOnlyForThePosixForm)
{
    prepare();
    setenv("LANG", "de-DE", 1);
    {
        // The inner block ends this object's life before the second one is built, as Qt allows one
        // application object at a time.
        VorlaApplication app(g_argc, g_argv, "Calmora");
        EXPECT_EQ(app.currentLanguage(), "en");
        EXPECT_EQ(app.supportedLanguages(), "en de fr es it pt jp ru cn");   // from lang.txt
    }
    // Start-up can leave its language in the store; the key is removed so that LANG decides the
    // second start.
    userStore().remove("LangNo");
    setenv("LANG", "de_DE.UTF-8", 1);
    VorlaApplication app(g_argc, g_argv, "Calmora");
    EXPECT_EQ(app.currentLanguage(), "de");
    EXPECT_EQ(Vorla::Product::homePageUrl(),
              "http://" + Vorla::Product::webSiteHost() + "/de/calmora/index.php?utm_source=btn");
    EXPECT_EQ(QUrlQuery(QUrl(Vorla::Product::newsFeedUrl())).queryItemValue("lang"), "de");
    // The test library translation is compiled into this binary.
    EXPECT_EQ(Vorla::MacMenu::quit(), "Beenden VORLA Calmora");
}

TEST(Application, SwitchLanguageTable)
{
    prepare();
    setenv("LANG", "C", 1);
    VorlaApplication app(g_argc, g_argv, "Calmora");
    int emitted = 0;
    QObject::connect(&app, &VorlaApplication::languageChanged, [&](const QString&) { ++emitted; });
    // Captured after the application object installed the logger, which
    // still gets every line.
    auto log = std::make_unique<TestSupport::LogCapture>();
    log->forwardToPrevious();

    struct Case {
        const char* request;
        const char* code;
    };
    // A request may be a number, a code in either case or an alias such as "sp". Numbers do not
    // follow the order of the supported list: "7" gives jp, which stands at position 6 there when
    // counting from zero.
    const Case table[] = {{"3", "es"}, {"sp", "es"}, {"es", "es"}, {"0", "en"}, {"9", "en"},
                          {"xx", "en"}, {"7", "jp"}, {"RU", "ru"}};
    for (const Case& c : table) {
        app.switchLanguage(c.request);
        EXPECT_EQ(app.currentLanguage(), c.code) << c.request;
    }

    // Puts "de" in force first, then clears the counter and the log so that the next call is
    // measured alone.
    app.switchLanguage("de");
    emitted = 0;
    log->clear();
    app.switchLanguage("de");   // exactly the code in force: nothing happens
    EXPECT_EQ(emitted, 0);
    EXPECT_TRUE(tagged(*log).isEmpty());
    app.switchLanguage("DE");   // not equal as text: reloads and signals
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(app.currentLanguage(), "de");
    EXPECT_TRUE(tagged(*log).contains("D:Loaded translation: :/translate/Translations/vorlalib_de.qm"))
        << tagged(*log).join('\n').toStdString();
    EXPECT_TRUE(tagged(*log).contains("W:Error loading translation: :/translate/Translations/calmora_de.qm"));

    log->clear();
    // A missing library translation for English is reported, but a missing qt_en.qm must not
    // produce a warning.
    app.switchLanguage("en");
    EXPECT_TRUE(tagged(*log).contains("W:Error loading translation: :/translate/Translations/vorlalib_en.qm"));
    for (const QString& m : tagged(*log))
        EXPECT_FALSE(m.startsWith("W:") && m.contains("qt_en.qm")) << m.toStdString();
    EXPECT_EQ(userStore().value("LangNo").toString(), "en");
    log.reset();

    QComboBox combo;
    app.switchLanguage("fr");
    app.fillLanguageComboBox(&combo);
    const QStringList names = {"English", "Deutsch", "Français", "Español", "Italiano", "Português",
                               "日本語", "简体中文", "Русский"};
    // Has to be an ASSERT, since the loop below indexes names by the combo's count. The combo's
    // order is its own: Chinese comes before Russian, while the supported list has ru before cn.
    ASSERT_EQ(combo.count(), names.size());
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_EQ(combo.itemText(i), names[i]);
    EXPECT_EQ(combo.itemData(2).toString(), "fr");
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_TRUE(combo.isEnabled());
    // "n" occurs inside "en" and "cn" but is the code of no combo entry, so the selection falls
    // back to index 0.
    app.switchLanguage("n");   // passes the substring test against the supported list
    app.fillLanguageComboBox(&combo);
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST(Application, ForcedLanguageWinsAndLocksTheChoice)
{
    prepare();
    const QString systemDir = root() + "/system-settings";
    // Moves the system-wide store under the test root. QSettings applies a path only to objects
    // created later, so this precedes both the write and the application object.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemDir);
    // The temporary is destroyed at the end of the statement, which writes the value out before
    // start-up reads it. The stored "FR" must come back in lower case.
    QSettings(QSettings::NativeFormat, QSettings::SystemScope, "VORLA", "Calmora").setValue("ForceLang", "FR");
    VorlaApplication app(g_argc, g_argv, "Calmora");
    EXPECT_EQ(app.forcedLanguage(), "fr");
    EXPECT_EQ(app.currentLanguage(), "fr");
    for (const char* request : {"de", "1", "xx"}) {
        app.switchLanguage(request);
        EXPECT_EQ(app.currentLanguage(), "fr") << request;
    }
    QComboBox combo;
    app.fillLanguageComboBox(&combo);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), "Français");
    EXPECT_FALSE(combo.isEnabled());
}

// ---- settings, icon, files, network ----

TEST(Application, SettingsViewsOverTheNativeStore)
{
    prepare();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    EXPECT_EQ(app.settings("").group(), "");
    Vorla::SettingsGroupRW presets = app.settings("Presets");
    EXPECT_EQ(presets.group(), "Presets");
    // Written through the group view as "Last", the value must appear as "Presets/Last" in the
    // native store and in the view without a group.
    presets.setValue("Last", "soft");
    EXPECT_EQ(app.nativeStore().value("Presets/Last").toString(), "soft");
    EXPECT_EQ(app.settings().value("Presets/Last").toString(), "soft");
}

TEST(Application, IconUsesSquareFilesOfTheProductOnly)
{
    const QString dir = root() + "/icons";
    QDir().mkpath(dir);
    // All five files hold the same image, so the expected 32 x 32 can only come from the file
    // name. The product prefix matches in either case; 64x48 is not square, "other" is another
    // prefix and "axa" has no numbers.
    for (const char* name : {"calmora_64x64.png", "Calmora_32x32.png", "calmora_64x48.png", "other_16x16.png",
                             "calmora_axa.png"})
        QFile::copy(":/appicon/Resources/Calmora_64x64.png", dir + "/" + name);
    prepare();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    QList<QSize> sizes = VorlaApplication::applicationIcon(dir).availableSizes();
    // Sorted by width so that the comparison does not depend on the order in which QIcon lists its
    // sizes.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{QSize(32, 32), QSize(64, 64)}));
    EXPECT_FALSE(app.icon().isNull());
    EXPECT_TRUE(app.icon().availableSizes().contains(QSize(64, 64)));
}

TEST(Application, FileOpenRequestsWithoutReceiver)
{
    prepare();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    const QString existing = root() + "/image.tif";
    // Opening for writing creates an empty file, which is enough: the request is kept because the
    // path exists, whatever the content. The missing path is dropped.
    QFile(existing).open(QIODevice::WriteOnly);
    QFileOpenEvent present(existing), missing(root() + "/missing.tif");
    QCoreApplication::sendEvent(&app, &present);
    QCoreApplication::sendEvent(&app, &missing);
    EXPECT_EQ(app.pendingOpenFiles(), QStringList({existing}));
}

TEST(Application, NetworkReadyFollowsNoInternet)
{
    prepare();
    for (bool noInternet : {true, false}) {
        SCOPED_TRACE(noInternet);
        userStore().setValue("NoInternet", noInternet);
        VorlaApplication app(g_argc, g_argv, "Calmora");
        int ready = 0;
        // Connecting after construction is early enough because the signal is expected only once
        // events run.
        QObject::connect(&app, &VorlaApplication::networkReady, [&] { ++ready; });
        EXPECT_EQ(app.noInternet(), noInternet);
        if (noInternet) {
            // That a signal stays away can only be shown by waiting, here for 1.5 seconds of event
            // handling.
            waitFor([] { return false; }, 1500);
            EXPECT_EQ(ready, 0);
            EXPECT_FALSE(app.networkIsReady());
        } else {
            EXPECT_TRUE(waitFor([&] { return ready > 0; }, 30000));
            // The extra 300 ms give a second, unwanted signal time to arrive before the count is
            // checked.
            waitFor([] { return false; }, 300);
            EXPECT_EQ(ready, 1);
            EXPECT_TRUE(app.networkIsReady());
        }
    }
}

// ---- style at start-up ----

TEST(Application, StartUpStyleTable)
{
    prepare();
    struct Case {
        const char* stored;   // nullptr: no key
        const char* style;
    };
    // A missing or unknown name ends in the dark style, and older names map to their Modern
    // successors. Only the last row comes back exactly as stored.
    const Case cases[] = {{nullptr, "ModernDarkShadow"}, {"VorlaOldStyle", "ModernDarkShadow"},
                          {"Unknown", "ModernDarkShadow"}, {"DarkStyle", "ModernDarkShadow"},
                          {"MidStyle", "ModernMidShadow"}, {"ModernGray", "ModernLightShadow"},
                          {"ModernLightShadow", "ModernLightShadow"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored)
            userStore().setValue("Style", c.stored);
        else
            userStore().remove("Style");
        VorlaApplication app(g_argc, g_argv, "Calmora");
        EXPECT_EQ(QApplication::style()->objectName(), c.style);
    }
}

TEST(Application, SetStyleScaleEmitsOnlyOnChange)
{
    prepare();
    // Without a stored scale, start-up must use the automatic factor.
    userStore().remove("UIScale");
    VorlaApplication app(g_argc, g_argv, "Calmora");
    EXPECT_EQ(app.styleScale(), Vorla::Style::autoScaleFactor());
    int changed = 0;
    QObject::connect(&app, &VorlaApplication::styleScaleChanged, [&](double) { ++changed; });
    app.setStyleScale(app.styleScale());
    EXPECT_EQ(changed, 0);
    app.setStyleScale(1.75);
    EXPECT_EQ(changed, 1);
    // NaN is unequal even to itself, so both calls count as a change and the counter goes from 1
    // to 3.
    app.setStyleScale(std::nan(""));
    app.setStyleScale(std::nan(""));
    EXPECT_EQ(changed, 3);

    int styleSignals = 0;
    QObject::connect(&app, &VorlaApplication::styleChanged, [&] { ++styleSignals; });
    // Applying a style outside the application object must still reach it: one styleChanged
    // signal, and the new scale replaces the NaN.
    Vorla::Style::applyStyle(Vorla::Style::createStyle("ModernMidShadow"), 1.0);
    EXPECT_EQ(styleSignals, 1);
    EXPECT_EQ(app.styleScale(), 1.0);
}

// ---- dialogs and the GUI thread ----

TEST(Application, ShowDialogFromAWorkerBlocksUntilAButtonIsPressed)
{
    prepare();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    // Starts at a value that no button has, so an unwritten result would show.
    int result = -99;
    std::atomic<bool> returned{false};
    QString shownTitle;
    bool iconShown = true;
    onNextModal([&](QWidget* w) {
        shownTitle = w->windowTitle();
        auto* box = qobject_cast<VorlaMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        iconShown = !box->iconArea()->isHidden();
        // The worker must still be inside show_dialog() while the box is up.
        EXPECT_FALSE(returned.load());
        clickButton(w, QDialogButtonBox::Cancel);
    });
    std::thread worker([&] {
        app.show_dialog("ERROR", "NN::init() failed", QMessageBox::StandardButtons(0x400 | 0x400000),
                        QMessageBox::NoIcon, &result);
        returned = true;
    });
    // Events must run before the join: the box is shown on this thread, so joining first would
    // leave both threads waiting for each other.
    EXPECT_TRUE(waitFor([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result, 0x400000);
    EXPECT_EQ(shownTitle, "ERROR");
    EXPECT_FALSE(iconShown);
}

TEST(Application, DoInGuiThreadRunsCallersOneAtATime)
{
    prepare();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    QThread* gui = app.thread();
    // Four workers with five calls each make 20 runs. A second caller entering before the first
    // had left would raise inside, and so maxInside, to 2.
    std::atomic<int> inside{0}, maxInside{0}, onGui{0}, ran{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            for (int k = 0; k < 5; ++k)
                app.do_in_gui_thread([&] {
                    const int now = ++inside;
                    maxInside = std::max(maxInside.load(), now);
                    if (QThread::currentThread() == gui)
                        ++onGui;
                    --inside;
                    ++ran;
                });
        });
    EXPECT_TRUE(waitFor([&] { return ran.load() == 20; }));
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(onGui.load(), 20);
    EXPECT_EQ(maxInside.load(), 1);

    bool direct = false;
    app.do_in_gui_thread([&] { direct = true; });   // on the GUI thread: at once
    EXPECT_TRUE(direct);
    // No events are handled during this join, so it would hang if an empty function were passed on
    // to the GUI thread.
    std::thread([&] { app.do_in_gui_thread(std::function<void()>()); }).join();   // returns without the GUI thread
}

TEST(Application, DialogParentIsTheLargestVisibleWindow)
{
    prepare();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    EXPECT_EQ(app.find_dialog_parent(), nullptr);
    QWidget a, b, hidden;
    a.resize(800, 600);
    b.resize(400, 900);
    hidden.resize(2000, 2000);
    a.show();
    b.show();
    // Area does not decide: a covers 480000 pixels and b only 360000, yet b is chosen, being the
    // taller and later one. The hidden window is the biggest but must not count.
    EXPECT_EQ(app.find_dialog_parent(), &b);
    a.hide();
    b.hide();
    QWidget tall, wide;   // the other order: the wider one comes later and wins
    tall.resize(400, 900);
    wide.resize(800, 600);
    tall.show();
    wide.show();
    EXPECT_EQ(app.find_dialog_parent(), &wide);
}

TEST(Application, MouseReleaseCatchTakesOneLeftRelease)
{
    prepare();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    struct Target : QWidget {
        int releases = 0;
        void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    } target;
    target.show();
    int caught = 0;
    void* seenData = nullptr;
    NSVorlaApplication* shared = NSVorlaApplication::sharedApplication();
    // The handler captures nothing and gets its counter through the data pointer, so caught must
    // outlive the catch. The catch serves one release: the first is swallowed before the widget
    // sees it, the second goes through to the widget.
    shared->catchMouseRelease([](void* data, NSVorlaApplication*, QEvent*) { ++*static_cast<int*>(data); }, &caught);
    auto release = [&] {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &e);
    };
    release();
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(target.releases, 0);
    release();
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(target.releases, 1);
    (void)seenData;
}

// ---- message box ----

TEST(VorlaMessageBoxTest, ReturnsTheClickedStandardButton)
{
    prepare();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    struct Case {
        QDialogButtonBox::StandardButton click;   // NoButton: Escape
        int result;
    };
    for (const Case c : {Case{QDialogButtonBox::Ok, 0x400}, Case{QDialogButtonBox::Cancel, 0x400000},
                         Case{QDialogButtonBox::NoButton, 0}}) {
        VorlaMessageBox box(2, "Title", "Text", 0x400 | 0x400000);
        onNextModal([c](QWidget* w) {
            // Escape gives 0 and not the Cancel value, even though the box has a Cancel button.
            if (c.click == QDialogButtonBox::NoButton) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(w, &esc);
            } else {
                clickButton(w, c.click);
            }
        });
        EXPECT_EQ(box.exec(), c.result);
    }

    bool critical = false;
    int buttons = 0;
    // The static call creates its box internally and returns only after it closes, so the icon and
    // the buttons have to be inspected from the timer while it is open.
    onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<VorlaMessageBox*>(w);
        critical = box && box->iconKind() == 3 && !box->iconArea()->pixmap(Qt::ReturnByValue).isNull();
        buttons = w->findChild<QDialogButtonBox*>()->buttons().size();
        clickButton(w, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(VorlaMessageBox::critical(nullptr, "T", "X", 0x400), 0x400);
    EXPECT_TRUE(critical);
    EXPECT_EQ(buttons, 1);
}
