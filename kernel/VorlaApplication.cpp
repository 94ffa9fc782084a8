/*
 * Builds the application object, serves it while it lives and takes it down again. The
 * constructor's order matters: the resources come before the language, because translation files
 * are looked up in them, and the supported languages are read before one is chosen. The SSL
 * warm-up runs on its own thread and reports back through a queued call, while dialogs and
 * functions from other threads reach the GUI thread through blocking calls. The language in use is
 * written back to the native settings, which the destructor flushes before it waits for the
 * warm-up.
 */
#include "kernel/VorlaApplication.h"

#include "kernel/Logger.h"
#include "kernel/Product.h"
#include "kernel/UiServices.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLibraryInfo>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// QApplication keeps a reference to the argument count.
int g_pluginArgc = 0;

// The maker's web domain, given to Qt as the organisation domain.
const char* const kOrganizationDomain = "vorla.example";

// Code and own-language name of an entry in the language box. The table's order is the order
// shown; an entry appears only when the supported list contains its code.
struct Language {
    const char* code;
    const char* name;
};
const Language kLanguages[] = {
    {"en", "English"}, {"de", "Deutsch"},   {"fr", "Français"}, {"es", "Español"}, {"it", "Italiano"},
    {"pt", "Português"}, {"jp", "日本語"}, {"cn", "简体中文"}, {"ru", "Русский"},
};

// The one process-wide slot of do_in_gui_thread, and its lock.
std::mutex g_guiCallMutex;
// Carries the function across threads, so that the slot invoked by name needs no argument. The
// caller fills it under the lock and then blocks, so the GUI thread can read it without taking the
// lock.
std::function<void()> g_guiCall;

std::mutex g_systemLanguageMutex;
// Remembers the last language found, so a later lookup that finds none returns that one and not
// "en".
QString g_systemLanguage = QStringLiteral("en");

void initSslInBackground()
{
    qCDebug(kernelLogCategory, "VorlaApplication ctor: ssl init\n");
    // Loads and initialises the SSL back end before the first request needs it.
    (void)QSslConfiguration::defaultConfiguration();
    qCDebug(kernelLogCategory, "VorlaApplication ctor: ssl done\n");
}

void registerDialogTypes()
{
    // Arguments of a slot invoked by name across threads need registered types, which show_dialog
    // relies on. The static makes this run once per process, even if the application object is
    // created again.
    static const bool done = [] {
        qRegisterMetaType<QMessageBox::StandardButtons>("QMessageBox::StandardButtons");
        qRegisterMetaType<QMessageBox::Icon>("QMessageBox::Icon");
        qRegisterMetaType<int*>("int*");
        return true;
    }();
    (void)done;
}

} // namespace

// The resource macros declare their functions where they are used: at global scope.
static void initResources()
{
    Q_INIT_RESOURCE(kernel_shared);
    Q_INIT_RESOURCE(kernel_translations);
}

static void cleanupResources()
{
    Q_CLEANUP_RESOURCE(kernel_translations);
    Q_CLEANUP_RESOURCE(kernel_shared);
}

VorlaApplication::VorlaApplication()
    : VorlaApplication(g_pluginArgc, nullptr, Vorla::Product::name())
{
}

// settingsStore keeps the address of nativeSettings, which is declared before it and so is built
// first and destroyed last. The language list given here stays in force unless
// readLanguageSettings replaces it.
VorlaApplication::VorlaApplication(int& argc, char** argv, const QString& applicationName)
    : QApplication(argc, argv),
      supportedLangs(QStringLiteral("en de fr es ru it pt jp")),
      nativeSettings(QSettings::NativeFormat, QSettings::UserScope, Vorla::Product::companyName(), applicationName),
      settingsStore(&nativeSettings)
{
    registerDialogTypes();
    qCDebug(kernelLogCategory, "VorlaApplication ctor %s", qPrintable(Vorla::Product::fullVersion()));

    qCDebug(kernelLogCategory, "VorlaApplication ctor: init logger\n");
    Logger::init();
    qCDebug(kernelLogCategory, "VorlaApplication ctor: logger done\n");

    qCDebug(kernelLogCategory, "VorlaApplication ctor: init qrc\n");
    initResources();
    qCDebug(kernelLogCategory, "VorlaApplication ctor: qrc done\n");

    qCDebug(kernelLogCategory, "VorlaApplication ctor: init translations\n");
    // The translators are still empty here; switchLanguage loads them. Qt asks the one installed
    // last first, so the product's texts win over the library's, and those over Qt's.
    installTranslator(&qtTranslator);
    installTranslator(&libraryTranslator);
    installTranslator(&productTranslator);
    qCDebug(kernelLogCategory, "VorlaApplication ctor: translations done\n");

    qCDebug(kernelLogCategory, "VorlaApplication ctor: set lang\n");
    // Must come before switchLanguage, which tests the code against the lists read here.
    readLanguageSettings();
    // A stored choice wins over the system's language.
    QString lang = nativeSettings.value(QStringLiteral("LangNo"), QString()).toString();
    if (lang.isEmpty())
        lang = systemLanguage();
    switchLanguage(lang.toLower());
    qCDebug(kernelLogCategory, "VorlaApplication ctor: lang done\n");

    setOrganizationName(Vorla::Product::companyName());
    setOrganizationDomain(QString::fromLatin1(kOrganizationDomain));
    setApplicationName(Vorla::Product::name());
    // Closing the last window, such as a message box shown on its own, must not end the event
    // loop.
    setQuitOnLastWindowClosed(false);
    appIcon = applicationIcon();
    setWindowIcon(appIcon);
    qCDebug(kernelLogCategory, "VorlaApplication ctor: icon done\n");

    noNet = nativeSettings.value(QStringLiteral("NoInternet"), false).toBool();

    // The plug-in form passes a null argv, which leaves the list empty.
    for (int i = 0; i < argc && argv; ++i)
        args << QString::fromUtf8(argv[i]);
    qCDebug(kernelLogCategory, "VorlaApplication ctor: params done\n");

    qCDebug(kernelLogCategory, "VorlaApplication ctor: async ssl\n");
    if (!noNet)
        sslThread = std::thread([this] {
            initSslInBackground();
            // Queued, so OnNetInit runs in the thread of the application object once its event
            // loop turns, not in the warm-up thread.
            QMetaObject::invokeMethod(this, &VorlaApplication::OnNetInit, Qt::QueuedConnection);
        });

    connect(&netManager, &QNetworkAccessManager::sslErrors, this, &VorlaApplication::onSslErrors,
            Qt::DirectConnection);
    qCDebug(kernelLogCategory, "VorlaApplication ctor: done\n");

    const Vorla::UiServices& ui = Vorla::uiServices();
    // The style is set only when all four entry points are present; a partial set leaves Qt's own
    // style in place.
    if (ui.resolveStyleName && ui.createStyle && ui.autoScaleFactor && ui.applyStyle) {
        Vorla::SettingsGroupRW root = settings(QString());
        const QString styleName = ui.resolveStyleName(root.value(QStringLiteral("Style")).toString());
        QStyle* style = ui.createStyle(styleName);
        // A stored scale wins; the automatic factor is just the default.
        const double uiScale = root.value(QStringLiteral("UIScale"), ui.autoScaleFactor()).toDouble();
        ui.applyStyle(style, uiScale);
    }
}

VorlaApplication::~VorlaApplication()
{
    // An exception must not leave a destructor, so whatever is thrown in these steps ends here.
    try {
        qCDebug(kernelLogCategory, "VorlaApplication dtor.0\n");
        removeTranslator(&productTranslator);
        removeTranslator(&libraryTranslator);
        removeTranslator(&qtTranslator);
        nativeSettings.sync();
        // The warm-up may still run; let it end (its OpenSSL thread state
        // freed) before the application it reports to goes away.
        if (sslThread.joinable())
            sslThread.join();
        cleanupResources();
        qCDebug(kernelLogCategory, "VorlaApplication dtor.+\n");
    } catch (...) {
    }
}

VorlaApplication* VorlaApplication::instance()
{
    // Null when there is no application object or when it is of another class, so callers have to
    // check.
    return qobject_cast<VorlaApplication*>(QCoreApplication::instance());
}

Vorla::SettingsGroupRW VorlaApplication::settings(const QString& subPath)
{
    QString group;
    // Joins without stray slashes: root "A" and sub-path "B" give "A/B", and with either one empty
    // the other is used alone.
    if (subPath.isEmpty())
        group = settingsRoot;
    else if (settingsRoot.isEmpty())
        group = subPath;
    else
        group = settingsRoot + QLatin1Char('/') + subPath;
    return Vorla::SettingsGroupRW(&settingsStore, group);
}

// ---- language ----

QString VorlaApplication::systemLanguage()
{
    QString preferred;
    // The first variable that is not empty decides, even if it names no language: LC_ALL=C hides
    // LANG=de_DE.UTF-8.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            preferred = QString::fromLocal8Bit(v);
            break;
        }
    }
    std::lock_guard<std::mutex> lock(g_systemLanguageMutex);
    const auto lower = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    const auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    // Takes only the form "de_DE", with or without a tail: "de_DE.UTF-8" gives "de", while
    // "C.UTF-8" changes nothing.
    if (preferred.size() >= 5 && lower(preferred[0]) && lower(preferred[1]) && preferred[2] == QLatin1Char('_') &&
        upper(preferred[3]) && upper(preferred[4]))
        g_systemLanguage = preferred.left(2);
    return g_systemLanguage;
}

void VorlaApplication::readLanguageSettings()
{
    // Reads the system-wide scope, not the user's. A forced language becomes the whole supported
    // list, and the list file is then not read.
    QSettings system(QSettings::NativeFormat, QSettings::SystemScope, Vorla::Product::companyName(),
                     Vorla::Product::name());
    forcedLang = system.value(QStringLiteral("ForceLang"), QString()).toString().toLower();
    if (!forcedLang.isEmpty()) {
        supportedLangs = forcedLang;
        return;
    }
    QFile list(QStringLiteral(":/translate/Translations/lang.txt"));
    if (list.exists() && list.open(QIODevice::ReadOnly)) {
        QByteArray bytes = list.readAll();
        // The text ends at the first zero byte; a missing or empty file keeps the list from the
        // constructor.
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        const QString text = QString::fromLatin1(bytes);
        if (!text.isEmpty())
            supportedLangs = text;
    }
}

bool VorlaApplication::loadTranslation(QTranslator& translator, const QString& file, bool quietForEnglish,
                                       const QString& code)
{
    const bool ok = translator.load(file);
    // Qt's texts are English in the source, so a missing English file for them is no reason for a
    // warning.
    if (ok || (quietForEnglish && code == QLatin1String("en")))
        qCDebug(kernelLogCategory, "Loaded translation: %s", qPrintable(file));
    else
        qCWarning(kernelLogCategory, "Error loading translation: %s", qPrintable(file));
    return ok;
}

void VorlaApplication::switchLanguage(const QString& language)
{
    // Compares the argument as given, before it is mapped. With "es" current, "es" returns here,
    // but "sp" loads the files again and emits the signal.
    if (currentLang == language)
        return;
    // A forced language overrides any request.
    QString code = forcedLang.isEmpty() ? language.toLower() : forcedLang;
    if (code.size() == 1 && code[0].isDigit()) {
        // Maps a one-digit setting to a code: "3" becomes "es", and "8" and "9" fall back to "en".
        // The ten entries cover each possible digit value.
        static const char* const digits[] = {"en", "de", "fr", "es", "ru", "it", "pt", "jp", "en", "en"};
        code = QString::fromLatin1(digits[code[0].digitValue()]);
    }
    if (code == QLatin1String("sp"))
        code = QStringLiteral("es");
    // With the constructor's list, "cn" is not found and becomes "en".
    if (!supportedLangs.contains(code))
        code = QStringLiteral("en");

    // Qt's own texts: ours first, then Qt's translations folder.
    const QString qtFile = QStringLiteral(":/translate/Translations/qt_") + code + QStringLiteral(".qm");
    if (qtTranslator.load(qtFile)) {
        qCDebug(kernelLogCategory, "Loaded translation: %s", qPrintable(qtFile));
    } else {
        const QString systemFile = QStringLiteral("qt_") + code + QStringLiteral(".qm");
        loadTranslation(qtTranslator,
                        QDir(QLibraryInfo::location(QLibraryInfo::TranslationsPath)).filePath(systemFile), true,
                        code);
    }
    loadTranslation(libraryTranslator, QStringLiteral(":/translate/Translations/vorlalib_") + code + ".qm", false,
                    code);
    // File names use the product name in lower case with underscores: a product "My Tool" in
    // German would load "my_tool_de.qm".
    const QString base = Vorla::Product::name().toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    loadTranslation(productTranslator,
                    QStringLiteral(":/translate/Translations/") + base + QLatin1Char('_') + code + ".qm", false,
                    code);

    // Stores the mapped code, not the request, so "sp" is saved as "es". currentLang is set before
    // the signal, so receivers already read the new language.
    nativeSettings.setValue(QStringLiteral("LangNo"), code);
    currentLang = code;
    emit languageChanged(currentLang);
}

void VorlaApplication::fillLanguageComboBox(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    combo->setIconSize(QSize(0, 0));
    for (const Language& l : kLanguages)
        if (supportedLangs.contains(QLatin1String(l.code)))
            combo->addItem(QString::fromUtf8(l.name), QString::fromLatin1(l.code));
    // The code is kept as item data, so the lookup does not depend on the displayed name. Without
    // a match the first entry is selected.
    const int index = combo->findData(currentLang, Qt::UserRole, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index >= 0 ? index : 0);
    // A forced language can be seen but not changed.
    combo->setEnabled(forcedLang.isEmpty());
}

// ---- icon ----

QIcon VorlaApplication::applicationIcon(const QString& folder)
{
    // Collects the square PNG files named after the product into one icon with several sizes. File
    // names that do not fit are skipped, so the icon may stay null.
    QIcon icon;
    const QString stem = Vorla::Product::name().remove(QLatin1Char(' '));
    const QDir dir(folder);
    for (const QString& file : dir.entryList(QStringList{QStringLiteral("*_*x*.png")}, QDir::Files, QDir::Name)) {
        const int underscore = file.indexOf(QLatin1Char('_'));
        if (file.left(underscore).compare(stem, Qt::CaseInsensitive) != 0)
            continue;
        // The last 4 is the length of ".png". For "Tool_32x32.png" the underscore is at 4 and the
        // size is 14, so 5 characters from position 5 give "32x32".
        const QString size = file.mid(underscore + 1, file.size() - underscore - 1 - 4);   // "WxH"
        const QStringList parts = size.split(QLatin1Char('x'));
        if (parts.size() != 2)
            continue;
        bool okW = false, okH = false;
        const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
        if (!okW || !okH || w != h || w <= 0)
            continue;
        icon.addFile(dir.filePath(file), QSize(w, w), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

// ---- style ----

void VorlaApplication::setStyleScale(double value)
{
    // An unchanged value sends no signal. NaN counts as a change each time.
    if (value == scale && !std::isnan(value) && !std::isnan(scale))
        return;
    scale = value;
    emit styleScaleChanged(value);
}

void VorlaApplication::notifyStyleChanged()
{
    emit styleChanged();
}

void VorlaApplication::quit()
{
    // Emitted first, so directly connected receivers run before the event loop is told to end.
    emit quitting();
    QApplication::quit();
}

void VorlaApplication::translateUi() {}

Qt::MouseButtons VorlaApplication::mouseButtons()
{
    return QGuiApplication::mouseButtons();
}

// ---- dialogs and the GUI thread ----

void VorlaApplication::show_dialog(const QString& title, const QString& msg, QMessageBox::StandardButtons buttons,
                                   QMessageBox::Icon ico, int* pRes)
{
    // From another thread the call is repeated in the GUI thread and blocks until the dialog
    // closes, so pRes may point to a local variable of the caller. The GUI thread must be running
    // its event loop and must not be waiting for the caller. A blocking call within the same
    // thread would deadlock, hence the test.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "show_dialog", Qt::BlockingQueuedConnection, Q_ARG(QString, title),
                                  Q_ARG(QString, msg), Q_ARG(QMessageBox::StandardButtons, buttons),
                                  Q_ARG(QMessageBox::Icon, ico), Q_ARG(int*, pRes));
        return;
    }
    QWidget* parent = find_dialog_parent();
    int result;
    const Vorla::UiServices& ui = Vorla::uiServices();
    // The library's own box is used only for a dark theme and when both entry points are set.
    if (ui.prefersDarkTheme && ui.messageBox && ui.prefersDarkTheme()) {
        result = ui.messageBox(int(ico), title, msg, int(buttons), parent);
    } else {
        QMessageBox box(ico, title, msg, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        result = box.exec();
    }
    if (pRes)
        *pRes = result;
}

void VorlaApplication::show_dialog(const QString& title, const QString& msg, QMessageBox::StandardButtons buttons,
                                   QMessageBox::Icon ico)
{
    show_dialog(title, msg, buttons, ico, nullptr);
}

void VorlaApplication::show_dialog(const QString& title, const QString& msg, QMessageBox::StandardButtons buttons)
{
    show_dialog(title, msg, buttons, QMessageBox::NoIcon, nullptr);
}

void VorlaApplication::show_dialog(const QString& title, const QString& msg)
{
    show_dialog(title, msg, QMessageBox::Ok, QMessageBox::NoIcon, nullptr);
}

QWidget* VorlaApplication::find_dialog_parent()
{
    // Qt 5 keeps its top-level widgets in a hash set; their windows keep the
    // order in which they were created, which is the order walked here.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    QWidgetList ordered;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        for (QWidget* w : widgets)
            if (w->windowHandle() == window && !ordered.contains(w))
                ordered << w;
    // Widgets without a window in that list, such as those not yet given a native one, go to the
    // end.
    for (QWidget* w : widgets)
        if (!ordered.contains(w))
            ordered << w;

    QWidget* candidate = nullptr;
    int maxWidth = 0, maxHeight = 0;
    for (QWidget* w : ordered) {
        if (!w->isVisible())
            continue;
        // Picks the last widget that beats the largest width or height so far. 800x100, 300x400
        // and 700x300 in turn give the second: 400 exceeds 100, but 700x300 exceeds neither 800
        // nor 400. With no visible widget the result is null.
        if (w->width() > maxWidth || w->height() > maxHeight)
            candidate = w;
        maxWidth = std::max(maxWidth, w->width());
        maxHeight = std::max(maxHeight, w->height());
    }
    return candidate;
}

void VorlaApplication::do_in_gui_thread(std::function<void()> fn)
{
    if (!fn)
        return;
    // Runs at once and without the lock, so a function already running in the GUI thread can call
    // this again.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    // Held until the function has finished, so calls from several threads run one after another
    // and cannot overwrite the slot.
    std::lock_guard<std::mutex> lock(g_guiCallMutex);
    g_guiCall = std::move(fn);
    QMetaObject::invokeMethod(this, "do_in_gui_thread_internal", Qt::BlockingQueuedConnection);
    // Destroys the function and what it captured while the lock is still held.
    g_guiCall = nullptr;
}

void VorlaApplication::do_in_gui_thread_internal()
{
    if (g_guiCall)
        g_guiCall();
}

// ---- network ----

void VorlaApplication::OnNetInit()
{
    // Set before the signal, so receivers see networkIsReady() return true. With NoInternet set,
    // the constructor starts no warm-up and this call is not queued.
    netReady = true;
    emit networkReady();
}

void VorlaApplication::onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    // The errors are never ignored: the reply fails under standard validation.
    if (errors.isEmpty() || !kernelLogCategory().isWarningEnabled())
        return;
    qCWarning(kernelLogCategory) << "SSL error:" << int(errors.first().error()) << errors.first().errorString()
                                 << "on URL" << (reply ? reply->request().url() : QUrl());
}

// ---- events ----

bool VorlaApplication::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent*>(e)->file();
        const bool exists = QFileInfo::exists(path);
        // The receiver is a QPointer, so a destroyed one reads as null and files are remembered
        // again. With a live receiver an existing file is sent on as a new event, which Qt deletes
        // after delivery, and handling ends here. Otherwise the event also goes to QApplication.
        if (fileOpenReceiver) {
            if (exists) {
                QCoreApplication::postEvent(fileOpenReceiver, new QFileOpenEvent(path));
                return true;
            }
        } else if (exists) {
            pendingFiles << path;
        }
    }
    return QApplication::event(e);
}
