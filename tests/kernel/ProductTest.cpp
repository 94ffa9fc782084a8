/*
 * Pins the product's fixed identity, the web addresses built from it and the menu texts. The
 * address tests depend on whether a QCoreApplication exists: without one the language is "en",
 * with one it comes from the application's currentLanguage property.
 */
#include "kernel/Product.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

using namespace Vorla;

TEST(Product, FixedValues)
{
    EXPECT_EQ(Product::applicationType(), 1);
    EXPECT_EQ(Product::id(), 8);
    EXPECT_EQ(Product::name(), "Calmora");
    EXPECT_EQ(Product::fullName(), "Calmora AI");
    EXPECT_EQ(Product::version(), "13.1");
    EXPECT_EQ(Product::fullVersion(), "13.1.3293.29222 plugin");
    EXPECT_EQ(Product::companyName(), "VORLA");
    EXPECT_EQ(Product::platformName(), "mac-intel");
    EXPECT_FALSE(Product::webSiteHost().isEmpty());
}

TEST(Product, AddressesWithoutApplicationObjectUseEnglish)
{
    // Holds only while no application object lives in the process. The language test below keeps
    // its own on the stack, so it is gone again when that test returns.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(Product::homePageUrl(),
              "http://" + Product::webSiteHost() + "/en/calmora/index.php?utm_source=btn");

    const QUrl feed(Product::newsFeedUrl());
    EXPECT_EQ(feed.scheme(), "https");
    EXPECT_EQ(feed.host(), Product::webSiteHost());
    EXPECT_EQ(feed.path(), "/rss.php");
    // Fully decoded, so the system name compares as plain text even if it has spaces. The list
    // comparison also fixes the order of the parameters.
    const auto items = QUrlQuery(feed).queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 5);
    const QList<QPair<QString, QString>> expected = {
        {"lang", "en"}, {"appid", "8"}, {"platform", "mac-intel"},
        {"os", QSysInfo::prettyProductName()}, {"ver", "13.1"}};
    EXPECT_EQ(items, expected);
}

TEST(Product, AddressesFollowTheApplicationLanguage)
{
    // QCoreApplication keeps a reference to argc and uses argv, so both must outlive it.
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    app.setProperty("currentLanguage", QStringLiteral("de"));
    EXPECT_EQ(Product::homePageUrl(),
              "http://" + Product::webSiteHost() + "/de/calmora/index.php?utm_source=btn");
    EXPECT_EQ(QUrlQuery(QUrl(Product::newsFeedUrl())).queryItemValue("lang"), "de");
}

TEST(MacMenu, UntranslatedTexts)
{
    // An "&" marks the next letter as the menu mnemonic in Qt, so it is part of the expected text.
    EXPECT_EQ(MacMenu::quit(), "Quit VORLA Calmora");
    EXPECT_EQ(MacMenu::about(), "About VORLA Calmora...");
    EXPECT_EQ(MacMenu::homePage(), "VORLA Calmora home page...");
    EXPECT_EQ(MacMenu::productHelp(), "VORLA Calmora &help...");
    EXPECT_EQ(MacMenu::apply(), "Apply");
    EXPECT_EQ(MacMenu::run(), "&Run");
    EXPECT_EQ(MacMenu::help(), "&Help");
    EXPECT_EQ(MacMenu::webSite(), "VORLA web-site");
    EXPECT_EQ(MacMenu::preferences(), "Preferences...");
    EXPECT_EQ(MacMenu::cancel(), "Cancel");
}
