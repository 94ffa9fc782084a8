#pragma once

#include "kernel/SettingsGroup.h"
#include "kernel/TSettings.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QSslError>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <thread>

class QComboBox;
class QNetworkReply;

// The program's one QApplication, alive for one filter entry call: language
// and translators, the native settings store, the window icon, the network
// access manager, the interface scale, and two services callable from any
// thread (show_dialog, do_in_gui_thread).
class VorlaApplication : public QApplication {
    Q_OBJECT
    Q_PROPERTY(QString currentLanguage READ currentLanguage NOTIFY languageChanged)

public:
    // argc is kept by reference by QApplication: it must outlive the object.
    VorlaApplication(int& argc, char** argv, const QString& applicationName);
    // The plug-in form: no arguments, the product's name.
    VorlaApplication();
    ~VorlaApplication() override;

    static VorlaApplication* instance();

    // A read/write view of the native store at the root group joined with
    // the sub-path.
    Vorla::SettingsGroupRW settings(const QString& subPath = QString());

    void fillLanguageComboBox(QComboBox* combo);
    void notifyStyleChanged();
    static Qt::MouseButtons mouseButtons();

    // Constructor steps, public for tests.
    void readLanguageSettings();
    static QIcon applicationIcon(const QString& folder = QStringLiteral(":/appicon/Resources"));
    // The first preferred system language's two-letter code; "en" unless
    // some call found one.
    static QString systemLanguage();

    const QString& currentLanguage() const { return currentLang; }
    const QString& supportedLanguages() const { return supportedLangs; }
    const QString& forcedLanguage() const { return forcedLang; }
    bool networkIsReady() const { return netReady; }
    bool noInternet() const { return noNet; }
    QNetworkAccessManager* networkManager() { return &netManager; }
    double styleScale() const { return scale; }
    const QIcon& icon() const { return appIcon; }
    const QStringList& processArguments() const { return args; }
    const QStringList& pendingOpenFiles() const { return pendingFiles; }
    void setFileOpenReceiver(QObject* receiver) { fileOpenReceiver = receiver; }
    QSettings& nativeStore() { return nativeSettings; }

signals:
    void languageChanged(const QString& language);
    void styleScaleChanged(double scale);
    void styleChanged();
    void quitting();
    void networkReady();

public slots:
    void switchLanguage(const QString& language);
    void setStyleScale(double scale);
    void quit();
    void show_dialog(const QString& title, const QString& msg, QMessageBox::StandardButtons buttons,
                     QMessageBox::Icon ico, int* pRes);
    void show_dialog(const QString& title, const QString& msg, QMessageBox::StandardButtons buttons,
                     QMessageBox::Icon ico);
    void show_dialog(const QString& title, const QString& msg, QMessageBox::StandardButtons buttons);
    void show_dialog(const QString& title, const QString& msg);
    void do_in_gui_thread(std::function<void()> fn);
    void translateUi();
    QWidget* find_dialog_parent();
    void OnNetInit();
    void do_in_gui_thread_internal();

protected:
    bool event(QEvent* e) override;

private slots:
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    bool loadTranslation(QTranslator& translator, const QString& file, bool quietForEnglish, const QString& code);

    QString supportedLangs;
    QString forcedLang;
    QTranslator productTranslator;
    QTranslator libraryTranslator;
    QTranslator qtTranslator;
    QString settingsRoot;
    QSettings nativeSettings;
    Vorla::TSettings<QSettings> settingsStore;
    QString currentLang;
    QStringList args;
    QIcon appIcon;
    QStringList pendingFiles;
    double scale = 1.0;
    QPointer<QObject> fileOpenReceiver;
    bool netReady = false;
    // Warms the SSL back end up. A thread of its own, joined when the
    // application goes: the global pool's threads are detached, so the
    // process could exit while one still frees its OpenSSL thread state.
    std::thread sslThread;
    QNetworkAccessManager netManager;
    bool noNet = false;
};

Q_DECLARE_METATYPE(int*)
