#pragma once
// Shared set-up of the filter-window tests: an application object in
// English, and a catcher for every address handed to the desktop.

#include <QList>
#include <QObject>
#include <QUrl>

#include <cstdlib>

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
