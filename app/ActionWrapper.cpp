/*
 * Snapshots an action's visible and enabled flags in two ints and later reapplies each one once.
 */
#include "app/ActionWrapper.h"

TActionWrapper::TActionWrapper(QObject* parent) : QAction(parent) {}

void TActionWrapper::remember()
{
    m_savedHidden = isVisible() ? 0 : 1;
    m_savedDisabled = isEnabled() ? 0 : 1;
}

void TActionWrapper::restore()
{
    if (m_savedDisabled != NothingSaved) {
        setEnabled(m_savedDisabled == 0);
        m_savedDisabled = NothingSaved;
    }
    if (m_savedHidden != NothingSaved) {
        setVisible(m_savedHidden == 0);
        m_savedHidden = NothingSaved;
    }
}

void TActionWrapper::forceEnabled(bool enabled)
{
    // Without this, a later restore() would overwrite the state set here.
    m_savedDisabled = NothingSaved;
    setEnabled(enabled);
}
