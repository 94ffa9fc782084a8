/*
 * Builds a message dialog whose result code is the standard button the user clicked. The
 * constructor lays out a placeholder text and an empty button box; ask() then fills in buttons,
 * title and message, fits the size again and runs the dialog modally. A click reaches
 * clickedButton through the box's clicked signal, and the code passed to done() there becomes the
 * return value of exec() and so of ask().
 */
#include "gui/WarningDlg.h"

#include "styles/Style.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

#include <algorithm>

namespace {
constexpr int kLeastWidth = 300;
} // namespace

WarningDlg::WarningDlg(QWidget* parent) : QDialog(parent, Vorla::Style::dialogWindowFlags())
{
    setupUi();
    buttonBox->setContentsMargins(6, 0, 6, 0);
    connect(buttonBox, &QDialogButtonBox::clicked, this, &WarningDlg::clickedButton);
    setMinimumWidth(kLeastWidth);
    fitToContents();
}

void WarningDlg::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("WarningDlgClass"));
    resize(200, 100);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    // The layouts add no side margins of their own; this fixed spacer and its twin after the label
    // keep 20 pixels free on either side of the text.
    horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    msgLabel = new QLabel(this);
    msgLabel->setObjectName(QStringLiteral("msgLabel"));
    msgLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    msgLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    msgLabel->setWordWrap(true);
    horizontalLayout->addWidget(msgLabel);
    horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    gridLayout->addLayout(horizontalLayout, 0, 0, 1, 1);

    line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    gridLayout->addWidget(line, 1, 0, 1, 1);

    gridLayout->addItem(new QSpacerItem(6, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0, 1, 1);

    // Starts without buttons, so whoever uses the dialog must set them before showing it.
    buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    buttonBox->setMinimumHeight(24);
    gridLayout->addWidget(buttonBox, 3, 0, 1, 1);

    gridLayout->addItem(new QSpacerItem(6, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 0, 1, 1);

    retranslateUi();
    QMetaObject::connectSlotsByName(this);
}

void WarningDlg::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("WarningDlgClass", "WarningDlg"));
    msgLabel->setText(QCoreApplication::translate("WarningDlgClass", "Question, Warning or Message"));
}

void WarningDlg::fitToContents()
{
    adjustSize();
    // A hint 220 wide is widened to 300, one 420 wide stays; the height is kept.
    resize(std::max(width(), kLeastWidth), height());
}

// The clicked signal covers accepting and rejecting buttons alike, so No arrives here with its own
// code, not as the 0 of reject(). A button that is not a standard one maps to NoButton, which is
// also 0.
void WarningDlg::clickedButton(QAbstractButton* button) { done(int(buttonBox->standardButton(button))); }

int WarningDlg::ask(QWidget* parent, const QString& text, const QString& title)
{
    WarningDlg dialog(parent);
    dialog.buttonBox->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No);
    dialog.buttonBox->setCenterButtons(true);
    dialog.setWindowTitle(title);
    dialog.msgLabel->setText(text);
    // The size follows the text that now stands in the label.
    dialog.fitToContents();
    return dialog.exec();
}
