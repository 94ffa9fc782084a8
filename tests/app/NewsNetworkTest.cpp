// The news feed against a local HTTP server that the test starts on
// 127.0.0.1: when requests are made, what is merged, redirects, limits, the
// language and the read markers across runs. No other address is contacted.

#include "AppTestSupport.h"
#include "NewsServer.h"

#include "app/NewsContainer.h"
#include "app/NewsWidgetsContainer.h"
#include "app/Notifications.h"
#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"

#include <QNetworkProxy>
#include <QSettings>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Vorla::GUI;
using AppTest::FeedItem;
using AppTest::NewsServer;
using AppTest::rssDocument;

namespace {

// Builds the key under which the store files an item. The reader takes the clock time of pubDate
// as local time and drops the zone, so msecs(2021, 6, 1, 10) matches "Tue, 1 Jun 2021 10:00:00
// GMT" in whatever time zone the test runs.
quint64 msecs(int year, int month, int day, int hour)
{
    return quint64(QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime).toMSecsSinceEpoch());
}

const FeedItem kJune1{"First", "https://news.example/1", "Tue, 1 Jun 2021 10:00:00 GMT", "one"};
const FeedItem kJune2{"Second", "https://news.example/2", "Wed, 2 Jun 2021 10:00:00 GMT", "two"};
const FeedItem kJune3{"Third", "https://news.example/3", "Thu, 3 Jun 2021 10:00:00 GMT", "three"};

// Lists the stored titles in the store's own order. A null entry is a read marker whose item has
// not been downloaded yet, so it must not be followed.
QStringList titles(const NewsContainer& store)
{
    QStringList out;
    for (const auto& entry : store.news)
        out << (entry.second ? entry.second->title : QStringLiteral("(marker)"));
    return out;
}

// makeFeed() starts a feed against the local server and settle() waits until its requests are
// done; the store is worth looking at only after that.
class NewsNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VORLA_LOG_RULES", "default=warning", 1);
        // Written before the application exists, and for false as well as true, so that a true
        // stored by NewsOffline does not reach the next test.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora").setValue("NoInternet", noInternet);
        app = AppTest::englishApplication();
        // Straight to the local server, whatever the environment says.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        // Its socket needs the application's event loop.
        server = std::make_unique<NewsServer>();
        ASSERT_TRUE(server->isListening());
        server->feed("/rss.php", rssDocument({kJune1, kJune2, kJune3}));
    }
    void TearDown() override
    {
        // Reverse order of creation: the feed goes while the application still exists, and the
        // server while its socket still has an event loop. After a SetUp() that stopped early,
        // resetting an empty pointer does nothing.
        feed.reset();
        server.reset();
        app.reset();
    }

    // The application's network layer is ready.
    void waitForNetwork() { ASSERT_TRUE(QTest::qWaitFor([&] { return app->networkIsReady(); }, 30000)); }

    Notifications& makeFeed()
    {
        // The first request is queued, not sent from the constructor, so the address set right
        // after is still in time. A feed still held here would be destroyed only once the new one
        // is built, which is why the tests reset it first.
        feed = std::make_unique<Notifications>();
        feed->setFeedBase(server->url("/rss.php"));
        return *feed;
    }

    // Waits for the requests to reach `count` and the feed to come to rest,
    // then lets every queued event run.
    void settle(int count)
    {
        // `count` is the total since the server's list was last cleared, not the number of new
        // requests. More than that is accepted too, so a test that needs an exact number compares
        // the size itself.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->requests.size() >= count && !feed->isFetching(); }, 30000))
            << server->requests.size() << " requests";
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(feed->isFetching());
    }

    bool noInternet = false;
    std::unique_ptr<VorlaApplication> app;
    std::unique_ptr<NewsServer> server;
    std::unique_ptr<Notifications> feed;
};

class NewsOffline : public NewsNetwork {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp(), which writes the value to the settings.
        noInternet = true;
        NewsNetwork::SetUp();
    }
};

TEST_F(NewsNetwork, StartUpMakesExactlyOneRequestWhenTheNetworkIsReady)
{
    // Built before the network layer is ready: the request waits for it.
    ASSERT_FALSE(app->networkIsReady());
    makeFeed();
    QSignalSpy state(feed.get(), &Notifications::stateChanged);
    settle(1);
    EXPECT_EQ(server->requests.size(), 1);
    EXPECT_EQ(titles(*feed->store()), QStringList({"First", "Second", "Third"}));
    // The three unread items arrive in one merge, so the state is reported once, not once per
    // item.
    ASSERT_EQ(state.count(), 1);
    EXPECT_EQ(state.at(0).at(0).value<NewsContainer::eState>(), NewsContainer::eUnreadNews);

    const QUrl asked = server->requests.at(0);
    EXPECT_EQ(asked.path(), "/rss.php");
    const QUrlQuery query(asked);
    EXPECT_EQ(query.queryItemValue("lang"), "en");
    EXPECT_EQ(query.queryItemValue("appid"), "8");
    EXPECT_EQ(query.queryItemValue("platform"), "mac-intel");
    EXPECT_EQ(query.queryItemValue("os", QUrl::FullyDecoded), QSysInfo::prettyProductName());
    EXPECT_EQ(query.queryItemValue("ver"), "13.1");

    // Built once it is ready: one request, queued.
    feed.reset();
    makeFeed();
    // Still the request of the first feed: the new one is only queued, and nothing has run the
    // event loop since.
    EXPECT_EQ(server->requests.size(), 1);
    settle(2);
    EXPECT_EQ(server->requests.size(), 2);
}

TEST_F(NewsNetwork, WithTestHooksAndNoTestAddressNothingIsFetched)
{
    // With the network ready, a missing request cannot be put down to the feed still waiting. The
    // feed is built without makeFeed(), which would give it an address.
    waitForNetwork();
    feed = std::make_unique<Notifications>();
    EXPECT_FALSE(feed->url().isValid());
    feed->onTimer();
    EXPECT_FALSE(feed->isFetching());
}

TEST_F(NewsOffline, NoInternetMeansNoRequestAtAll)
{
    // The feed has a valid address here, so only the NoInternet setting can hold the requests
    // back.
    makeFeed();
    // Start-up (the layer reports ready by hand: it never starts without the
    // Internet), a timer tick and a language change.
    app->OnNetInit();
    feed->onTimer();
    app->switchLanguage("de");
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(feed->isFetching());
    EXPECT_TRUE(server->requests.isEmpty());
    EXPECT_TRUE(feed->store()->news.empty());
}

TEST_F(NewsNetwork, AnswersThatAreNotMerged)
{
    waitForNetwork();
    // Differs from the item in the redirecting answers: "Elsewhere" in the store shows that the
    // target's body was merged, while "First" would come from the redirect's own body.
    const QByteArray other = rssDocument({{"Elsewhere", "", "Fri, 4 Jun 2021 10:00:00 GMT", ""}});
    const QByteArray limit(NewsContainer::kMaxBodySize, ' ');
    const QByteArray document = rssDocument({kJune1});
    struct Case {
        const char* name;
        NewsServer::Answer answer;
        int requests;
        QStringList stored;
    };
    // The loop makes 6 requests: the first and five followed redirects. The two size cases differ
    // by one byte: a document of 400 bytes gets kMaxBodySize - 400 blanks to land exactly on the
    // limit, or one more to pass it. Blanks after the root element leave the XML valid.
    const QList<Case> cases = {
        {"not found", {404, document, {}, false}, 1, {}},
        {"server error", {500, document, {}, false}, 1, {}},
        {"relative redirect", {302, document, "/moved.php", false}, 2, {"Elsewhere"}},
        {"absolute redirect", {301, document, server->url("/moved.php").toEncoded(), false}, 2, {"Elsewhere"}},
        {"redirect loop", {302, document, "/rss.php", false}, 6, {}},
        {"redirect to a file", {302, document, "file:///etc/hosts", false}, 1, {}},
        {"redirect to ftp", {302, document, "ftp://127.0.0.1/rss.php", false}, 1, {}},
        {"body at the limit", {200, document + limit.left(limit.size() - document.size()), {}, false}, 1, {"First"}},
        {"body over the limit", {200, document + limit.left(limit.size() - document.size() + 1), {}, false}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->requests.clear();
        server->answer("/rss.php", c.answer);
        server->feed("/moved.php", other);
        makeFeed();
        settle(c.requests);
        EXPECT_EQ(server->requests.size(), c.requests);
        EXPECT_EQ(titles(*feed->store()), c.stored);
        if (c.requests == 2) {
            EXPECT_EQ(server->requests.at(1).path(), "/moved.php");
        }
        feed.reset();
    }
}

TEST_F(NewsNetwork, AnEndlessBodyIsCutOffAtTheLimit)
{
    waitForNetwork();
    QByteArray start = rssDocument({kJune1});
    // Keeps all that stands before the closing channel tag, so the item is complete but the
    // document is not. The reader would keep such an item; the empty store below therefore shows
    // that a body cut off at the limit is not merged at all.
    start.chop(start.size() - start.indexOf("</channel>"));
    server->answer("/rss.php", {200, start, {}, true});
    makeFeed();
    settle(1);
    EXPECT_TRUE(feed->store()->news.empty());
    EXPECT_TRUE(feed->store()->buffer.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->endlessLeft; }, 30000));
    EXPECT_GE(server->endlessSent, NewsContainer::kMaxBodySize - 8 * 64 * 1024);
    EXPECT_LT(server->endlessSent, 64 * 1024 * 1024);
}

TEST_F(NewsNetwork, ALanguageChangeSavesTheOldMarkersAndAsksInTheNewLanguage)
{
    app->settings("Components/Notifications/de").setValue("1", QVariant::fromValue<quint64>(msecs(2021, 6, 1, 10)));
    waitForNetwork();
    makeFeed();
    settle(1);
    feed->store()->markAllRead();

    app->switchLanguage("de");
    settle(2);
    EXPECT_EQ(QUrlQuery(server->requests.at(1)).queryItemValue("lang"), "de");
    EXPECT_EQ(feed->store()->language, "de");
    const auto& news = feed->store()->news;
    // The German feed brings the same three times that were just marked read in English, yet only
    // the item with a German marker is read: the read state belongs to one language.
    ASSERT_EQ(news.size(), 3u);
    EXPECT_TRUE(news.at(msecs(2021, 6, 1, 10))->read);
    EXPECT_FALSE(news.at(msecs(2021, 6, 2, 10))->read);
    // The English markers were written at the switch.
    EXPECT_EQ(app->settings("Components/Notifications/en").childKeys(), QStringList({"1", "2", "3"}));
}

TEST_F(NewsNetwork, ItemsSeenInOneRunAreReadInTheNext)
{
    waitForNetwork();
    server->feed("/rss.php", rssDocument({kJune1, kJune2}));
    const auto run = [&](bool openPanel, bool downloadAgain) {
        makeFeed();
        // The size is taken before the event loop runs, so the request just queued is not in it
        // yet and + 1 waits for exactly that one.
        settle(server->requests.size() + 1);
        std::unique_ptr<NewsWidgetsContainer> panel(feed->newsPanel(nullptr));
        if (openPanel) {
            panel->show();
            QCoreApplication::processEvents();
        }
        if (downloadAgain) {
            feed->onTimer();
            settle(server->requests.size() + 1);
        }
        // The window deletes the feed first; the panel goes with the window.
        feed.reset();
        panel.reset();
    };

    // Seen, then an identical download: still saved when the run ends.
    run(true, true);
    Vorla::SettingsGroupRW group = app->settings("Components/Notifications/en");
    ASSERT_EQ(group.childKeys(), QStringList({"1", "2"}));
    EXPECT_EQ(group.value("1").toULongLong(), msecs(2021, 6, 1, 10));
    EXPECT_EQ(group.value("2").toULongLong(), msecs(2021, 6, 2, 10));

    // The next run shows them read after its first download.
    makeFeed();
    QSignalSpy state(feed.get(), &Notifications::stateChanged);
    ASSERT_EQ(feed->store()->news.size(), 2u);
    EXPECT_FALSE(feed->store()->news.begin()->second); // markers until then
    settle(server->requests.size() + 1);
    for (const auto& entry : feed->store()->news) {
        ASSERT_TRUE(entry.second);
        EXPECT_TRUE(entry.second->read);
    }
    // The entries turn from markers straight into read items, so there is no moment with unread
    // news to report.
    EXPECT_EQ(state.count(), 0);
}

} // namespace
