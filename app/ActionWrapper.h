#pragma once

#include <QAction>

// An action that can remember its visibility and enabled state and give
// them back later: the window disables its commands while it works and
// restores exactly what was there before, including commands that were
// already disabled.
class TActionWrapper : public QAction {
    Q_OBJECT
public:
    // Remembered states: 1 hidden / disabled, 0 visible / enabled,
    // 2 nothing remembered.
    static constexpr int NothingSaved = 2;

    explicit TActionWrapper(QObject* parent = nullptr);

    void remember();
    // Re-applies what was remembered and forgets it.
    void restore();
    // Sets the enabled state for good: a remembered one is dropped first.
    void forceEnabled(bool enabled);

    int savedHidden() const { return m_savedHidden; }
    int savedDisabled() const { return m_savedDisabled; }

private:
    int m_savedHidden = NothingSaved;
    int m_savedDisabled = NothingSaved;
};
