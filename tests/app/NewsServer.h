#pragma once
// A small HTTP server on 127.0.0.1 for the news-feed tests: it counts the
// requests and gives fixed answers by path (feeds, redirects, errors,
// oversized and endless bodies). It runs in the test's own event loop.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace AppTest {

class NewsServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location; // a Location header when not empty
        bool endless = false; // a 200 body sent until the client goes
    };

    NewsServer();
    ~NewsServer() override;

    // Made after the application object, whose event loop serves it.
    bool isListening() const { return server.isListening(); }
    // "http://127.0.0.1:<port>" + path.
    QUrl url(const QString& path) const;
    void answer(const QString& path, const Answer& a) { answers[path] = a; }
    void feed(const QString& path, const QByteArray& document) { answers[path] = Answer{200, document, {}, false}; }

    // Requests seen, as path and query ("/rss.php?lang=en&...").
    QList<QUrl> requests;
    // Bytes sent of endless answers, and whether the client left one.
    qint64 endlessSent = 0;
    bool endlessLeft = false;

private slots:
    void onConnection();

private:
    void serve(QTcpSocket* socket);
    void feedEndless(QTcpSocket* socket);

    QTcpServer server;
    QMap<QString, Answer> answers;
};

// An RSS document with the items (title, link, pubDate text, description).
struct FeedItem {
    QString title;
    QString link;
    QString pubDate;
    QString description;
};
QByteArray rssDocument(const QList<FeedItem>& items, const QByteArray& padding = QByteArray());

} // namespace AppTest
