/*
 * Turns a downloaded RSS document into items keyed by publication time and keeps track of which
 * have been read, separately for each language. A download goes into buffer, and merge parses it,
 * reconciles it with the store and emits newsChanged. saveMarkers writes only the times of read
 * items, and loadMarkers brings them back as null pointers, which the next merge fills with
 * content. Loading clears the store, so pending markers have to be saved before the language
 * changes.
 */
#include "app/NewsContainer.h"

#include "kernel/SettingsGroup.h"
#include "kernel/VorlaApplication.h"

#include <QLocale>
#include <QXmlStreamReader>

namespace Vorla::GUI {

namespace {

QString markersGroup(const QString& language)
{
    return QStringLiteral("Components/Notifications/%1").arg(language);
}

// Empty text counts as blank too. This lets the line breaks around a CDATA section be skipped, so
// that they do not replace the real text in readers that keep the last chunk.
bool blank(const QStringRef& text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

bool readerStops(const QXmlStreamReader& xml, QXmlStreamReader::TokenType token)
{
    return token == QXmlStreamReader::Invalid || xml.hasError();
}

// Walks the current element up to its end and hands every character chunk
// inside it that is not blank (CDATA included) to `take`. False when the
// input ends or breaks first.
template <typename Take>
bool readChunks(QXmlStreamReader& xml, Take take)
{
    // The start tag has already been consumed, so the depth begins at 1. A title holding one
    // nested element goes 1, 2, 1, 0, and the walk ends exactly on the title's own end tag.
    int depth = 1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (readerStops(xml, token))
            return false;
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (--depth == 0)
                return true;
        } else if (token == QXmlStreamReader::Characters && !blank(xml.text())) {
            take(xml.text());
        }
    }
    return false;
}

// The element's text: its last non-blank chunk.
QString readText(QXmlStreamReader& xml)
{
    QString text;
    if (!readChunks(xml, [&](const QStringRef& chunk) { text = chunk.toString(); }))
        return QString();
    return text;
}

// The date of a "pubDate" element: every non-blank chunk is read, the last
// one decides.
QDateTime readDate(QXmlStreamReader& xml)
{
    // Starts out invalid, so an element without text gives an invalid date, and readFeed then
    // drops the item.
    QDateTime date;
    if (!readChunks(xml, [&](const QStringRef& chunk) { date = NewsContainer::readPubDate(chunk.toString()); }))
        return QDateTime();
    return date;
}

// One "item" element, from after its start to its end; null when the input
// ends or breaks first.
std::shared_ptr<Notification> readItem(QXmlStreamReader& xml)
{
    auto item = std::make_shared<Notification>();
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (readerStops(xml, token))
            return nullptr;
        if (token == QXmlStreamReader::EndElement && xml.qualifiedName() == QLatin1String("item"))
            return item;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The name refers to the reader's own data and holds only until the next read, so it is
        // compared before a branch reads on. Prefixed names do not match the plain ones; such
        // elements are skipped whole, which keeps a nested title from being taken for the item's.
        const QStringRef name = xml.qualifiedName();
        if (name == QLatin1String("title"))
            item->title = readText(xml);
        else if (name == QLatin1String("description"))
            item->description = readText(xml);
        else if (name == QLatin1String("link"))
            item->link = readText(xml);
        else if (name == QLatin1String("pubDate"))
            item->pubDate = readDate(xml);
        else
            xml.skipCurrentElement();
    }
    return nullptr;
}

} // namespace

// ---- reading a feed ---------------------------------------------------------------

QDateTime NewsContainer::readPubDate(const QString& text)
{
    // RFC 822 dates carry a zone after the seconds ("GMT", "+0200"); the
    // first 25 characters hold everything before it.
    const QString head = text.left(25).simplified();
    // The English locale is fixed because feed dates use English day and month names whatever the
    // interface language. "Tue, 15 Jun 2021 10:00:00" fills the 25 characters exactly; with a
    // one-digit day the extra character is the space that simplified() removes. Text that does not
    // fit gives an invalid date.
    return QLocale(QLocale::English).toDateTime(head, QStringLiteral("ddd, d MMM yyyy HH:mm:ss"));
}

NewsContainer::Items NewsContainer::readFeed(const QByteArray& document)
{
    Items items;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (readerStops(xml, token))
            break;
        if (token != QXmlStreamReader::StartElement || xml.qualifiedName() != QLatin1String("item"))
            continue;
        std::shared_ptr<Notification> item = readItem(xml);
        if (!item || !item->pubDate.isValid())
            continue;
        const quint64 time = quint64(item->pubDate.toMSecsSinceEpoch());
        // The time is the identity of an item, so of two items with the same time the later one in
        // the document replaces the earlier.
        if (time != 0)
            items[time] = std::move(item);
    }
    return items;
}

// ---- the store --------------------------------------------------------------------

NewsContainer::NewsContainer()
{
    // Without an application object the language stays empty, and saveMarkers then writes nothing.
    if (VorlaApplication* app = VorlaApplication::instance())
        loadMarkers(app->currentLanguage());
}

NewsContainer::~NewsContainer()
{
    saveMarkers();
}

void NewsContainer::merge()
{
    if (buffer.isEmpty())
        return;
    Items fresh = readFeed(buffer);

    // Seen items the feed no longer lists go; unread ones stay until seen.
    bool changed = false;
    for (auto it = news.begin(); it != news.end();) {
        if (fresh.count(it->first) == 0 && (!it->second || it->second->read)) {
            it = news.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // An unknown time is a new, unread item. A null marker gets its content and counts as read,
    // while an item already held keeps its own text and flag. With a marker for 100 and a feed of
    // 100 and 200, 100 ends up read and 200 unread. After this loop no null markers remain, since
    // those missing from the feed were erased above.
    for (auto& entry : fresh) {
        auto stored = news.find(entry.first);
        if (stored == news.end()) {
            entry.second->read = false;
            news.emplace(entry.first, entry.second);
            changed = true;
        } else if (!stored->second) {
            entry.second->read = true;
            stored->second = entry.second;
            changed = true;
        }
    }

    if (changed) {
        // If the feed gave no items, the erasing above may have emptied the store. That alone does
        // not mark it for saving, so the markers in the settings survive.
        markersDirty = !fresh.empty() || readFlagsUnsaved;
        emit newsChanged();
    } else {
        markersDirty = readFlagsUnsaved;
        if (unreadState)
            emit newsChanged();
    }
}

// Null markers are passed over, as they already stand for read items. No signal is emitted; the
// return value tells the caller whether anything changed.
bool NewsContainer::markAllRead()
{
    bool any = false;
    for (auto& entry : news) {
        if (entry.second && !entry.second->read) {
            entry.second->read = true;
            any = true;
        }
    }
    if (any) {
        markersDirty = true;
        // merge assigns markersDirty afresh, so this second flag carries the pending save across
        // it.
        readFlagsUnsaved = true;
    }
    return any;
}

void NewsContainer::switchLanguage()
{
    // Saving comes first because it uses the old language and store, both of which loadMarkers
    // replaces.
    saveMarkers();
    if (VorlaApplication* app = VorlaApplication::instance())
        loadMarkers(app->currentLanguage());
}

void NewsContainer::loadMarkers(const QString& code)
{
    // An empty code leaves the current language and its items untouched.
    if (code.isEmpty())
        return;
    language = code;
    news.clear();
    readFlagsUnsaved = false;
    VorlaApplication* app = VorlaApplication::instance();
    if (!app)
        return;
    const SettingsGroupRW group = app->settings(markersGroup(language));
    for (const QString& key : group.childKeys()) {
        bool ok = false;
        const quint64 time = group.value(key).toULongLong(&ok);
        if (ok)
            news.emplace(time, nullptr);
    }
}

void NewsContainer::saveMarkers()
{
    if (!markersDirty)
        return;
    markersDirty = false;
    readFlagsUnsaved = false;
    VorlaApplication* app = VorlaApplication::instance();
    if (language.isEmpty() || !app)
        return;
    SettingsGroupRW group = app->settings(markersGroup(language));
    group.remove(QString());
    // The keys are just running numbers from 1; loadMarkers reads the values and gives the key
    // names no meaning.
    int number = 0;
    for (const auto& entry : news)
        if (entry.second && entry.second->read)
            group.setValue(QString::number(++number), QVariant::fromValue<quint64>(entry.first));
}

} // namespace Vorla::GUI
