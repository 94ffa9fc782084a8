/*
 * Shows the fraction held by a progress record as a bar with a button, by polling the record from
 * a timer that runs only while the widget is shown. Showing the widget starts the timer, hiding it
 * stops it, and each tick switches between the normal and the busy form when needed and then sets
 * the value. The button mode selects which of the two buttons is visible; their clicks leave as
 * the Canceled and Commited signals.
 */
#include "dataview/EvalProgressBar.h"

#include "datastorage/ProgressData.h"
#include "gpu/Geometry.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace Document {

EvalProgressBar::EvalProgressBar(DataStorage::ProgressData* record, QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EvalProgressBar"));
    resize(395, 46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_layout->addWidget(m_bar);
    m_commit = new QPushButton(QStringLiteral("Commit"), this);
    m_commit->setObjectName(QStringLiteral("buttonCommit"));
    m_layout->addWidget(m_commit);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("buttonCancel"));
    m_layout->addWidget(m_cancel);

    m_commit->hide();
    retranslateUi();
    hide();
    setCursor(Qt::ArrowCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_bar->setValue(0);

    // The normal range is kept here because the busy form overwrites the bar's own range with
    // 0..0.
    m_rangeMin = m_bar->minimum();
    m_rangeMax = m_bar->maximum();
    // Attached only after the range has been saved, since setProgressData applies that range to
    // the bar.
    if (record)
        setProgressData(record);
    connect(m_cancel, &QPushButton::clicked, this, &EvalProgressBar::Canceled);
    connect(m_commit, &QPushButton::clicked, this, &EvalProgressBar::Commited);
}

EvalProgressBar::~EvalProgressBar() = default;

void EvalProgressBar::setProgressData(DataStorage::ProgressData* record)
{
    if (record == m_record)
        return;
    m_record = record;
    m_busyShown = false;
    m_bar->setRange(m_rangeMin, m_rangeMax);
    m_bar->setValue(0);
}

void EvalProgressBar::setButtonMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_cancel->setVisible(mode == CancelButton);
    m_commit->setVisible(mode == StopButton);
    retranslateUi();
}

void EvalProgressBar::retranslateUi()
{
    if (m_mode == StopButton)
        m_cancel->setText(QCoreApplication::translate("EvalProgressBar", "Stop", "progress bar button"));
    else if (m_mode == CancelButton)
        m_cancel->setText(QCoreApplication::translate("EvalProgressBar", "Cancel", "progress bar button"));
    else
        m_cancel->setText(QStringLiteral("???"));
    m_commit->setText(QCoreApplication::translate("EvalProgressBar", "Stop", "progress bar button"));
}

void EvalProgressBar::buttonClick()
{
    if (m_mode == CancelButton)
        emit Canceled();
    else if (m_mode == StopButton)
        emit Commited();
}

int EvalProgressBar::displayValue(double fraction) const
{
    // A record not yet written, or written past its end, shows as the
    // nearest end of the bar.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // Over 0..1000 a fraction of 0.0625 is 62.5 and shows as 63.
    return GPU::roundHalfAway(double(m_rangeMax - m_rangeMin) * f) + m_rangeMin;
}

void EvalProgressBar::showValue()
{
    m_bar->setValue(displayValue(m_record->currentFraction()));
}

void EvalProgressBar::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_timerId == -1 && m_record) {
        // Sets the value at once, so the bar does not show an old one until the first tick.
        showValue();
        m_timerId = startTimer(kPollInterval, Qt::CoarseTimer);
    }
}

void EvalProgressBar::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

void EvalProgressBar::timerEvent(QTimerEvent* e)
{
    // Ticks of other timers go to the base class.
    if (e->timerId() != m_timerId || m_timerId == -1) {
        QWidget::timerEvent(e);
        return;
    }
    // The record can be detached while the timer runs; the ticks then do nothing until another one
    // is attached.
    if (!m_record)
        return;
    const bool busy = m_record->indeterminate.load(std::memory_order_relaxed) != 0;
    // The range is touched only when the form changes. A QProgressBar with the range 0..0 draws
    // its busy animation.
    if (busy != m_busyShown) {
        m_busyShown = busy;
        if (busy)
            m_bar->setRange(0, 0);
        else
            m_bar->setRange(m_rangeMin, m_rangeMax);
    }
    showValue();
}

} // namespace Document
} // namespace Vorla
