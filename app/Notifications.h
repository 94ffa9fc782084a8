#pragma once
// The news feed: fetches the maker's RSS document through the application's
// network access manager when the network layer is ready and every four
// hours, hands each complete 2xx body to the store and reports whether
// unread news exists. Nothing is fetched while the setting "NoInternet" is
// on. GUI thread only.

#include "app/NewsContainer.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

class QWidget;

namespace Vorla::GUI {

class NewsWidgetsContainer;

class Notifications : public QObject {
    Q_OBJECT
public:
    // Redirects one fetch may follow.
    static constexpr int kMaxRedirects = 5;
    static constexpr int kRefreshMs = 4 * 60 * 60 * 1000;

    Notifications();
    // Stops the timer and drops a request in flight; the store saves its
    // markers when its last share goes.
    ~Notifications() override;

    // The news panel, made with the store and the parent on the first call.
    NewsWidgetsContainer* newsPanel(QWidget* parent);

    // The request address for the current interface language: the product's
    // feed, or the tests' base address with the same query. In a process
    // that runs with test hooks and no test address it is empty, so that no
    // test reaches the maker's server.
    QUrl feedAddress() const;
    // For tests: the feed's address without its query (e.g. a local server's
    // "http://127.0.0.1:<port>/rss.php"); takes effect at once.
    void setFeedBase(const QUrl& base);

    // A redirect from `from` to the absolute `target` may be followed: only
    // to http or https, and never from https to http.
    static bool isRedirectAllowed(const QUrl& from, const QUrl& target);

    const std::shared_ptr<NewsContainer>& store() const { return container; }
    const QUrl& url() const { return feedUrl; }
    bool isFetching() const { return reply != nullptr; }

signals:
    void stateChanged(Vorla::GUI::NewsContainer::eState state);

public slots:
    void onFinished();
    void onReadyRead();
    void onMetaDataChanged();
    void onError(QNetworkReply::NetworkError code);
    void onTimer();
    void onLanguageChanged();
    void onNewsChanged();

private:
    void fetch(const QUrl& address);
    // Forgets the request in flight: reply is null first, then the old one
    // is aborted (when asked), disconnected and deleted later, so that the
    // signals of the abort find no current reply.
    void dropReply(bool abort);
    // Whether the network layer is ready and the user allows the Internet.
    bool fetchAllowed() const;
    // The reply that sent the signal being handled is the current one.
    bool fromCurrentReply() const;

    QUrl feedUrl;
    QNetworkReply* reply = nullptr;
    QTimer refreshTimer;
    std::shared_ptr<NewsContainer> container;
    QPointer<NewsWidgetsContainer> panel;
    QUrl testBase;
    int redirects = 0;
};

} // namespace Vorla::GUI
