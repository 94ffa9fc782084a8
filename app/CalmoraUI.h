#pragma once
// The filter window's parameter panel: the AI group (model choice and the
// optional sharpening afterwards) and the classic group (mix, quality, the
// luminance, colour and detail rows, moiré removal with the noise
// histogram), of which the window shows one. It translates between its
// widgets, the settings record and a preset's options, and reports every
// committed user edit through valueChanged.

#include "app/Preset.h"
#include "filter/FltOption.h"

#include <QFrame>

#include <cstdint>
#include <memory>

namespace Ui {
struct CalmoraUIClass;
}

class CalmoraUI : public QFrame {
    Q_OBJECT
public:
    explicit CalmoraUI(QWidget* parent = nullptr);
    ~CalmoraUI() override;

    // A complete record: the defaults, the panel's mode fields and every
    // control's value.
    void getFilterSettings(FltOption& settings) const;
    // Puts the record into the controls without reporting an edit. The
    // shown group and the old-algorithm switch follow the window's
    // settings, not the record.
    void setFilterSettings(const FltOption& settings);
    // Writes the panel's values into the preset's options (never the mode).
    void toPresetOptions(Vorla::Preset& preset) const;
    // The record a preset stands for: the defaults with the preset's values;
    // the mode, unless the preset holds one, and the old-algorithm switch
    // come from the panel.
    void fromPresetOptions(const Vorla::Preset& preset, FltOption& settings) const;
    void applyPreset(const Vorla::Preset& preset);

    // Shows the AI group (true) or the classic group.
    void setAIMode(bool ai);
    bool isOldAlgorithm() const;
    // The quality row belongs to the newer classic generation only.
    void setUseOldAlgorithm(bool old);
    // The noise estimate's histograms, luminance then chroma.
    void setHistogram(const int32_t (&luma)[256], const int32_t (&chroma)[256]);

signals:
    void valueChanged();
    void blendChanged();

public slots:
    void onAImodeToggled(bool checked);
    void ChangeMode();
    void Retranslate();
    void optionValueChanged();
    void halftoneValueChanged();

protected:
    bool event(QEvent* e) override;

private:
    // The panel's least height follows what its shown group needs, so that
    // a scroll area above it scrolls instead of squeezing the rows into one
    // another.
    void keepRowsWhole();

    std::unique_ptr<Ui::CalmoraUIClass> ui;
    int32_t currMode = 0;  // 0 AI group shown, 1 classic group; set by setAIMode only
    int32_t curAImode = 0; // 0 rb_Low, 1 rb_Hard, 2 rb_Noisy
    bool updating = false; // the program fills the panel: no valueChanged
};
