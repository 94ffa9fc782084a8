#pragma once

#include <QString>
#include <QUrl>

// Every address the program hands to the desktop goes through here: web
// pages only over http or https, local files only as help files found in the
// help folders.
namespace Vorla::WebLinks {

// The interface language for addresses and file names: the application's
// current language when it is two lower-case letters a-z, else "en".
QString interfaceLanguage();

// An address on the maker's web server (the product page's scheme, the
// configured host) with the path and an optional query.
QUrl siteAddress(const QString& path, const QString& query = QString());

// The online help page for a language code.
QUrl onlineHelpAddress(const QString& language);

// Opens a web page in the desktop's browser. Anything but a valid http or
// https address with a host is refused with a warning; returns whether it
// was handed over.
bool openWebAddress(const QUrl& url);

// Looks for a help file (a plain file name) in the help folders and opens
// it. Returns false when there is none; a file that is found counts as
// handled even when the desktop fails to open it (that is logged).
bool openHelpFile(const QString& fileName);

} // namespace Vorla::WebLinks
