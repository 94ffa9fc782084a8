/*
 * Connects the filter panel's controls to the option record and to presets. Reading goes from the
 * controls into an FltOption or a Preset; loading goes from a Preset through fromPresetOptions()
 * into an FltOption and then into the controls with their signals blocked. Edits by the user
 * arrive in the slots, which emit valueChanged() unless updating is set. Two modes are kept as
 * members beside the controls: currMode decides which of the two groups shows, and curAImode
 * follows the checked radio button.
 */
#include "app/CalmoraUI.h"

#include "app/CalmoraUIForm.h"
#include "filter/ScriptParameters.h"
#include "gui/HistogramView.h"
#include "gui/VorlaParam.h"
#include "gui/VorlaParamDouble.h"
#include "kernel/VorlaApplication.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Sets a control with its signals blocked, restoring the blocking state it
// had before.
template <typename Widget, typename Setter>
void setQuietly(Widget* w, Setter&& set)
{
    const QSignalBlocker blocker(w);
    set(w);
}

void setRow(VorlaParam* row, int value)
{
    setQuietly(row, [value](VorlaParam* r) { r->setIntValue(value); });
}

// A check box or a checkable group box.
template <typename Checkable>
void setChecked(Checkable* control, bool checked)
{
    setQuietly(control, [checked](Checkable* c) { c->setChecked(checked); });
}

// Modes outside 0 to 2, such as -1 or 7, become 0, so the loop in setFilterSettings() finds
// exactly one button to check.
int validAIMode(int mode)
{
    return mode >= 0 && mode <= 2 ? mode : 0;
}

} // namespace

CalmoraUI::CalmoraUI(QWidget* parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::CalmoraUIClass>())
{
    ui->setupUi(this);

    ui->chkUseOldAlg->hide();
    ui->chkAutoMode->hide();
    ui->p_blend->hide();
    ui->p_blend->setRange(0, 100);
    ui->p_blend->setIntValue(0);

    ui->ap_post_refineEdges->setRange(0, 100);
    ui->ap_post_sharpen->setRange(0, 100);
    ui->ap_post_sharpen->setIntValue(100);
    ui->LmAmountLabel->setRange(0, 100);
    ui->LmAmountLabel->setUnit(QStringLiteral("%"));
    ui->halfSizeBox->setRange(1, 20);
    for (VorlaParam* row : {ui->LmNoiseLabel, ui->LmSmoothLabel, ui->CrNoiseLabel, ui->CrSmoothLabel,
                            ui->BlurLerpLabel, ui->refineEdges, ui->unsharpAmount})
        row->setRange(0, 100);
    // The record holds tenths of a pixel; the row shows pixels.
    ui->htBlurRadius->setRange(5, 50, 1, 0.5, 5.0);

    // The starting states are set before the connections below, so building the panel emits no
    // valueChanged().
    ui->grPostAI->setChecked(false);
    ui->rb_Low->setChecked(true);

    for (QRadioButton* radio : {ui->rb_Low, ui->rb_Hard, ui->rb_Noisy})
        connect(radio, &QRadioButton::toggled, this, &CalmoraUI::onAImodeToggled);
    // setChecked() on a group box does not emit clicked, so only the user's own click reaches the
    // slot; toggled, used for htBoxRestore, reports changes made by code too.
    connect(ui->grPostAI, &QGroupBox::clicked, this, &CalmoraUI::optionValueChanged);
    for (VorlaParam* row : {ui->ap_post_sharpen, ui->ap_post_refineEdges, ui->LmAmountLabel, ui->LmNoiseLabel,
                            ui->LmSmoothLabel, ui->CrNoiseLabel, ui->CrSmoothLabel, ui->BlurLerpLabel,
                            ui->unsharpAmount, ui->refineEdges, ui->halfSizeBox})
        connect(row, QOverload<int>::of(&VorlaParam::valueChanged), this, &CalmoraUI::optionValueChanged);
    connect(ui->htBoxRestore, &QGroupBox::toggled, this, &CalmoraUI::halftoneValueChanged);
    connect(ui->htBlurRadius, QOverload<int>::of(&VorlaParamDouble::valueChanged), this,
            &CalmoraUI::halftoneValueChanged);
    if (VorlaApplication* app = VorlaApplication::instance())
        connect(app, &VorlaApplication::languageChanged, this, &CalmoraUI::Retranslate);
}

CalmoraUI::~CalmoraUI() = default;

bool CalmoraUI::event(QEvent* e)
{
    // The layout has taken the request in before the panel sees it.
    const bool handled = QFrame::event(e);
    if (e->type() == QEvent::LayoutRequest)
        keepRowsWhole();
    return handled;
}

// Sets the minimum height to what the layout needs now: with a minimum of 120 and rows needing 340
// it becomes 340. It can also drop again after setAIMode() hides a group. Without a layout, need
// is 0 and nothing changes.
void CalmoraUI::keepRowsWhole()
{
    // The window gives the panel a least height of its own (far below either
    // group's): as the panel's explicit minimum it would stand for the
    // layout's, and a short window would squeeze every row.
    const int need = layout() ? layout()->totalMinimumSize().height() : 0;
    if (need > 0 && need != minimumHeight())
        setMinimumHeight(need);
}

// setDefaults() runs first so that a field with no control here holds its default instead of
// whatever the caller passed in.
void CalmoraUI::getFilterSettings(FltOption& settings) const
{
    settings.setDefaults();
    settings.currMode = currMode;
    settings.curAImode = curAImode;
    settings.postAI = ui->grPostAI->isChecked() ? 1 : 0;
    settings.ap_post_sharpen = ui->ap_post_sharpen->value();
    settings.ap_post_refineEdges = ui->ap_post_refineEdges->value();
    settings.chkUseOldAlg = ui->chkUseOldAlg->isChecked() ? 1 : 0;
    settings.chkAutoMode = ui->chkAutoMode->isChecked() ? 1 : 0;
    settings.LmAmount = ui->LmAmountLabel->value();
    s_denoiseFilter& filter = settings.s_denoiseFilter;
    filter.LmNoise = ui->LmNoiseLabel->value();
    filter.LmSmooth = ui->LmSmoothLabel->value();
    filter.CrNoise = ui->CrNoiseLabel->value();
    filter.CrSmooth = ui->CrSmoothLabel->value();
    filter.BlurLerp = ui->BlurLerpLabel->value();
    filter.htBoxRestore = ui->htBoxRestore->isChecked() ? 1 : 0;
    // The row's integer is already in the record's tenths, so 12 means 1.2 pixels and needs no
    // conversion.
    filter.htBlurRadius = ui->htBlurRadius->value();
    filter.halfSizeBox = ui->halfSizeBox->value();
    settings.s_denoiseSharp.unsharpAmount = ui->unsharpAmount->value();
    settings.s_denoiseSharp.refineEdges = ui->refineEdges->value();
}

// Moves a record into the controls without emitting valueChanged(). currMode and chkUseOldAlg are
// not applied here; they change through setAIMode() and setUseOldAlgorithm().
void CalmoraUI::setFilterSettings(const FltOption& settings)
{
    updating = true;
    setChecked(ui->grPostAI, settings.postAI != 0);
    setRow(ui->ap_post_sharpen, settings.ap_post_sharpen);
    setRow(ui->ap_post_refineEdges, settings.ap_post_refineEdges);

    curAImode = validAIMode(settings.curAImode);
    {
        // All three at once: the buttons are exclusive, so checking one
        // unchecks the others.
        const QSignalBlocker low(ui->rb_Low), hard(ui->rb_Hard), noisy(ui->rb_Noisy);
        QRadioButton* const radios[] = {ui->rb_Low, ui->rb_Hard, ui->rb_Noisy};
        // The index is the mode number, the same mapping as in onAImodeToggled(). Going from mode
        // 0 to 2, unchecking rb_Low is ignored while it is the group's checked button; checking
        // rb_Noisy at i = 2 then unchecks it.
        for (int i = 0; i < 3; ++i)
            radios[i]->setChecked(i == curAImode);
    }

    setChecked(ui->chkAutoMode, settings.chkAutoMode != 0);
    setRow(ui->LmAmountLabel, settings.LmAmount);
    const s_denoiseFilter& filter = settings.s_denoiseFilter;
    setRow(ui->LmNoiseLabel, filter.LmNoise);
    setRow(ui->LmSmoothLabel, filter.LmSmooth);
    setRow(ui->CrNoiseLabel, filter.CrNoise);
    setRow(ui->CrSmoothLabel, filter.CrSmooth);
    setRow(ui->BlurLerpLabel, filter.BlurLerp);
    setRow(ui->unsharpAmount, settings.s_denoiseSharp.unsharpAmount);
    setRow(ui->refineEdges, settings.s_denoiseSharp.refineEdges);
    setChecked(ui->htBoxRestore, filter.htBoxRestore == 1);
    setQuietly(ui->htBlurRadius, [&filter](VorlaParamDouble* row) { row->setIntValue(filter.htBlurRadius); });
    setRow(ui->halfSizeBox, filter.halfSizeBox);
    updating = false;
}

// Writes the current controls under their script keys. currMode is not stored here; for a preset
// without that key fromPresetOptions() takes the panel's present mode.
void CalmoraUI::toPresetOptions(Vorla::Preset& preset) const
{
    preset.setInt(ScriptKey_curAImode, curAImode);
    preset.setBool(ScriptKey_postAI, ui->grPostAI->isChecked());
    preset.setInt(ScriptKey_ap_post_sharpen, ui->ap_post_sharpen->value());
    preset.setInt(ScriptKey_ap_post_refineEdges, ui->ap_post_refineEdges->value());
    preset.setBool(ScriptKey_chkUseOldAlg, ui->chkUseOldAlg->isChecked());
    preset.setBool(ScriptKey_chkAutoMode, ui->chkAutoMode->isChecked());
    preset.setInt(ScriptKey_LmAmount, ui->LmAmountLabel->value());
    preset.setInt(ScriptKey_LmNoise, ui->LmNoiseLabel->value());
    preset.setInt(ScriptKey_LmSmooth, ui->LmSmoothLabel->value());
    preset.setInt(ScriptKey_CrNoise, ui->CrNoiseLabel->value());
    preset.setInt(ScriptKey_CrSmooth, ui->CrSmoothLabel->value());
    preset.setInt(ScriptKey_BlurLerp, ui->BlurLerpLabel->value());
    preset.setInt(ScriptKey_unsharpAmount, ui->unsharpAmount->value());
    preset.setInt(ScriptKey_refineEdges, ui->refineEdges->value());
    preset.setBool(ScriptKey_htBoxRestore, ui->htBoxRestore->isChecked());
    preset.setInt(ScriptKey_htBlurRadius, ui->htBlurRadius->value());
    preset.setInt(ScriptKey_halfSizeBox, ui->halfSizeBox->value());
}

void CalmoraUI::fromPresetOptions(const Vorla::Preset& preset, FltOption& settings) const
{
    settings.setDefaults();
    // Both helpers pass the field's present value as the fallback, so a key absent from the preset
    // leaves the default in place. This relies on setDefaults() having run above.
    auto integer = [&preset](uint32_t key, int32_t& field) { field = preset.intValue(key, field); };
    auto boolean = [&preset](uint32_t key, uint8_t& field) { field = preset.boolValue(key, field != 0) ? 1 : 0; };

    settings.currMode = preset.intValue(ScriptKey_currMode, currMode);
    settings.curAImode = validAIMode(preset.intValue(ScriptKey_curAImode, 0));
    boolean(ScriptKey_postAI, settings.postAI);
    integer(ScriptKey_ap_post_sharpen, settings.ap_post_sharpen);
    integer(ScriptKey_ap_post_refineEdges, settings.ap_post_refineEdges);
    // The switch belongs to the program, not to a preset.
    settings.chkUseOldAlg = ui->chkUseOldAlg->isChecked() ? 1 : 0;
    boolean(ScriptKey_chkAutoMode, settings.chkAutoMode);
    integer(ScriptKey_LmAmount, settings.LmAmount);
    s_denoiseFilter& filter = settings.s_denoiseFilter;
    integer(ScriptKey_LmNoise, filter.LmNoise);
    integer(ScriptKey_LmSmooth, filter.LmSmooth);
    integer(ScriptKey_CrNoise, filter.CrNoise);
    integer(ScriptKey_CrSmooth, filter.CrSmooth);
    integer(ScriptKey_BlurLerp, filter.BlurLerp);
    integer(ScriptKey_unsharpAmount, settings.s_denoiseSharp.unsharpAmount);
    integer(ScriptKey_refineEdges, settings.s_denoiseSharp.refineEdges);
    boolean(ScriptKey_htBoxRestore, filter.htBoxRestore);
    integer(ScriptKey_htBlurRadius, filter.htBlurRadius);
    integer(ScriptKey_halfSizeBox, filter.halfSizeBox);
}

// No valueChanged() is emitted, so a caller that needs a refresh must start it itself. The
// preset's currMode is read into the record, but setFilterSettings() does not apply it.
void CalmoraUI::applyPreset(const Vorla::Preset& preset)
{
    FltOption settings;
    fromPresetOptions(preset, settings);
    setFilterSettings(settings);
}

// With true, currMode becomes 0, gr_Old hides and gr_AI shows; false gives 1 and the reverse.
// currMode must be set before the last line reads it.
void CalmoraUI::setAIMode(bool ai)
{
    currMode = ai ? 0 : 1;
    ui->gr_Old->setHidden(ai);
    ui->gr_AI->setHidden(currMode == 1);
}

bool CalmoraUI::isOldAlgorithm() const
{
    return ui->chkUseOldAlg->isChecked();
}

// The hidden check box holds the choice that getFilterSettings() and fromPresetOptions() read. The
// constructor connects nothing to it, so switching it here emits no valueChanged().
void CalmoraUI::setUseOldAlgorithm(bool old)
{
    ui->chkUseOldAlg->setChecked(old);
    ui->halfSizeBox->setVisible(!old);
}

void CalmoraUI::setHistogram(const int32_t (&luma)[256], const int32_t (&chroma)[256])
{
    Vorla::GUI::HistogramView* view = ui->HistogramPixmap;
    std::copy(std::begin(luma), std::end(luma), view->luma);
    std::copy(std::begin(chroma), std::end(chroma), view->chroma);
    // One positive count in either array is enough; two all-zero arrays leave hasData false. The
    // counts and this flag are set before rebuildChart() so that the chart is built from the new
    // data.
    view->hasData = std::any_of(std::begin(luma), std::end(luma), [](int32_t v) { return v > 0; }) ||
                    std::any_of(std::begin(chroma), std::end(chroma), [](int32_t v) { return v > 0; });
    view->rebuildChart();
    view->update();
}

// Going from rb_Low to rb_Hard toggles both buttons, one to false and one to true; the false call
// returns at once, so valueChanged() goes out once.
void CalmoraUI::onAImodeToggled(bool checked)
{
    // Only the button that gained the check counts.
    if (!checked)
        return;
    if (ui->rb_Low->isChecked())
        curAImode = 0;
    if (ui->rb_Hard->isChecked())
        curAImode = 1;
    if (ui->rb_Noisy->isChecked())
        curAImode = 2;
    if (!updating)
        emit valueChanged();
}

// Applies currMode without changing it: 0 shows only gr_AI, 1 only gr_Old, and another value would
// show both.
void CalmoraUI::ChangeMode()
{
    ui->gr_Old->setVisible(currMode != 0);
    ui->gr_AI->setVisible(currMode != 1);
}

void CalmoraUI::Retranslate()
{
    ui->retranslateUi(this);
}

void CalmoraUI::optionValueChanged()
{
    if (updating)
        return;
    // A noise level set by hand ends automatic levels.
    const QObject* from = sender();
    // Unchecking causes no second valueChanged(), as the constructor connects nothing to
    // chkAutoMode. Loading these rows in setFilterSettings() does not end automatic levels,
    // because the updating test above returns first.
    if (from == ui->LmNoiseLabel || from == ui->LmSmoothLabel || from == ui->CrNoiseLabel ||
        from == ui->CrSmoothLabel)
        ui->chkAutoMode->setChecked(false);
    emit valueChanged();
}

void CalmoraUI::halftoneValueChanged()
{
    // sender() still names the halftone control during this direct call, so the noise-level test
    // fails and chkAutoMode keeps its state.
    optionValueChanged();
}
