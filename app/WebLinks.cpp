/*
 * Builds the web addresses the program shows and hands pages and help files to the desktop.
 * Addresses are put together from Product's values by siteAddress, on which onlineHelpAddress
 * relies, and openWebAddress checks any address again before opening it. Help files take their own
 * route through Locations, since the web check refuses local file addresses.
 */
#include "app/WebLinks.h"

#include "kernel/Locations.h"
#include "kernel/Product.h"

#include <QDesktopServices>

namespace Vorla::WebLinks {

QString interfaceLanguage()
{
    // The kernel admits any code that is a substring of its language list
    // ("n", "n d"), and a forced language is taken as it stands: such a
    // value must not shape a path or a file name.
    const QString code = Product::currentLanguage();
    // Compares against a-z directly because QChar::isLower would also accept letters outside
    // ASCII. A code such as "pt_BR" fails the length test and gives "en".
    const auto lower = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    if (code.size() == 2 && lower(code[0]) && lower(code[1]))
        return code;
    return QStringLiteral("en");
}

QUrl siteAddress(const QString& path, const QString& query)
{
    QUrl url;
    const QString scheme = QUrl(Product::homePageUrl()).scheme();
    url.setScheme(scheme.isEmpty() ? QStringLiteral("https") : scheme);
    url.setHost(Product::webSiteHost());
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QUrl onlineHelpAddress(const QString& language)
{
    // A name such as "My Tool" becomes "my-tool" in the path. The language is inserted unchecked,
    // so callers should pass a code like the one interfaceLanguage returns.
    const QString product = Product::name().toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    return siteAddress(QStringLiteral("/%1/%2-tutorial/howwork/index.php").arg(language, product));
}

bool openWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qWarning("Refused to open the address '%s': only http and https pages are opened",
                 qPrintable(url.toString()));
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        qWarning("The desktop could not open '%s'", qPrintable(url.toString()));
        return false;
    }
    return true;
}

bool openHelpFile(const QString& fileName)
{
    // Refusing slashes and a leading dot keeps the lookup to names directly inside a help folder
    // and rules out "..".
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.')))
        return false;
    const QString path = Locations::find(Dir::Help, fileName);
    if (path.isEmpty())
        return false;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        qWarning("The desktop could not open the help file '%s'", qPrintable(path));
    return true;
}

} // namespace Vorla::WebLinks
