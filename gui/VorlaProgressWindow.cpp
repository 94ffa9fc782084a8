/*
 * Builds a modal progress dialog and keeps its bar in step with a range, a value and, when one is
 * set, a polled counter. The window holds its own copy of the range and of the last value because
 * start() overwrites the bar's range to make it busy; stop() puts both back from those copies.
 * Callers either push values with setValue or set a source and call updateProgress repeatedly, and
 * both paths meet in lastValue.
 */
#include "gui/VorlaProgressWindow.h"

#include "styles/StyleIcons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

VorlaProgressWindow::VorlaProgressWindow(const QString& text, const QString& title, int min, int max,
                                         QWidget* parent)
    : QDialog(parent)
{
    // A tool window (Qt::Tool, 0xb): it stays above its owner without a
    // task-bar entry.
    setWindowFlags(Qt::Tool);
    // Creates the labels and the bar that the lines below fill, so it has to come first.
    setupUi();
    setWindowTitle(title);
    statusText->setText(text);
    appIcon->setText(QString());
    appIcon->setPixmap(Vorla::Style::appIconPixmap(32, true));
    setRange(min, max);
    // Set on the bar itself, not through setValue, so lastValue stays -1 and the first
    // updateProgress counts even a source of 0 as a change.
    m_progressBar->setValue(0);
    adjustSize();
}

VorlaProgressWindow::VorlaProgressWindow(QWidget* parent)
    : VorlaProgressWindow(QString(), QString(), 0, 100, parent)
{
}

VorlaProgressWindow::~VorlaProgressWindow() = default;

void VorlaProgressWindow::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VorlaProgressWindowClass"));
    resize(350, 56);
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    setMinimumSize(350, 56);
    // Least and greatest height are both 56, so the user can only change the width, from 350
    // upwards.
    setMaximumSize(QWIDGETSIZE_MAX, 56);
    setWindowTitle(QStringLiteral("VORLA Plugin"));
    setModal(true);

    hboxLayout = new QHBoxLayout(this);
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(12);
    hboxLayout->setContentsMargins(7, 7, 7, 7);

    appIcon = new QLabel(this);
    appIcon->setObjectName(QStringLiteral("appIcon"));
    appIcon->setFixedSize(32, 32);
    hboxLayout->addWidget(appIcon);

    vboxLayout = new QVBoxLayout();
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(0);
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    statusText = new QLabel(this);
    statusText->setObjectName(QStringLiteral("statusText"));
    statusText->setText(QStringLiteral("TextLabel"));
    statusText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    vboxLayout->addWidget(statusText);
    vboxLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setOrientation(Qt::Horizontal);
    m_progressBar->setTextVisible(false);
    vboxLayout->addWidget(m_progressBar);
    hboxLayout->addLayout(vboxLayout);
}

QString VorlaProgressWindow::text() const
{
    return statusText->text();
}

int VorlaProgressWindow::value() const
{
    return m_progressBar->value();
}

int VorlaProgressWindow::minimum() const
{
    return m_progressBar->minimum();
}

int VorlaProgressWindow::maximum() const
{
    return m_progressBar->maximum();
}

void VorlaProgressWindow::start()
{
    // Leaves m_minimum and m_maximum alone, since stop() needs them; minimum() and maximum()
    // report the bar's 0 meanwhile.
    m_progressBar->setRange(0, 0);
}

void VorlaProgressWindow::stop()
{
    m_progressBar->setRange(m_minimum, m_maximum);
    // The busy range dropped the bar's value: show the last one again.
    if (lastValue >= m_minimum && lastValue <= m_maximum)
        m_progressBar->setValue(lastValue);
}

void VorlaProgressWindow::setMinimum(int n)
{
    m_minimum = n;
    // With 0-100 set, setMinimum(150) gives 150-150, as the bar itself does, so the copy stays
    // equal.
    m_maximum = std::max(m_maximum, n);
    m_progressBar->setMinimum(n);
}

void VorlaProgressWindow::setMaximum(int n)
{
    m_maximum = n;
    m_minimum = std::min(m_minimum, n);
    m_progressBar->setMaximum(n);
}

void VorlaProgressWindow::setValue(int n)
{
    m_progressBar->setValue(n);
    // Kept even when n lies outside the range and the bar ignores it, which is why stop() checks
    // the range first.
    lastValue = n;
}

void VorlaProgressWindow::setText(const QString& text)
{
    statusText->setText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void VorlaProgressWindow::SetStatus(const QString& text)
{
    setText(text);
}

void VorlaProgressWindow::setRange(int s, int e)
{
    m_minimum = s;
    m_maximum = e;
    m_progressBar->setRange(s, e);
}

void VorlaProgressWindow::updateProgress()
{
    if (!progressSource)
        return;
    // Clamped before the cast: a source of 3000000000 becomes 2147483647 instead of a negative
    // int.
    const int v = int(std::min<unsigned int>(*progressSource, unsigned(INT_MAX)));
    if (v == lastValue)
        return;
    m_progressBar->setValue(v);
    lastValue = v;
}
