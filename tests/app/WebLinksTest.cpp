/*
 * Checks which addresses the help, site and product page actions open, and which ones the opener
 * refuses. An action or a direct WebLinks call puts what it opens into the list of a UrlCatcher,
 * and the tests compare the list's size and entries; a refused address leaves it as it was. Each
 * test makes its own catcher before the first call.
 */
#include "AppTestSupport.h"

#include "app/CalmoraActionSet.h"
#include "app/WebLinks.h"
#include "kernel/Locations.h"
#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QWidget>

using namespace AppTest;

namespace {

// Both places are filled in one call, so a percent sign in the host would not be taken for the
// second place.
QUrl online(const char* language)
{
    return QUrl(QString("http://%1/%2/calmora-tutorial/howwork/index.php")
                    .arg(Vorla::Product::webSiteHost(), QLatin1String(language)));
}

// Every help case in one test: they share the program's help folder.
TEST(WebLinks, HelpOpensTheLanguagesFileThenTheGeneralOneThenTheOnlinePage)
{
    startInEnglish();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    QWidget owner;
    TCalmoraActionSet set(&owner);
    UrlCatcher catcher;

    const QString folder = Locations::dirs(Dir::Help).first();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The destructor also runs when an ASSERT leaves the test early, so no help files stay behind
    // for other tests.
    struct Removal {
        QString folder;
        ~Removal() { QDir(folder).removeRecursively(); }
    } removal{folder};

    struct Case {
        const char* language;          // passed to switchLanguage
        QStringList files;             // in the help folder
        QUrl expected;
    };
    const auto local = [&](const char* name) { return QUrl::fromLocalFile(folder + "/" + name); };
    // German finds its own file. French has none here and takes index.html. With no files at all,
    // the online page in the current language opens.
    const Case cases[] = {
        {"de", {"index_de.html", "index.html"}, local("index_de.html")},
        {"fr", {"index_de.html", "index.html"}, local("index.html")},
        {"de", {}, online("de")},
        // "n" and "n d" pass the kernel's substring test against its list.
        {"n", {"index_en.html", "index_n.html"}, local("index_en.html")},
        {"n", {}, online("en")},
        {"n d", {}, online("en")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Emptied for each case: index_de.html from the first one would otherwise answer the
        // third, which expects the online page.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& f : c.files) {
            QFile file(folder + "/" + f);
            // Opening for writing creates an empty file, which is enough as nothing reads it.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        app.switchLanguage(c.language);
        // Without this, a rejected "n" would leave another language current, and the fall-back to
        // English would prove nothing.
        ASSERT_EQ(app.currentLanguage(), c.language);
        catcher.opened.clear();
        set.helpAction()->trigger();
        ASSERT_EQ(catcher.opened.size(), 1);
        EXPECT_EQ(catcher.opened[0], c.expected) << catcher.opened[0].toString().toStdString();
    }
}

TEST(WebLinks, SiteAndProductPage)
{
    startInEnglish();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    QWidget owner;
    TCalmoraActionSet set(&owner);
    UrlCatcher catcher;

    set.webSiteAction()->trigger();
    ASSERT_EQ(catcher.opened.size(), 1);
    const QString site = catcher.opened[0].toString();
    EXPECT_TRUE(site.endsWith("?utm_source=8bf")) << site.toStdString();
    EXPECT_EQ(catcher.opened[0].host(), Vorla::Product::webSiteHost());

    set.homePageAction()->trigger();
    // The list is not cleared in between, so the second address is at index 1.
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[1], QUrl(Vorla::Product::homePageUrl()));
    EXPECT_EQ(catcher.opened[1].toString(),
              "http://" + Vorla::Product::webSiteHost() + "/en/calmora/index.php?utm_source=btn");
}

TEST(WebLinks, OpenerTakesOnlyWebPages)
{
    VorlaApplication app(g_argc, g_argv, "Calmora");
    UrlCatcher catcher;
    // Besides other schemes, the list has an address without a host, an empty one, and one whose
    // missing colon leaves it without a scheme.
    const char* refused[] = {"javascript:alert(1)", "file:///etc/passwd", "ftp://example.org/x", "http://",
                             "data:text/html,hello", "", "https//example.org"};
    for (const char* address : refused)
        EXPECT_FALSE(Vorla::WebLinks::openWebAddress(QUrl(address))) << address;
    EXPECT_TRUE(catcher.opened.isEmpty());

    EXPECT_TRUE(Vorla::WebLinks::openWebAddress(QUrl("https://example.org/news?id=1")));
    // QUrl turns the scheme into lower case, so capitals make no difference.
    EXPECT_TRUE(Vorla::WebLinks::openWebAddress(QUrl("HTTP://example.org/")));
    ASSERT_EQ(catcher.opened.size(), 2);

    // Help files are plain names inside the help folders.
    EXPECT_FALSE(Vorla::WebLinks::openHelpFile("../../etc/passwd"));
    EXPECT_FALSE(Vorla::WebLinks::openHelpFile("/etc/passwd"));
    EXPECT_FALSE(Vorla::WebLinks::openHelpFile(""));
    // Still the two web pages from above: the refused help names opened nothing.
    EXPECT_EQ(catcher.opened.size(), 2);
}

} // namespace
