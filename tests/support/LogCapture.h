#pragma once
// Captures Qt's log messages while it lives, from every thread, and puts the
// handler that was there before back when it goes. Captures nest: the
// innermost one sees the messages.
//
//   TestSupport::LogCapture log("lib.cmm");   // one category (nullptr: all)
//   ...
//   EXPECT_TRUE(log.contains("bad tag"));

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <mutex>
#include <vector>

namespace TestSupport {

struct LoggedMessage {
    QtMsgType type;
    QString category;   // empty when the message named none
    QString text;
};

class LogCapture {
public:
    // With a category, messages of other categories are not kept (messages
    // without one are).
    explicit LogCapture(const char* category = nullptr);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Hands every message on to the handler that was installed before too
    // (not when that is another capture's).
    void forwardToPrevious(bool on = true);
    // Called with every kept message, on the thread that logged it.
    void onMessage(std::function<void(const LoggedMessage&)> observer);

    std::vector<LoggedMessage> messages() const;
    std::vector<LoggedMessage> messages(QtMsgType type) const;
    // The texts, in order (of one type).
    QStringList texts() const;
    QStringList texts(QtMsgType type) const;
    QStringList criticals() const { return texts(QtCriticalMsg); }
    // Whether a message's text holds `piece`.
    bool contains(const QString& piece) const;
    // How many texts equal `text`, how many hold `piece`.
    int count(const QString& text) const;
    int countContaining(const QString& piece) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QString category_;
    bool filtered_ = false;
    bool forward_ = false;
    QtMessageHandler previous_ = nullptr;
    LogCapture* outer_ = nullptr;
    std::function<void(const LoggedMessage&)> observer_;
    mutable std::mutex mutex_;
    std::vector<LoggedMessage> messages_;
};

} // namespace TestSupport
