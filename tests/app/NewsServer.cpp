/*
 * Answers HTTP requests on a loopback port from a table keyed by path, driven by socket signals. A
 * new connection gets its signals wired, incoming bytes gather on the socket until the header is
 * complete, then one answer is written and the connection closes. An endless answer stays open
 * instead and is refilled whenever the socket reports written bytes, until the client leaves or a
 * total is reached. The request list and the endless counters are shared by all connections and
 * are not reset here.
 */
#include "NewsServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace AppTest {

namespace {

constexpr qint64 kEndlessChunk = 64 * 1024;
// A client that never stops reading still ends the test.
constexpr qint64 kEndlessSafety = 64 * 1024 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

NewsServer::NewsServer()
{
    connect(&server, &QTcpServer::newConnection, this, &NewsServer::onConnection);
    // Port 0 lets the system choose a free port, which url() reads back, so an address is only
    // useful after this call.
    server.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

NewsServer::~NewsServer() = default;

QUrl NewsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
}

void NewsServer::onConnection()
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    }
}

void NewsServer::serve(QTcpSocket* socket)
{
    if (socket->property("served").toBool())
        return;
    // A request may arrive in pieces, so the bytes so far stay on the socket until the blank line
    // that ends the header.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    socket->setProperty("served", true);
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray target = line.size() > 1 ? line[1] : QByteArray("/");
    const QUrl asked = QUrl::fromEncoded("http://127.0.0.1" + target);
    requests << QUrl::fromEncoded(target);

    // The query plays no part in the lookup: "/rss.php?lang=en" finds the answer for "/rss.php".
    const auto found = answers.constFind(asked.path());
    const Answer a = found != answers.constEnd() ? *found : Answer{404, "not here", {}, false};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
    head += "Content-Type: application/rss+xml\r\nConnection: close\r\n";
    if (!a.location.isEmpty())
        head += "Location: " + a.location + "\r\n";
    if (a.endless) {
        // Without a Content-Length the body lasts until the connection closes. This first write
        // also starts the chain of bytesWritten signals.
        socket->write(head + "\r\n" + a.body);
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedEndless(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { endlessLeft = true; });
        return;
    }
    head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n";
    socket->write(head + a.body);
    socket->disconnectFromHost();
}

void NewsServer::feedEndless(QTcpSocket* socket)
{
    // Above 256 KiB waiting, no chunk is added; a later bytesWritten signal tries again.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 4 * kEndlessChunk)
        return;
    if (endlessSent >= kEndlessSafety) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(QByteArray(kEndlessChunk, ' '));
    endlessSent += kEndlessChunk;
}

QByteArray rssDocument(const QList<FeedItem>& items, const QByteArray& padding)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>News</title>\n";
    for (const FeedItem& item : items) {
        out += "<item>";
        out += "<title>" + item.title.toHtmlEscaped().toUtf8() + "</title>";
        if (!item.link.isEmpty())
            out += "<link>" + item.link.toHtmlEscaped().toUtf8() + "</link>";
        out += "<pubDate>" + item.pubDate.toUtf8() + "</pubDate>";
        // CDATA keeps HTML in the description unescaped, so the text must not contain "]]>".
        out += "<description><![CDATA[" + item.description.toUtf8() + "]]></description>";
        out += "</item>\n";
    }
    out += "</channel></rss>\n";
    return out + padding;
}

} // namespace AppTest
