#include "filter/AboutBox.h"

#include "gui/VorlaMessageBox.h"
#include "kernel/Product.h"
#include "kernel/TestHooks.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

// Nobody can press a button off screen; a test that vouches for itself
// (kernel/TestHooks.h) does not wait for one either.
bool nobodyToAnswer()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           Vorla::testHooksEnabled();
}

} // namespace

void showAboutBox(QWidget* parent)
{
    using namespace Vorla;
    const QString text = QStringLiteral("%1 %2\nVersion %3")
                             .arg(Product::companyName(), Product::fullName(), Product::version());
    VorlaMessageBox box(1, Product::fullName(), text, QMessageBox::Ok, parent);
    if (nobodyToAnswer())
        QTimer::singleShot(0, &box, &QDialog::accept);
    box.exec();
}
