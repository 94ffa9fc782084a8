#pragma once

#include <QPushButton>

// The flat, checkable tab buttons of the image window's before/after bar.
// The program's styles draw them (CE_CustomBase + 4 with a
// StyledPushTabOption); under any other style they paint as push buttons.
class VorlaStyledPushBTab : public QPushButton {
    Q_OBJECT
public:
    explicit VorlaStyledPushBTab(QWidget* parent = nullptr);

    bool marker() const { return m_marker; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_marker = false;
};
