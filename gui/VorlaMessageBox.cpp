#include "gui/VorlaMessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

VorlaMessageBox::VorlaMessageBox(int icon, const QString& title, const QString& text, int buttons, QWidget* parent)
    : QDialog(parent), kind(icon)
{
    setWindowTitle(title);
    setModal(true);

    iconLabel = new QLabel(this);
    QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
    switch (icon) {
    case 1: pixmap = QStyle::SP_MessageBoxInformation; break;
    case 2: pixmap = QStyle::SP_MessageBoxWarning; break;
    case 3: pixmap = QStyle::SP_MessageBoxCritical; break;
    case 4: pixmap = QStyle::SP_MessageBoxQuestion; break;
    default: break;
    }
    if (pixmap != QStyle::SP_CustomBase) {
        QStyle* s = style();
        const int size = s->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(s->standardIcon(pixmap, nullptr, this).pixmap(size, size));
    } else {
        iconLabel->hide();
    }

    textLabel = new QLabel(text, this);
    textLabel->setWordWrap(true);
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::StandardButtons(buttons), Qt::Horizontal, this);
    buttonBox->setCenterButtons(true);
    connect(buttonBox, &QDialogButtonBox::clicked, this, &VorlaMessageBox::onClicked);

    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel, 0, Qt::AlignTop);
    top->addWidget(textLabel, 1);
    buttonRow = new QHBoxLayout;
    buttonRow->addWidget(buttonBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttonRow);
}

VorlaMessageBox::~VorlaMessageBox() = default;

void VorlaMessageBox::onClicked(QAbstractButton* button)
{
    clickedButton = button;
    const QDialogButtonBox::StandardButton standard = buttonBox->standardButton(button);
    clickedStandardButton = standard == QDialogButtonBox::NoButton ? -1 : int(standard);
    done(clickedStandardButton);
}

int VorlaMessageBox::critical(QWidget* parent, const QString& title, const QString& text, int buttons)
{
    VorlaMessageBox box(3, title, text, buttons, parent);
    return box.exec();
}
