#include "filter/AboutBox.h"

#include "gui/VorlaMessageBox.h"
#include "kernel/Product.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>

namespace {

bool nobodyToAnswer()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           std::getenv("CALMORA_TEST_ROOT") != nullptr;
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
