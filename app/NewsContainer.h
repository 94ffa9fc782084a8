#pragma once
// The store of the maker's news: the items of the last downloads keyed by
// publication time, with the read markers of the interface language. Shared
// by the feed object, which fills it, and the news panel, which shows it and
// sets read flags. GUI thread only.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace Vorla::GUI {

// One news item.
struct Notification {
    QDateTime pubDate; // local time
    QString title;
    QString description; // rich text
    QString link;        // address of the full article; may be empty
    bool read = false;
};

class NewsContainer : public QObject {
    Q_OBJECT
public:
    enum eState { eNoUnreadNews = 0, eUnreadNews = 1 };
    Q_ENUM(eState)

    // Publication time in milliseconds since the epoch to the item; a null
    // pointer is a read marker (an item seen in an earlier run that no
    // download has delivered since).
    using Items = std::map<quint64, std::shared_ptr<Notification>>;

    // The body of one download may be at most this long.
    static constexpr qint64 kMaxBodySize = 2 * 1024 * 1024;

    // Loads the read markers of the application's interface language.
    NewsContainer();
    // Saves the markers when they changed.
    ~NewsContainer() override;

    // Reads the buffer into the store.
    void merge();
    // Saves the markers of the current language and loads those of the
    // application's current one.
    void switchLanguage();
    void loadMarkers(const QString& language);
    void saveMarkers();
    // Sets the read flag of every stored item; true when any was unread.
    // Such flags are saved even when a later download changes nothing.
    bool markAllRead();

    // The items of an RSS document by publication time; a malformed document
    // gives the items before the fault.
    static Items readFeed(const QByteArray& document);
    // "Tue, 1 Jun 2021 10:00:00 GMT" as local time; the zone is ignored.
    static QDateTime readPubDate(const QString& text);

    Items news;
    QByteArray buffer;
    QString language;
    bool markersDirty = false;
    bool unreadState = false;

signals:
    void newsChanged();

private:
    // Read flags set by the panel and not yet saved.
    bool readFlagsUnsaved = false;
};

} // namespace Vorla::GUI
