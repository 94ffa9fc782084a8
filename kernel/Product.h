#pragma once

#include <QString>

// Which product this is: names, versions, maker, number and platform, and the
// two web addresses built from them.
namespace Vorla::Product {

int applicationType();        // 1: the program runs as the plug-in's child
int id();
QString name();
QString fullName();
QString version();
QString fullVersion();
QString companyName();
QString platformName();

// The maker's web site host (a build setting).
QString webSiteHost();
// The maker's support e-mail address (a build setting).
QString supportEmail();

// The product page in the current interface language.
QString homePageUrl();
// The news-feed request address: "https://" + webSiteHost() + "/rss.php"
// with newsFeedQuery().
QString newsFeedUrl();
// The feed request's query, fully encoded: "lang" (the interface language),
// "appid", "platform", "os" (the system's pretty name) and "ver".
QString newsFeedQuery();

// The application object's current interface language, "en" without one.
QString currentLanguage();

} // namespace Vorla::Product

// Translated texts of the application menu (context "MacMenu"); ask again
// after the language changed.
namespace Vorla::MacMenu {

QString apply();
QString run();
QString help();
QString productHelp();
QString webSite();
QString about();
QString preferences();
QString cancel();
QString quit();
QString homePage();

} // namespace Vorla::MacMenu
