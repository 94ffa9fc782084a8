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
    auto* box = qobject_cast<VorlaMessageBox*>(modal);
    if (box) {
        s.text = box->textArea()->text();
        s.iconKind = box->iconKind();
        for (QAbstractButton* b : box->buttons()->buttons())
            s.buttons << b->text();
    }
    seen << s;
    if (box && !box->buttons()->buttons().isEmpty())
        box->buttons()->buttons().first()->click();
    else
        modal->close();
}

} // namespace AppTest
