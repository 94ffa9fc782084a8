// The installation notice with a display: it builds its own application
// object, so the box is found through a routine run when that object starts.
#include "gui/VorlaMessageBox.h"
#include "kernel/Startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
QString g_title, g_text;
int g_buttons = -1, g_icon = -1;

void closeNotice()
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto* box = qobject_cast<VorlaMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        g_title = box->windowTitle();
        g_text = box->textArea()->text();
        g_icon = box->iconKind();
        g_buttons = box->buttons()->buttons().size();
        box->buttons()->button(QDialogButtonBox::Ok)->click();
    });
    timer->start(20);
}
} // namespace

TEST(InstallNotice, ShowsTheCriticalBoxWithOneOkButton)
{
    qAddPreRoutine(closeNotice);
    char arg0[] = "prog", arg1[] = "--Version";
    char* argv[] = {arg0, arg1, nullptr};
    showPluginInstallNotice(2, argv);
    EXPECT_EQ(g_title, "Installation");
    EXPECT_EQ(g_text, "Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.");
    EXPECT_EQ(g_icon, 3);
    EXPECT_EQ(g_buttons, 1);
}
