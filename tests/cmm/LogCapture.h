/*
 * Installs a process-wide Qt message handler and stores matching messages for a test to query. The
 * handler is a static function, so it finds its object through one static pointer; captures
 * therefore must not overlap. A mutex guards the list, and the queries work on a copy of it.
 */
#pragma once
// Captures the messages of one logging category while it lives.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <vector>

namespace CmmTest {

struct LoggedMessage {
  QtMsgType type;
  QString category;
  QString text;
};

class LogCapture {
public:
  explicit LogCapture(const char* category = "lib.cmm") : category_(category) {
    current() = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
  }
  ~LogCapture() {
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  std::vector<LoggedMessage> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  // Texts of the critical messages, in order.
  QStringList criticals() const {
    QStringList out;
    for (const auto& m : messages())
      if (m.type == QtCriticalMsg) out << m.text;
    return out;
  }
  bool contains(const QString& piece) const {
    for (const auto& m : messages())
      if (m.text.contains(piece)) return true;
    return false;
  }

private:
  static LogCapture*& current() {
    static LogCapture* c = nullptr;
    return c;
  }
  static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
    LogCapture* self = current();
    if (!self) return;
    // Messages of other categories are dropped, not passed on to the previous handler. One with a
    // null category is kept, under an empty name.
    if (ctx.category && self->category_ != QLatin1String(ctx.category)) return;
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->messages_.push_back({type, QString::fromLatin1(ctx.category ? ctx.category : ""), text});
  }

  QString category_;
  QtMessageHandler previous_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<LoggedMessage> messages_;
};

} // namespace CmmTest
