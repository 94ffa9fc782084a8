#include "gui/VorlaProgressWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

VorlaProgressWindow::VorlaProgressWindow(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Tool);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    setMinimumWidth(320);
}

VorlaProgressWindow::~VorlaProgressWindow() = default;

void VorlaProgressWindow::setText(const QString& text)
{
    m_text->setText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString VorlaProgressWindow::text() const
{
    return m_text->text();
}

void VorlaProgressWindow::setRange(int minimum, int maximum)
{
    m_bar->setRange(minimum, maximum);
}

void VorlaProgressWindow::setValue(int value)
{
    m_bar->setValue(value);
}

int VorlaProgressWindow::value() const
{
    return m_bar->value();
}

int VorlaProgressWindow::minimum() const
{
    return m_bar->minimum();
}

int VorlaProgressWindow::maximum() const
{
    return m_bar->maximum();
}
