/*
 * Downloads the news feed and turns the result into a read or unread state. A timer tick, the
 * ready network or a language change leads to onTimer, which starts fetch; the reply's signals
 * then gather the body in the store's buffer, and onFinished has the store merge it. At most one
 * reply is current: each reply slot first checks that its sender is that one, and dropReply ends
 * its role. The store's newsChanged comes back to onNewsChanged, which emits stateChanged when the
 * state flips.
 */
#include "app/Notifications.h"

#include "app/NewsWidgetsContainer.h"
#include "kernel/Product.h"
#include "kernel/TestHooks.h"
#include "kernel/VorlaApplication.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace Vorla::GUI {

namespace {

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

Notifications::Notifications()
    : container(std::make_shared<NewsContainer>())
{
    qRegisterMetaType<NewsContainer::eState>("Vorla::GUI::NewsContainer::eState");
    // 1.
    refreshTimer.setSingleShot(false);
    refreshTimer.setInterval(kRefreshMs);
    connect(&refreshTimer, &QTimer::timeout, this, &Notifications::onTimer);
    refreshTimer.start();
    // 2.
    VorlaApplication* app = VorlaApplication::instance();
    if (app)
        connect(app, &VorlaApplication::languageChanged, this, &Notifications::onLanguageChanged);
    connect(container.get(), &NewsContainer::newsChanged, this, &Notifications::onNewsChanged);
    // 3.
    feedUrl = feedAddress();
    // 4.
    if (!app)
        return;
    // The zero timer puts the first fetch off until the event loop runs, after the constructor has
    // returned.
    if (app->networkIsReady())
        QTimer::singleShot(0, this, &Notifications::onTimer);
    else
        connect(app, &VorlaApplication::networkReady, this, &Notifications::onTimer);
}

Notifications::~Notifications()
{
    refreshTimer.stop();
    dropReply(true);
}

NewsWidgetsContainer* Notifications::newsPanel(QWidget* parent)
{
    // panel is a QPointer, so it turns null when the parent deletes the panel, and the next call
    // makes a new one; while it lives, a different parent is ignored.
    if (!panel)
        panel = new NewsWidgetsContainer(container, parent);
    return panel;
}

QUrl Notifications::feedAddress() const
{
    if (testBase.isValid()) {
        QUrl url = testBase;
        url.setQuery(Product::newsFeedQuery(), QUrl::StrictMode);
        return url;
    }
    if (testHooksEnabled())
        return QUrl();
    return QUrl(Product::newsFeedUrl(), QUrl::StrictMode);
}

void Notifications::setFeedBase(const QUrl& base)
{
    testBase = base;
    feedUrl = feedAddress();
}

bool Notifications::isRedirectAllowed(const QUrl& from, const QUrl& target)
{
    if (!target.isValid() || target.isRelative() || target.host().isEmpty() || !isWebScheme(target.scheme()))
        return false;
    // https to http is refused; http to http, http to https and https to https pass.
    return !(from.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http"));
}

bool Notifications::fetchAllowed() const
{
    const VorlaApplication* app = VorlaApplication::instance();
    return app && app->networkIsReady() && !app->noInternet();
}

bool Notifications::fromCurrentReply() const
{
    // sender() is null outside a slot called by a signal, so a direct call of a reply slot does
    // nothing.
    return reply && sender() == reply;
}

// ---- fetching -------------------------------------------------------------------

void Notifications::onTimer()
{
    const VorlaApplication* app = VorlaApplication::instance();
    if (!app || app->noInternet() || !feedUrl.isValid())
        return;
    redirects = 0;
    fetch(feedUrl);
}

void Notifications::dropReply(bool abort)
{
    QNetworkReply* old = reply;
    reply = nullptr;
    if (!old)
        return;
    if (abort)
        old->abort();
    disconnect(old, nullptr, this, nullptr);
    // This can run inside a slot of this very reply, so the deletion has to wait for the event
    // loop.
    old->deleteLater();
}

void Notifications::fetch(const QUrl& address)
{
    // 1-2.
    dropReply(true);
    container->buffer.clear();
    // 3. Redirects are ours to follow, within limits (onMetaDataChanged);
    // certificates are checked as standard.
    VorlaApplication* app = VorlaApplication::instance();
    if (!app)
        return;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply = app->networkManager()->get(request);
    connect(reply, &QNetworkReply::readyRead, this, &Notifications::onReadyRead);
    connect(reply, &QNetworkReply::metaDataChanged, this, &Notifications::onMetaDataChanged);
    connect(reply, &QNetworkReply::finished, this, &Notifications::onFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &Notifications::onError);
}

void Notifications::onReadyRead()
{
    if (!fromCurrentReply())
        return;
    // A body past the limit is never read whole, nor left piling up unread.
    const qint64 limit = NewsContainer::kMaxBodySize;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool success = status >= 200 && status <= 299;
    // A 2xx body moves to the buffer piece by piece, so both parts count: 300 bytes stored and 200
    // waiting make 500. Any other body stays unread in the reply, where bytesAvailable() alone
    // gives its size.
    const qint64 pending = reply->bytesAvailable() + (success ? container->buffer.size() : 0);
    if (pending > limit) {
        qWarning("The news feed answer exceeds %lld bytes: dropped", static_cast<long long>(limit));
        dropReply(true);
        container->buffer.clear();
        return;
    }
    if (success)
        container->buffer.append(reply->readAll());
}

void Notifications::onMetaDataChanged()
{
    if (!fromCurrentReply())
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Without a Content-Length the header is invalid and this check passes; onReadyRead still
    // counts the bytes as they come.
    if (length.isValid() && length.toLongLong() > NewsContainer::kMaxBodySize) {
        qWarning("The news feed announces %lld bytes: dropped", length.toLongLong());
        dropReply(true);
        container->buffer.clear();
        return;
    }
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!target.isValid() || target.isEmpty())
        return;
    const QUrl from = reply->url();
    // A relative target is completed from the reply's address: /b.xml keeps its scheme and host.
    const QUrl next = from.resolved(target);
    // The count starts at 0 and rises after this test, so five redirects are followed and the
    // sixth finds 5 >= 5.
    if (redirects >= kMaxRedirects || !isRedirectAllowed(from, next)) {
        qWarning("The news feed redirect to '%s' is not followed", qPrintable(next.toString()));
        dropReply(true);
        container->buffer.clear();
        return;
    }
    ++redirects;
    fetch(next);
}

void Notifications::onError(QNetworkReply::NetworkError)
{
    if (!fromCurrentReply())
        return;
    // Qt emits finished after an error too; with reply already null, onFinished ignores it and a
    // partial body is never merged.
    dropReply(false);
}

void Notifications::onFinished()
{
    if (!fromCurrentReply())
        return;
    // Read before dropReply, which sets reply to null.
    const bool finished = reply->isFinished();
    dropReply(false);
    if (finished)
        container->merge();
}

// ---- language and state ------------------------------------------------------------

void Notifications::onLanguageChanged()
{
    feedUrl = feedAddress();
    // A download for the old language must not land in the new store.
    dropReply(true);
    container->switchLanguage();
    if (fetchAllowed())
        QTimer::singleShot(0, this, &Notifications::onTimer);
}

void Notifications::onNewsChanged()
{
    int unread = 0;
    for (const auto& entry : container->news)
        if (entry.second && !entry.second->read)
            ++unread;
    const bool state = unread > 0;
    // Going from 3 unread items to 1 keeps the state true and emits nothing; going from 1 to 0
    // emits eNoUnreadNews.
    if (state == container->unreadState)
        return;
    container->unreadState = state;
    emit stateChanged(state ? NewsContainer::eUnreadNews : NewsContainer::eNoUnreadNews);
}

} // namespace Vorla::GUI
