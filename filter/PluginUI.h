#pragma once
// The filter window. Until the interactive window exists this is a stand-in
// that keeps the settings it is given and closes at once without applying,
// so that a run with the dialog ends cancelled.

#include "filter/FltOption.h"

#include <QDialog>

#include <cstdint>

struct FilterRecord;

class PluginUI : public QDialog {
    Q_OBJECT
public:
    // The window writes 0 to *result only when the user applies the result.
    PluginUI(QWidget* parent, FilterRecord* record, int16_t* result);
    ~PluginUI() override;

    void setFilterSettings(const FltOption& settings);
    FltOption getFilterSettings() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    FilterRecord* m_record;
    int16_t* m_result;
    FltOption m_settings;
};
