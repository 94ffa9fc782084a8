#pragma once
// An application object for the style tests, and a capture of log messages.

#include <QApplication>
#include <QString>
#include <QStringList>

namespace StyleTest {

// The process's application object, made on first use.
inline QApplication* app()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "styles_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Collects the text of every message while it lives.
class MessageCapture {
public:
    MessageCapture() { current() = this; m_previous = qInstallMessageHandler(&handler); }
    ~MessageCapture() { qInstallMessageHandler(m_previous); current() = nullptr; }
    const QStringList& messages() const { return m_messages; }
    bool contains(const QString& text) const
    {
        for (const QString& m : m_messages)
            if (m.contains(text))
                return true;
        return false;
    }

private:
    static MessageCapture*& current() { static MessageCapture* c = nullptr; return c; }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (current())
            current()->m_messages.append(text);
    }
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace StyleTest
