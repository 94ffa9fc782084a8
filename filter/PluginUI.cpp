#include "filter/PluginUI.h"

#include <QTimer>

PluginUI::PluginUI(QWidget* parent, FilterRecord* record, int16_t* result)
    : QDialog(parent)
    , m_record(record)
    , m_result(result)
{
    m_settings.setDefaults();
}

PluginUI::~PluginUI() = default;

void PluginUI::setFilterSettings(const FltOption& settings)
{
    m_settings = settings;
}

FltOption PluginUI::getFilterSettings() const
{
    return m_settings;
}

void PluginUI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Nothing to apply yet: close as soon as the event loop runs.
    QTimer::singleShot(0, this, &QWidget::close);
}
