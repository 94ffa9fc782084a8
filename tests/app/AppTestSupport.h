#pragma once
// Shared set-up of the filter-window tests: an application object in
// English, a catcher for every address handed to the desktop and an
// answerer of modal dialogs.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <memory>

class VorlaApplication;

namespace AppTest {

inline int g_argc = 1;
inline char g_arg0[] = "app_test";
inline char* g_argv[] = {g_arg0, nullptr};

// The application object then starts in English.
inline void startInEnglish()
{
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}

// The program's application object, in English. One at a time; owners
// delete it before the process ends.
std::unique_ptr<VorlaApplication> englishApplication();

// Takes the desktop's place for http, https and file addresses while it
// lives, so that nothing reaches a real browser or host.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);
};

} // namespace AppTest

namespace AppTest {

// Answers every modal dialog shown while it lives: records its title, its
// message and its buttons, and presses the button named first in `answers`
// (its text without '&'; alternatives split by '|'; taken off the list),
// else the first button (or
// closes a dialog without buttons).
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    ModalAnswerer();
    ~ModalAnswerer() override;

    struct Seen {
        QString title;
        QString text;
        int iconKind = 0;
        QStringList buttons;
    };
    QList<Seen> seen;
    QStringList answers;

private slots:
    void poll();

private:
    QTimer timer;
};

} // namespace AppTest
