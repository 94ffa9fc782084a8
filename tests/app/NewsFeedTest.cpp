// Reading the news feed and merging downloads into the store, on byte
// arrays: no network, no application object.

#include "NewsServer.h"

#include "app/NewsContainer.h"
#include "app/Notifications.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Vorla::GUI;
using AppTest::FeedItem;
using AppTest::rssDocument;

namespace {

quint64 msecs(int year, int month, int day, int hour, int minute = 0)
{
    return quint64(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch());
}

// Items on true weekdays (Qt refuses a weekday that does not match).
const FeedItem kJune1{"First", "https://news.example/1", "Tue, 1 Jun 2021 10:00:00 GMT", "one"};
const FeedItem kJune2{"Second", "https://news.example/2", "Wed, 2 Jun 2021 10:00:00 GMT", "two"};
const FeedItem kJune3{"Third", "https://news.example/3", "Thu, 3 Jun 2021 10:00:00 GMT", "three"};

void download(NewsContainer& store, const QList<FeedItem>& items)
{
    store.buffer = rssDocument(items);
    store.merge();
}

TEST(NewsFeed, PublicationDatesAreReadAsLocalTimeWithoutTheZone)
{
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"Tue, 1 Jun 2021 10:00:00 GMT", QDateTime(QDate(2021, 6, 1), QTime(10, 0), Qt::LocalTime)},
        {"Tue, 15 Jun 2021 10:00:00 +0200", QDateTime(QDate(2021, 6, 15), QTime(10, 0), Qt::LocalTime)},
        {"Tue, 15 Jun 2021 10:00:00", QDateTime(QDate(2021, 6, 15), QTime(10, 0), Qt::LocalTime)},
        {"Tue,  1 Jun 2021 10:00:00 GMT", QDateTime(QDate(2021, 6, 1), QTime(10, 0), Qt::LocalTime)},
        // Blanks count against the 25 characters before they are collapsed.
        {"   Tue, 1 Jun 2021 10:00:00 GMT", QDateTime()},
        // A weekday that does not match, a missing time, no date at all.
        {"Mon, 1 Jun 2021 10:00:00 GMT", QDateTime()},
        {"Tue, 1 Jun 2021", QDateTime()},
        {"yesterday", QDateTime()},
    };
    for (const auto& c : cases) {
        const QDateTime got = NewsContainer::readPubDate(QString::fromLatin1(c.text));
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(got, c.expected) << c.text;
            EXPECT_EQ(got.timeSpec(), Qt::LocalTime) << c.text;
        }
    }
}

TEST(NewsFeed, ItemsAreReadAtAnyDepthWithTheirLastTextChunk)
{
    const QByteArray document = R"(<?xml version="1.0"?>
<rss><channel>
  <item>
    <title>Old</title><title>  </title><title>New <![CDATA[ignored]]></title>
    <link>
      https://news.example/a
    </link>
    <description><![CDATA[<p>Rich <b>text</b></p>]]></description>
    <pubDate>Tue, 1 Jun 2021 10:00:00 GMT</pubDate>
    <category><title>not the title</title></category>
  </item>
  <wrapper><deeper><item><title>Deep</title><pubDate>Wed, 2 Jun 2021 10:00:00 GMT</pubDate></item></deeper></wrapper>
  <item><title>No date</title></item>
  <item><title>Bad date</title><pubDate>Mon, 1 Jun 2021 10:00:00 GMT</pubDate></item>
  <item><title>Epoch</title><pubDate>Thu, 1 Jan 1970 00:00:00 GMT</pubDate></item>
</channel></rss>)";
    const NewsContainer::Items items = NewsContainer::readFeed(document);
    ASSERT_EQ(items.size(), 2u + (msecs(1970, 1, 1, 0) != 0 ? 1u : 0u));
    const auto first = items.at(msecs(2021, 6, 1, 10));
    EXPECT_EQ(first->title, "ignored"); // CDATA is a chunk of its own, and the last
    EXPECT_EQ(first->link.trimmed(), "https://news.example/a");
    EXPECT_EQ(first->description, "<p>Rich <b>text</b></p>");
    EXPECT_FALSE(first->read);
    EXPECT_EQ(items.at(msecs(2021, 6, 2, 10))->title, "Deep");
}

TEST(NewsFeed, TheLaterOfTwoItemsWithTheSameTimeStays)
{
    const NewsContainer::Items items =
        NewsContainer::readFeed(rssDocument({kJune1, {"Same time", "", "Tue, 1 Jun 2021 10:00:00 +0200", ""}}));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->second->title, "Same time");
}

TEST(NewsFeed, AMalformedDocumentKeepsTheItemsBeforeTheFault)
{
    QByteArray document = rssDocument({kJune1, kJune2});
    document.replace("<title>Second</title>", "<title>Second</oops>");
    const NewsContainer::Items items = NewsContainer::readFeed(document);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->second->title, "First");
    EXPECT_TRUE(NewsContainer::readFeed("not xml at all").empty());
    EXPECT_TRUE(NewsContainer::readFeed(rssDocument({kJune1}).left(120)).empty());
}

TEST(NewsMerge, DownloadsIntoTheStore)
{
    NewsContainer store;
    QSignalSpy changed(&store, &NewsContainer::newsChanged);

    // Nothing for an empty body.
    store.merge();
    EXPECT_EQ(changed.count(), 0);

    // New items come in unread.
    download(store, {kJune1, kJune2});
    ASSERT_EQ(store.news.size(), 2u);
    EXPECT_FALSE(store.news.at(msecs(2021, 6, 1, 10))->read);
    EXPECT_TRUE(store.markersDirty);
    EXPECT_EQ(changed.count(), 1);

    // The same download again changes nothing and clears markersDirty; with
    // no unread news reported, nothing is signalled.
    download(store, {kJune1, kJune2});
    EXPECT_FALSE(store.markersDirty);
    EXPECT_EQ(changed.count(), 1);
    // While unread news is reported, an unchanged download is signalled.
    store.unreadState = true;
    download(store, {kJune1, kJune2});
    EXPECT_EQ(changed.count(), 2);
    store.unreadState = false;

    // A read item the feed drops goes; an unread one stays.
    store.news.at(msecs(2021, 6, 1, 10))->read = true;
    download(store, {kJune3});
    EXPECT_EQ(store.news.count(msecs(2021, 6, 1, 10)), 0u);
    ASSERT_EQ(store.news.count(msecs(2021, 6, 2, 10)), 1u);
    EXPECT_FALSE(store.news.at(msecs(2021, 6, 2, 10))->read);
    EXPECT_EQ(store.news.count(msecs(2021, 6, 3, 10)), 1u);
    EXPECT_EQ(changed.count(), 3);

    // A stored item keeps its state and its text when its time comes again.
    store.news.at(msecs(2021, 6, 3, 10))->read = true;
    download(store, {kJune2, {"Third, edited", "", "Thu, 3 Jun 2021 10:00:00 GMT", ""}});
    EXPECT_TRUE(store.news.at(msecs(2021, 6, 3, 10))->read);
    EXPECT_EQ(store.news.at(msecs(2021, 6, 3, 10))->title, "Third");
}

TEST(NewsMerge, ReadMarkersBecomeReadItemsAndGoWhenTheFeedDropsThem)
{
    NewsContainer store;
    store.news.emplace(msecs(2021, 6, 1, 10), nullptr);
    store.news.emplace(msecs(2020, 1, 1, 10), nullptr);
    download(store, {kJune1, kJune2});
    ASSERT_EQ(store.news.size(), 2u);
    const auto seen = store.news.at(msecs(2021, 6, 1, 10));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->read);
    EXPECT_EQ(seen->title, "First");
    EXPECT_FALSE(store.news.at(msecs(2021, 6, 2, 10))->read);
    EXPECT_TRUE(store.markersDirty);

    // A download without items takes the read items away but marks nothing
    // to save.
    store.buffer = rssDocument({});
    store.merge();
    EXPECT_EQ(store.news.size(), 1u);
    EXPECT_FALSE(store.markersDirty);
}

TEST(NewsMerge, ReadFlagsSetBySeeingThemSurviveAnIdenticalDownload)
{
    NewsContainer store;
    download(store, {kJune1});
    download(store, {kJune1});
    EXPECT_FALSE(store.markersDirty);
    EXPECT_TRUE(store.markAllRead());
    EXPECT_FALSE(store.markAllRead());
    EXPECT_TRUE(store.markersDirty);
    download(store, {kJune1});
    EXPECT_TRUE(store.markersDirty);
    // Saved (here: without a store to write to), the flags are no longer
    // pending, and the next identical download clears the mark again.
    store.saveMarkers();
    download(store, {kJune1});
    EXPECT_FALSE(store.markersDirty);
}

TEST(NewsRedirects, OnlyToTheWebAndNeverDownToPlainHttp)
{
    const struct {
        const char* from;
        const char* target;
        bool allowed;
    } cases[] = {
        {"http://a.example/rss.php", "http://b.example/rss.php", true},
        {"http://a.example/rss.php", "https://b.example/rss.php", true},
        {"https://a.example/rss.php", "https://b.example/rss.php", true},
        {"https://a.example/rss.php", "http://a.example/rss.php", false},
        {"http://a.example/rss.php", "file:///etc/passwd", false},
        {"http://a.example/rss.php", "ftp://a.example/rss.php", false},
        {"http://a.example/rss.php", "data:text/plain,hi", false},
        {"http://a.example/rss.php", "/relative", false},
        {"http://a.example/rss.php", "http://", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Notifications::isRedirectAllowed(QUrl(c.from), QUrl(c.target)), c.allowed)
            << c.from << " -> " << c.target;
}

} // namespace
