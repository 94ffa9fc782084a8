/*
 * Holds the product's identity as constants and builds the web addresses and menu texts from them.
 * The addresses combine the host, the names or numbers and the current language, which is looked
 * up again on each call. The menu functions likewise translate on each call, so a text already
 * handed out keeps its old language.
 */
#include "kernel/Product.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#ifndef CALMORA_WEB_SITE
// A build may define its own value, which must be a string literal because webSiteHost passes it
// to QStringLiteral.
#define CALMORA_WEB_SITE "www.vorla.example"
#endif
#ifndef CALMORA_SUPPORT_EMAIL
#define CALMORA_SUPPORT_EMAIL "support@vorla.example"
#endif

namespace Vorla::Product {

int applicationType() { return 1; }
int id() { return 8; }
// The log rules file depends on this too: without spaces and in lower case it names the product's
// section, "[calmora]".
QString name() { return QStringLiteral("Calmora"); }
QString fullName() { return QStringLiteral("Calmora AI"); }
QString version() { return QStringLiteral("13.1"); }
// The log header leaves out the application's own version when this text starts with it, as it
// does with "13.1".
QString fullVersion() { return QStringLiteral("13.1.3293.29222") + QStringLiteral(" plugin"); }
QString companyName() { return QStringLiteral("VORLA"); }
// Kept as the news server knows it; it is its only reader.
QString platformName() { return QStringLiteral("mac-intel"); }

QString webSiteHost() { return QStringLiteral(CALMORA_WEB_SITE); }
QString supportEmail() { return QStringLiteral(CALMORA_SUPPORT_EMAIL); }

QString currentLanguage()
{
    // The application object publishes its language as a property, so this
    // works with or without one and needs no link to it.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const QVariant lang = app->property("currentLanguage");
        if (lang.isValid() && !lang.toString().isEmpty())
            return lang.toString();
    }
    return QStringLiteral("en");
}

QString homePageUrl()
{
    // "Calmora AI" becomes "calmora-ai" and, without its ending, "calmora". The path is then
    // "/en/calmora/index.php", and with the language "de" it turns into "/de/calmora/index.php".
    QString page = fullName().toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    if (page.endsWith(QLatin1String("-ai")))
        page.chop(3);
    QString url = (QStringLiteral("http://") + webSiteHost() + QStringLiteral("/en/%1/index.php")).arg(page);
    url.replace(QLatin1String("/en/"), QLatin1Char('/') + currentLanguage() + QLatin1Char('/'));
    if (!url.contains(QLatin1Char('?')))
        url += QStringLiteral("?utm_source=btn");
    return url;
}

QString newsFeedQuery()
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("lang"), currentLanguage());
    query.addQueryItem(QStringLiteral("appid"), QString::number(id()));
    query.addQueryItem(QStringLiteral("platform"), platformName());
    query.addQueryItem(QStringLiteral("os"), QSysInfo::prettyProductName());
    query.addQueryItem(QStringLiteral("ver"), version());
    // The empty QUrl serves only to encode the query, so that a space in the system's name becomes
    // "%20".
    QUrl url;
    url.setQuery(query);
    return url.query(QUrl::FullyEncoded);
}

QString newsFeedUrl()
{
    QUrl url(QStringLiteral("https://") + webSiteHost() + QStringLiteral("/rss.php"));
    // The query arrives already percent-encoded, so strict mode takes it without trying to repair
    // it.
    url.setQuery(newsFeedQuery(), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace Vorla::Product

namespace Vorla::MacMenu {

namespace {
// The name is joined outside the translated texts, so translations need no entry per product.
QString vorlaName() { return QStringLiteral("VORLA ") + Product::name(); }
} // namespace

QString apply() { return QCoreApplication::translate("MacMenu", "Apply"); }
QString run() { return QCoreApplication::translate("MacMenu", "&Run"); }
QString help() { return QCoreApplication::translate("MacMenu", "&Help"); }
QString productHelp() { return vorlaName() + QLatin1Char(' ') + QCoreApplication::translate("MacMenu", "&help..."); }
QString webSite() { return QCoreApplication::translate("MacMenu", "VORLA web-site"); }
QString about() { return QCoreApplication::translate("MacMenu", "About VORLA") + QLatin1Char(' ') + Product::name() + QStringLiteral("..."); }
QString preferences() { return QCoreApplication::translate("MacMenu", "Preferences..."); }
QString cancel() { return QCoreApplication::translate("MacMenu", "Cancel"); }
QString quit() { return QCoreApplication::translate("MacMenu", "Quit") + QStringLiteral(" VORLA ") + Product::name(); }
// The placeholder lets a translation put the name where its grammar wants it; in English this
// gives "VORLA Calmora home page...".
QString homePage() { return QCoreApplication::translate("MacMenu", "%1 home page...").arg(vorlaName()); }

} // namespace Vorla::MacMenu
