// The news button and pop-up of the filter window on an X server: where the
// pop-up opens, a press while it is closing, and a screenshot of the open
// panel with three items from a local server.

#include "FilterWindowFixture.h"
#include "NewsServer.h"

#include "app/NewsButton.h"
#include "app/NewsItem.h"
#include "app/NewsWidgetsContainer.h"
#include "app/Notifications.h"
#include "gpu/GpuTestSupport.h"
#include "gui/PopupDialog.h"

#include <QLabel>
#include <QNetworkProxy>
#include <QScreen>
#include <QVBoxLayout>

using namespace Vorla;
using AppTest::FeedItem;
using AppTest::rssDocument;

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new Application);

// Gives each test its own server with a three-item feed. The items cover different cases: HTML in
// a description, a time zone offset, and an item without a link.
class NewsWindow : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        ASSERT_TRUE(server.isListening());
        server.feed("/rss.php",
                    rssDocument({
                        {"Calmora 13.1 is out", "https://news.example/13-1", "Tue, 1 Jun 2021 10:00:00 GMT",
                         "Faster previews and a <b>new</b> preset for night shots. <a href=\"https://news.example/"
                         "13-1\">Read more</a>"},
                        {"Webinar: cleaning up high-ISO photos", "https://news.example/webinar",
                         "Tue, 15 Jun 2021 10:00:00 +0200", "Join us live on Thursday."},
                        {"Summer sale", "", "Thu, 1 Jul 2021 09:30:00 GMT",
                         "All our filters at half price until the end of July."},
                    }));
    }

    // The window with its feed filled from the local server.
    PluginUI& windowWithNews()
    {
        PluginUI& w = makeWindow();
        showWindow();
        w.notifications()->setFeedBase(server.url("/rss.php"));
        // Called directly, so the test need not wait for a timer to fire. The feed base has to be
        // set first, or the request would not go to the local server.
        w.notifications()->onTimer();
        // The wait runs the event loop, which serves the request as well as receiving the answer.
        // These checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.notifications()->store()->news.size() == 3u; }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.newsButton()->isPulsing(); }, 5000));
        return w;
    }

    AppTest::NewsServer server;
};

TEST_F(NewsWindow, TheButtonEndsTheTopBarAndThePanelSitsInAPopUp)
{
    PluginUI& w = makeWindow();
    GUI::NewsButton* button = w.newsButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w.rightButtonsLayout->indexOf(button), w.rightButtonsLayout->count() - 1);
    EXPECT_EQ(button->toolTip(), "Notifications");
    GUI::PopupDialog* popup = w.newsPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->parentWidget(), &w);
    EXPECT_EQ(popup->layout()->contentsMargins(), QMargins(1, 1, 5, 5));
    // The panel asked for with a null argument must be the very one already placed in the pop-up,
    // not a second one.
    EXPECT_EQ(popup->layout()->itemAt(0)->widget(), w.notifications()->newsPanel(nullptr));
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(NewsWindow, ThePanelOpensUnderTheTopBarAtTheRightEdge)
{
    PluginUI& w = windowWithNews();
    GUI::PopupDialog* popup = w.newsPopup();
    QTest::mouseClick(w.newsButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QTest::qWait(100);

    const QRect contents = w.contentsRect();
    const int width = std::min(contents.width(), 300);
    // QRect::right() is the last column inside the rectangle, hence the + 1. With contents from 0
    // to 999 and a width of 300, the left edge is 999 + 1 - 300 = 700. The bottom edge below gets
    // its + 1 for the same reason.
    const QPoint topLeft = w.mapToGlobal(QPoint(contents.right() + 1 - width, 0));
    const int top = w.serviceTopPanel->mapToGlobal(QPoint(0, w.serviceTopPanel->height())).y();
    EXPECT_EQ(popup->geometry(), QRect(QPoint(topLeft.x(), top), QSize(width, w.mapToGlobal(contents.bottomLeft()).y() + 1 - top)));

    // Opened, everything is read and the button is quiet.
    EXPECT_FALSE(w.newsButton()->isPulsing());
    auto* panel = w.notifications()->newsPanel(nullptr);
    ASSERT_EQ(panel->listItems()->count(), 3);
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        auto* item = qobject_cast<GUI::NewsItem*>(panel->listItems()->itemAt(i)->widget());
        ASSERT_NE(item, nullptr);
        shown << item->dateField()->text();
        // Both sides are compared as booleans: a title is a link exactly when its item has one.
        // "Summer sale" has an empty link and must show plain text.
        EXPECT_EQ(item->titleField()->text().startsWith("<a href="), !item->item()->link.isEmpty());
    }
    // The feed lists the items oldest first, so this order shows that the panel puts the newest on
    // top.
    EXPECT_EQ(shown, QStringList({"7/1/21", "6/15/21", "6/1/21"}));

    // The whole screen is grabbed and then cropped to the window, so the pop-up lying over it is
    // in the picture. The grab of the pop-up below renders that widget alone.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(w.frameGeometry());
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, QStringLiteral("app_news_panel_window")).isEmpty());
    EXPECT_FALSE(GpuTest::writeScreenshot(popup->grab().toImage(), QStringLiteral("app_news_panel")).isEmpty());
}

TEST_F(NewsWindow, APressWhileThePanelClosesDoesNotReopenIt)
{
    PluginUI& w = windowWithNews();
    GUI::PopupDialog* popup = w.newsPopup();
    QTest::mouseClick(w.newsButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // The pop-up must be active first, since losing activation is what starts its close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == popup; }, 5000));

    // The press on the button activates the window first: the pop-up starts
    // its deferred close, and the press leaves it to it.
    QApplication::setActiveWindow(&w);
    EXPECT_FALSE(popup->isCloseIdle());
    QTest::mousePress(w.newsButton(), Qt::LeftButton);
    QTest::mouseRelease(w.newsButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 5000));
    // A reopening could still be queued when the pop-up hides. These rounds of events let it
    // happen before the check.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(popup->isCloseIdle());

    // The next press opens it again.
    QTest::mouseClick(w.newsButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
}

} // namespace
