#pragma once
// The thin progress strip the image window shows over its picture while a
// computation runs: a bar of 0..1000 and, by mode, a Cancel or a Stop
// button. It polls the run's progress record every 50 ms while it is shown,
// so the computing thread never touches the widget; it only reads the
// record (the record's own display fields belong to the job). GUI thread.

#include <QWidget>

#include <cstdint>

class QHBoxLayout;
class QProgressBar;
class QPushButton;

namespace Vorla {
namespace DataStorage {
class ProgressData;
}

namespace Document {

class EvalProgressBar : public QWidget {
    Q_OBJECT
public:
    // The button modes: none, Cancel, Stop.
    enum ButtonMode : int32_t { NoButton = 0, CancelButton = 1, StopButton = 2 };

    explicit EvalProgressBar(DataStorage::ProgressData* record = nullptr, QWidget* parent = nullptr);
    ~EvalProgressBar() override;

    // Attaches a record (null: none). The same record again changes nothing;
    // another one restarts the bar at 0 in its normal form.
    void setProgressData(DataStorage::ProgressData* record);
    DataStorage::ProgressData* progressData() const { return m_record; }
    // 1 shows Cancel, 2 Stop, any other value no button.
    void setButtonMode(int mode);
    int buttonMode() const { return m_mode; }

    // The bar's value for a fraction done: round(size x fraction) + start
    // over the bar's own range, halves away from zero.
    int displayValue(double fraction) const;

    // Read by tests: the running poll timer (-1 when none) and the form.
    int timerId() const { return m_timerId; }
    bool busyShown() const { return m_busyShown; }
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* commitButton() const { return m_commit; }
    QPushButton* cancelButton() const { return m_cancel; }

    static constexpr int kPollInterval = 50;

public slots:
    void retranslateUi();
    void buttonClick();

signals:
    void Canceled();
    void Commited();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    void showValue();

    int m_timerId = -1;
    DataStorage::ProgressData* m_record = nullptr;
    bool m_busyShown = false;
    int32_t m_rangeMin = 0;
    int32_t m_rangeMax = 0;
    QHBoxLayout* m_layout = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_commit = nullptr;
    QPushButton* m_cancel = nullptr;
    int32_t m_mode = CancelButton;
};

} // namespace Document
} // namespace Vorla
