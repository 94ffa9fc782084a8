/*
 * Keeps the Qt log messages of a scope by installing one static handler that routes each message
 * to the innermost living capture. The captures form a chain: current() points at the innermost
 * and outer_ at the one around it, both changed under installMutex(). Each capture's own mutex_
 * guards its messages, observer and forwarding flag, since messages can arrive from other threads.
 * The query methods work on a copy taken by messages(), so they hold no lock while they search.
 */
#include "support/LogCapture.h"

#include <atomic>

namespace TestSupport {

namespace {

std::atomic<LogCapture*>& current()
{
    static std::atomic<LogCapture*> capture{nullptr};
    return capture;
}

// Installing and removing captures, against each other.
std::mutex& installMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

LogCapture::LogCapture(const char* category)
    : category_(QString::fromLatin1(category ? category : "")), filtered_(category != nullptr)
{
    std::lock_guard<std::mutex> lock(installMutex());
    outer_ = current().load();
    // Set before the handler goes in, so that the first message already finds a capture. For a
    // nested capture, previous_ becomes this same handler.
    current() = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> lock(installMutex());
    if (current().load() == this) {
        qInstallMessageHandler(previous_);
        current() = outer_;
        return;
    }
    // Ended before a capture made inside it: that one takes over what this
    // one would have put back.
    for (LogCapture* inner = current().load(); inner; inner = inner->outer_)
        if (inner->outer_ == this) {
            // With A outside B and A ending first, B.outer_ becomes A's outer_ (null if A was
            // outermost) and B.previous_ the handler from before A. B's own end then restores that
            // handler instead of leaving this one installed.
            inner->outer_ = outer_;
            inner->previous_ = previous_;
            break;
        }
}

void LogCapture::forwardToPrevious(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    forward_ = on;
}

void LogCapture::onMessage(std::function<void(const LoggedMessage&)> observer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    LogCapture* self = current().load();
    if (!self)
        return;
    if (self->filtered_ && context.category && self->category_ != QLatin1String(context.category))
        return;
    LoggedMessage message{type, QString::fromLatin1(context.category ? context.category : ""), text};
    // Copied under the lock but called after it is released: an observer may call messages() or
    // clear() on this capture, which would deadlock on the non-recursive mutex.
    std::function<void(const LoggedMessage&)> observer;
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->messages_.push_back(message);
        observer = self->observer_;
        // A capture inside another forwards nothing: the handler before it
        // is the outer capture's.
        if (self->forward_)
            previous = self->previous_ == &LogCapture::handler ? nullptr : self->previous_;
    }
    if (observer)
        observer(message);
    if (previous)
        previous(type, context, text);
}

std::vector<LoggedMessage> LogCapture::messages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::vector<LoggedMessage> LogCapture::messages(QtMsgType type) const
{
    std::vector<LoggedMessage> out;
    for (const LoggedMessage& m : messages())
        if (m.type == type)
            out.push_back(m);
    return out;
}

QStringList LogCapture::texts() const
{
    QStringList out;
    for (const LoggedMessage& m : messages())
        out << m.text;
    return out;
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList out;
    for (const LoggedMessage& m : messages(type))
        out << m.text;
    return out;
}

bool LogCapture::contains(const QString& piece) const
{
    for (const LoggedMessage& m : messages())
        if (m.text.contains(piece))
            return true;
    return false;
}

int LogCapture::count(const QString& text) const
{
    int n = 0;
    for (const LoggedMessage& m : messages())
        n += m.text == text ? 1 : 0;
    return n;
}

int LogCapture::countContaining(const QString& piece) const
{
    // Counts messages, not occurrences: the text "aa" adds one for the piece "a". Case matters.
    return texts().filter(piece).size();
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

} // namespace TestSupport
