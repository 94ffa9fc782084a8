// The news button and the news panel without a network: the pulse, reading
// by opening the panel, the order of the items, and what an item does with
// the title, link and description a feed brings.

#include "AppTestSupport.h"
#include "NewsServer.h"

#include "app/NewsButton.h"
#include "app/NewsContainer.h"
#include "app/NewsItem.h"
#include "app/NewsWidgetsContainer.h"
#include "app/Notifications.h"
#include "gui/KernelServices.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"
#include "styles/StyleOptions.h"
#include "support/TestFiles.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Vorla::GUI;
using AppTest::FeedItem;
using AppTest::rssDocument;

namespace {

const FeedItem kJune1{"First", "https://news.example/1", "Tue, 1 Jun 2021 10:00:00 GMT", "one"};
const FeedItem kJune2{"Second", "https://news.example/2", "Wed, 2 Jun 2021 10:00:00 GMT", "two"};
const FeedItem kJune3{"Third", "", "Thu, 3 Jun 2021 10:00:00 GMT", "three"};

// Gives each test an application with the kernel services and the default style. The services are
// installed before the application is created, the style once there is an application to apply it
// to.
class News : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VORLA_LOG_RULES", "default=warning", 1);
        installKernelServices();
        app = AppTest::englishApplication();
        Vorla::Style::applyStyle(Vorla::Style::createStyle(Vorla::Style::defaultStyleName()), 1.0);
    }
    void TearDown() override { app.reset(); }

    // Builds an item directly, past the feed reader, so that a title, link or description reaches
    // the widget exactly as the test writes it.
    static std::shared_ptr<Notification> item(const QString& title, const QString& link,
                                              const QString& description = QString())
    {
        auto n = std::make_shared<Notification>();
        n->pubDate = QDateTime(QDate(2021, 6, 1), QTime(10, 0));
        n->title = title;
        n->link = link;
        n->description = description;
        return n;
    }

    // Returns the items in layout order. A layout entry without a widget, or with one of another
    // class, gives a null cast and is skipped.
    static QList<NewsItem*> shownItems(NewsWidgetsContainer* panel)
    {
        QList<NewsItem*> out;
        for (int i = 0; i < panel->listItems()->count(); ++i)
            if (auto* w = qobject_cast<NewsItem*>(panel->listItems()->itemAt(i)->widget()))
                out << w;
        return out;
    }

    std::unique_ptr<VorlaApplication> app;
};

TEST_F(News, TheButtonIsBrightForThreeQuartersOfEachPulse)
{
    NewsButton button(nullptr, QSize());
    EXPECT_EQ(button.property("vorlaShape").toString(), "None");
    EXPECT_EQ(button.property("vorlaIcon").toString(), "topbar/notifications");
    EXPECT_EQ(button.toolTip(), "Notifications");
    EXPECT_TRUE(button.statusTip().contains("<FONT COLOR=\"#18115A\">Notifications</FONT>"));
    EXPECT_FALSE(button.isPulsing());

    button.setState(NewsContainer::eUnreadNews);
    EXPECT_TRUE(button.isPulsing());
    EXPECT_EQ(button.pulseAnimation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(button.pulseAnimation().loopCount(), -1);
    EXPECT_FALSE(button.isHighlighted());
    // Both edges belong to the dark part: 250 and 1750 ms are not bright, 300 and 1700 are. The
    // 1500 ms between them are three quarters of a 2000 ms pulse.
    const struct {
        int ms;
        bool bright;
    } times[] = {{100, false}, {250, false}, {300, true}, {1000, true}, {1700, true}, {1750, false}, {1900, false}};
    for (const auto& t : times) {
        // Moves the animation by hand, so the test does not wait for the clock; no event loop runs
        // in between that could advance it.
        button.pulseAnimation().setCurrentTime(t.ms);
        EXPECT_EQ(button.isHighlighted(), t.bright) << t.ms << " ms";
    }

    // The style draws from the option the button fills.
    button.pulseAnimation().setCurrentTime(1000);
    button.setDown(true);
    NewsButtonStyleOption option;
    button.fillStyleOption(&option);
    EXPECT_TRUE(option.highlighted);
    EXPECT_TRUE(option.down);
    EXPECT_FALSE(option.icon.isNull());
    EXPECT_FALSE(button.grab().isNull());

    button.setState(NewsContainer::eNoUnreadNews);
    EXPECT_FALSE(button.isPulsing());
    EXPECT_FALSE(button.isHighlighted());
    EXPECT_EQ(button.pulseAnimation().state(), QAbstractAnimation::Stopped);
}

TEST_F(News, ADisabledButtonStopsAtTheNextStep)
{
    NewsButton button(nullptr, QSize(24, 24));
    button.setState(NewsContainer::eUnreadNews);
    // 1000, 1100 and 1200 ms all lie in the bright part, so the dark state at 1100 can come only
    // from the button being disabled. Disabling changes nothing by itself: the button takes notice
    // of it when the animation steps.
    button.pulseAnimation().setCurrentTime(1000);
    ASSERT_TRUE(button.isHighlighted());
    button.setEnabled(false);
    EXPECT_TRUE(button.isHighlighted());
    button.pulseAnimation().setCurrentTime(1100);
    EXPECT_FALSE(button.isPulsing());
    EXPECT_FALSE(button.isHighlighted());
    // Enabled again, the pulse takes it up at its next step.
    button.setEnabled(true);
    button.pulseAnimation().setCurrentTime(1200);
    EXPECT_TRUE(button.isHighlighted());
}

TEST_F(News, OpeningThePanelReadsEverythingAndListsTheNewestFirst)
{
    Notifications feed; // no address under test: it fetches nothing
    NewsButton button(nullptr, QSize());
    QObject::connect(&feed, &Notifications::stateChanged, &button, &NewsButton::setState);
    // Neither oldest nor newest first, so the order in the panel cannot simply be that of the
    // document.
    feed.store()->buffer = rssDocument({kJune2, kJune1, kJune3});
    feed.store()->merge();
    ASSERT_TRUE(button.isPulsing());

    std::unique_ptr<NewsWidgetsContainer> panel(feed.newsPanel(nullptr));
    // A second call returns the panel made by the first. Putting this result into another
    // unique_ptr would delete the panel twice.
    EXPECT_EQ(feed.newsPanel(nullptr), panel.get());
    EXPECT_TRUE(shownItems(panel.get()).isEmpty()); // filled when shown
    EXPECT_TRUE(button.isPulsing());
    panel->resize(300, 600);
    // Showing the panel marks the stored items read, which stops the pulse through stateChanged,
    // and fills the list. Asking for the panel did neither, as the checks above show.
    panel->show();
    QCoreApplication::processEvents();

    EXPECT_FALSE(button.isPulsing());
    for (const auto& entry : feed.store()->news)
        EXPECT_TRUE(entry.second->read);
    EXPECT_TRUE(feed.store()->markersDirty);
    const QList<NewsItem*> items = shownItems(panel.get());
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->item()->title, "Third");
    EXPECT_EQ(items[1]->item()->title, "Second");
    EXPECT_EQ(items[2]->item()->title, "First");
    EXPECT_EQ(panel->scroller()->widget(), panel->list());

    // A download that empties the store leaves the panel as it was.
    feed.store()->buffer = rssDocument({});
    feed.store()->merge();
    ASSERT_TRUE(feed.store()->news.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(shownItems(panel.get()), items);
    EXPECT_TRUE(items[0]->isVisible());
}

TEST_F(News, TitlesAreTextAndLinkOnlyToTheWeb)
{
    AppTest::UrlCatcher catcher;
    // In these cases a title becomes a link only with http or https and a host. The last link
    // carries quotes that would end the href attribute early and add an event handler; its title
    // has to stay plain text.
    const struct {
        const char* title;
        const char* link;
        bool isLink;
    } cases[] = {
        {"Plain", "", false},
        {"He said \"<b>hi</b>\" & <i>left</i>", "https://news.example/a?x=1&y=2", true},
        {"Web", "http://news.example/b", true},
        {"Script", "javascript:alert(1)", false},
        {"Local", "file:///etc/passwd", false},
        {"No host", "https:///path", false},
        {"Quote", "https://news.example/\"onmouseover=\"x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        NewsItem widget(item(c.title, c.link), nullptr);
        QLabel* title = widget.titleField();
        const QString escaped = QString(c.title).toHtmlEscaped();
        EXPECT_TRUE(title->text().contains(escaped));
        EXPECT_FALSE(title->text().contains("<b>"));
        EXPECT_EQ(title->text().startsWith("<a href=\""), c.isLink);
        if (c.isLink) {
            // Escaping turns the quotes of the title into entities, so the two left are those
            // round the href value. A third would mean that title or link text had broken into the
            // tag.
            EXPECT_EQ(title->text().count('"'), 2); // the attribute's own quotes only
        }
        EXPECT_EQ(title->textFormat(), Qt::RichText);
        // With this off, QLabel emits linkActivated on a click instead of opening the address
        // itself, which leaves the decision to the program.
        EXPECT_FALSE(title->openExternalLinks());

        // A click on the centred title.
        widget.resize(300, 200);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        catcher.opened.clear();
        QTest::mouseClick(title, Qt::LeftButton, Qt::NoModifier, title->rect().center());
        QCoreApplication::processEvents();
        if (c.isLink) {
            EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl(c.link)}));
        } else {
            EXPECT_TRUE(catcher.opened.isEmpty());
        }
    }
}

TEST_F(News, ADescriptionNeverLoadsWhatItNames)
{
    // A pipe without a writer: whoever opens it to read waits for ever.
    const QString pipe = QString::fromStdString(TestSupport::freshDir("news") + "/endless-image");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const QString url = QUrl::fromLocalFile(pipe).toString();
    // %1 is the plain path and %2 the file URL of the same pipe. They stand in several places
    // where HTML can name a resource: a stylesheet, an import, backgrounds and images. If one of
    // them were opened for reading, the test would hang rather than report a failure.
    const QString description =
        QString("<html><head><link rel=\"stylesheet\" href=\"%2\"><style>@import url(%2); p { color: red; }</style>"
                "</head><body background=\"%1\">"
                "<p style=\"background-image: url(%1)\">Look <img src=\"%1\" width=\"100000\" height=\"100000\"> "
                "<img src=\"%2\"> here, <a href=\"https://news.example/more\">more</a> or "
                "<a href=\"file:///etc/passwd\">local</a>.</p>"
                "<table background=\"%1\"><tr><td background=\"%2\">cell</td></tr></table>"
                "<span style=\"background-image: url(%2)\">span</span></body></html>")
            .arg(pipe, url);

    const QString safe = NewsItem::withoutResources(description, QFont("Arial"));
    EXPECT_FALSE(safe.contains(pipe));
    EXPECT_FALSE(safe.contains("<img", Qt::CaseInsensitive));
    EXPECT_TRUE(safe.contains("more"));
    EXPECT_TRUE(safe.contains("cell"));

    AppTest::UrlCatcher catcher;
    NewsItem widget(item("Title", "", description), nullptr);
    widget.resize(300, 400);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Drawing needs the rich text laid out, and that is when an image left in it would be loaded
    // from the pipe.
    EXPECT_FALSE(widget.grab().isNull());
    QLabel* label = widget.descriptionField();
    EXPECT_FALSE(label->text().contains(pipe));
    EXPECT_EQ(label->font().pixelSize(), 13);

    // Its links go through the program's opener, which takes web pages only.
    emit label->linkActivated("https://news.example/more");
    emit label->linkActivated("file:///etc/passwd");
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl("https://news.example/more")}));
}

TEST_F(News, DatesAndTitlesInTheLinkColour)
{
    const QDateTime date(QDate(2021, 6, 1), QTime(10, 0));
    // The codes are not all ISO ones: "jp" and "cn" stand where ISO has ja and zh, so they need a
    // mapping of their own before QLocale can be used. An unknown code such as "xx" gives English.
    const struct {
        const char* code;
        QLocale::Language language;
    } locales[] = {
        {"ru", QLocale::Russian}, {"de", QLocale::German},    {"fr", QLocale::French},
        {"it", QLocale::Italian}, {"es", QLocale::Spanish},   {"en", QLocale::English},
        {"jp", QLocale::Japanese}, {"cn", QLocale::Chinese},  {"pt", QLocale::Portuguese},
        {"xx", QLocale::English}, {"", QLocale::English},
    };
    for (const auto& l : locales)
        EXPECT_EQ(NewsItem::shortDate(date, l.code), QLocale(l.language).toString(date.date(), QLocale::ShortFormat))
            << l.code;
    // The loop takes its expected texts from QLocale; this fixed string pins down one format
    // independently of it.
    EXPECT_EQ(NewsItem::shortDate(date, "en"), "6/1/21");

    NewsItem widget(item("Title", "https://news.example/"), nullptr);
    EXPECT_EQ(widget.dateField()->text(), "6/1/21");
    // Taken from the widget's own palette, so the check follows the style in use instead of a
    // fixed colour.
    const QColor link = widget.palette().color(QPalette::Link);
    for (QLabel* label : {widget.dateField(), widget.titleField()}) {
        EXPECT_EQ(label->font().family(), "Arial");
        // 75 is QFont::Bold on the weight scale of Qt 5.
        EXPECT_EQ(label->font().weight(), 75);
        EXPECT_EQ(label->font().pixelSize(), 15);
        EXPECT_EQ(label->alignment(), Qt::AlignCenter);
        // Checking the three groups makes sure that the colour stays the same when the window is
        // inactive or the label disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(label->palette().color(group, QPalette::WindowText), link);
    }
    // The date has the colour of a link but does not react to the mouse as one.
    EXPECT_EQ(widget.dateField()->textInteractionFlags() & Qt::LinksAccessibleByMouse, 0);
}

} // namespace
