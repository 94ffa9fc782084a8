/*
 * Keeps a test from reaching the desktop and from blocking on a dialog. URL handlers stay
 * registered for the lifetime of one object, which collects the addresses in call order. A
 * repeating timer keeps firing inside the nested event loop of a modal dialog, so a tick can
 * inspect the active dialog, note what it shows and press a button while the code that opened it
 * still waits. The application helper sets the locale variables before construction, the order its
 * English start relies on.
 */
#include "AppTestSupport.h"

#include <QDesktopServices>

namespace AppTest {

UrlCatcher::UrlCatcher()
{
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void UrlCatcher::open(const QUrl& url)
{
    opened << url;
}

} // namespace AppTest

#include "gui/VorlaMessageBox.h"
#include "kernel/VorlaApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace AppTest {

std::unique_ptr<VorlaApplication> englishApplication()
{
    startInEnglish();
    return std::make_unique<VorlaApplication>(g_argc, g_argv, "Calmora");
}

ModalAnswerer::ModalAnswerer()
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    Seen s;
    s.title = modal->windowTitle();
    QList<QAbstractButton*> buttons;
    if (auto* box = qobject_cast<VorlaMessageBox*>(modal)) {
        s.text = box->textArea()->text();
        s.iconKind = box->iconKind();
        buttons = box->buttons()->buttons();
    } else {
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                s.text += label->text();
        if (auto* row = modal->findChild<QDialogButtonBox*>())
            buttons = row->buttons();
        else
            for (QPushButton* b : modal->findChildren<QPushButton*>())
                buttons << b;
    }
    for (QAbstractButton* b : buttons)
        s.buttons << b->text();
    seen << s;
    QAbstractButton* press = buttons.isEmpty() ? nullptr : buttons.first();
    // An entry is used up by one dialog even when no button matches it, and the first button is
    // then still pressed. With "Save|OK" and both buttons present, the later one in the button
    // list wins.
    if (!answers.isEmpty()) {
        const QStringList wanted = answers.takeFirst().split(QLatin1Char('|'));
        for (QAbstractButton* b : buttons)
            if (wanted.contains(QString(b->text()).remove(QLatin1Char('&'))))
                press = b;
    }
    if (press)
        press->click();
    else
        modal->close();
}

} // namespace AppTest
