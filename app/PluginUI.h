#pragma once
// The filter window: the one top-level window of an interactive filter run.
// It shows the host image in the image view (Before/After tabs or two views
// side by side) with the navigator and the tool strip, the settings panel
// with the preset bar, the top bar's commands and two hint boxes, and owns
// the run context, the view tools, the brushes with their shared history,
// the full-image thread and the progress bar. GUI thread only.

#include "app/PluginUIForm.h"
#include "app/Preset.h"
#include "dataview/BrushTool.h"
#include "dataview/BrushUndoRedo.h"
#include "dataview/DenoiseTool.h"
#include "dataview/HistoryTool.h"
#include "dataview/MoveTool.h"
#include "dataview/PreviewRectTool.h"
#include "dataview/SmudgeTool.h"
#include "dataview/ZoomTool.h"
#include "datastorage/Rect.h"
#include "filter/DenoiseContext.h"
#include "filter/FilterWindow.h"
#include "filter/FltOption.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <map>
#include <memory>

class FilterPreviewThread;
class HostLoadThread;
class QToolButton;
class TCalmoraActionSet;
struct FilterRecord;

namespace Vorla {
class CalcThread;
class SettingsGroupRW;
namespace Document {
class EvalProgressBar;
}
namespace GUI {
class NewsButton;
class Notifications;
class PopupDialog;
class SplitPanel;
} // namespace GUI

} // namespace Vorla

class PluginUI : public QMainWindow, public Ui_PluginUIClass, public Vorla::FilterWindow {
    Q_OBJECT
public:
    // Tool ids of the table; 5 is kept for a crop tool and never used.
    enum ToolId : int {
        ToolNone = 0,
        ToolPreviewBox = 1,
        ToolSmudge = 2,
        ToolHistory = 3,
        ToolDenoise = 4,
        ToolCrop = 5,
        ToolHand = 6,
        ToolZoom = 7,
    };
    // Where a tool works: kind 1 on "Before" in tab mode, kind 2 where
    // "Before" is not shown and only with a full result, kind 3 everywhere.
    struct ToolEntry {
        Vorla::DataView::AbstractTool* tool = nullptr;
        Vorla::BrushTool* brush = nullptr;
        QToolButton* button = nullptr;
        int kind = 3;
    };

    // Builds the window and sets *resultCode to -128. Throws when the run
    // context cannot start the neural framework.
    PluginUI(QWidget* parent, FilterRecord* filterRecord, int16_t* resultCode);
    ~PluginUI() override;

    // --- the filter entry's operations ---------------------------------------
    void getFilterSettings(FltOption* out) override;
    void setFilterSettings(const FltOption& in) override;
    void showWindow() override { show(); }
    // The host image could not be loaded: the window has closed with -128
    // and the run ends with an error.
    bool loadFailed() const override { return loadFailed_; }

    // --- running --------------------------------------------------------------
    // Asks whether to interrupt a running, uncancelled full run; Yes sets its
    // cancel byte.
    void confirmInterrupt();
    // A full run is in progress (a nested runFilter returns at once).
    bool isRunActive() const { return runActive_; }

    // --- tools ---------------------------------------------------------------
    // Selects (checked) or deselects the tool; -1 stands for the checked one.
    void setToolMode(int id, bool checked);
    // Shows the tool strip's parts for the shown view and re-attaches the
    // checked tool there.
    void updateToolPanel();
    // The first checked tool in id order (crop aside); 0 when none.
    int checkedTool() const;
    // The table's entry; a missing id reads as kind 3 with null pointers.
    ToolEntry toolEntry(int id) const;
    // An image is loaded: the source pyramid has a level.
    bool hasImage() const;

    // --- state the other parts of the window and tests read --------------------
    Vorla::NN::DenoiseContext& denoiseContext() { return denoiseContext_; }
    Vorla::BrushUndoRedo& undoRedo() { return undoRedo_; }
    TCalmoraActionSet* actions() const { return actions_; }
    Vorla::CalcThread* calcThread() const { return calcThr_; }
    HostLoadThread* loadThread() const { return loadThr_; }
    FilterPreviewThread* previewThread() const { return previewThr_; }
    Vorla::DataView::PreviewRectTool& previewRectTool() { return previewRectTool_; }
    Vorla::Document::EvalProgressBar* progressBar() const { return progressBar_; }
    Vorla::GUI::SplitPanel* splitPanel() const { return splitPanel_; }
    Vorla::GUI::Notifications* notifications() const { return notifications_; }
    Vorla::GUI::NewsButton* newsButton() const { return newsButton_; }
    Vorla::GUI::PopupDialog* newsPopup() const { return newsPopup_; }
    bool fullResultValid() const { return fullResultValid_ != 0; }
    void setFullResultValid(bool valid) { fullResultValid_ = valid ? 1 : 0; }
    const QList<Vorla::Preset>& presets() const { return presets_; }
    // The file-name part of the host document's title.
    const QString& documentName() const { return documentName_; }
    // The window title for the current document and source image.
    QString titleText() const;
    // Hint placement and palettes, as at construction (the options dialog
    // runs them again).
    void placeHints();
    void applyPalettes();

    // Preset-bar state. The list holds the built-in entries up to and
    // including the separator entry (builtinPresetCount of them), then the
    // user's presets. currentPreset is -1 when the settings were edited away
    // from a built-in entry; lastBuiltinPreset is the built-in entry selected
    // when the editing began; presetChanged: the panel holds edits that no
    // preset keeps; screenPreset: the panel state kept between runs.
    int builtinPresetCount = 0;
    int currentPreset = -1;
    int lastBuiltinPreset = -1;
    bool presetChanged = false;
    Vorla::Preset screenPreset{QStringLiteral("Default"), QStringLiteral("1.1"), 0, {}};
    // The change counter that gives each entry a fresh id when it is added
    // or saved (incremented before each use).
    static int presetIdCounter;
    // The combo box's role for an entry's id.
    static constexpr int PresetIdRole = Qt::UserRole + 2;
    // The first "<base> (<n>)", n = 1 ... 1000, that names no entry; empty
    // when all are taken.
    QString uniquePresetName(const QString& base) const;

public slots:
    void setBefore();
    void setAfter();
    void mainViewInit();
    void setLang(const QString& lang);
    void showBatch();
    void showOption();
    void runFilter(bool force = true);
    void exitCancel();
    void stopFilter();
    void undo();
    void redo();
    void checkUndoRedo();
    void saveChanges();
    void OnStopActionTriggered(bool checked);
    void toolBtnClick(bool checked);
    void keyBraceLeft();
    void keyBraceRight();
    void zoomIn();
    void zoomOut();
    void zoomFitToView();
    void zoomScaleToOne();
    void zoomInit();
    void my_tabbedIndexChanged(int tabIndex);
    void my_splitModeChanged(int splitMode);
    void recalcPreview();
    Vorla::IRect recalcPreviewSize(Vorla::IRect oldPreviewRect, bool do_center = false);
    void my_effectRectChanged(QRect rect);
    void previewFinishEvent();
    void viewAreaChanged();
    void hostLoadFinishEvent();
    void my_comboPresets_changed(int index);
    void my_savePreset_clicked();
    void my_deletePreset_clicked();
    void my_resetParam_clicked();
    void my_blendValueChanged();
    void my_btnLoadPresets_clicked();
    void my_btnSavePresets_clicked();
    void my_optionValueChanged();
    void my_btnFileLoad_clicked();
    void my_btnFileSave_clicked();
    void my_btnPrint_clicked();
    void my_PrintDlg_called();
    void my_PrintDlg_closed();
    void loadFinishEvent();
    void saveFinishEvent();
    void OnOpenRecentTriggered();
    void downCropTool(bool ok);
    void onNotificationsPressed();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    Vorla::SettingsGroupRW settings() const;
    void registerShortcuts();
    void wireTools();
    // The preset bar. selectPreset applies the entry without a panel signal
    // and restarts the preview when told to.
    void selectPreset(int index, bool restart);
    void loadPresets();
    void savePresets();
    void rebuildPresetCombo();
    void fillPresetFromPanel(Vorla::Preset& preset);
    // The preset part of a panel edit: the bar becomes modified.
    void enterPresetModifiedState();
    // The bar's buttons: selected state for the entry, or modified state.
    void showPresetSelected(int index);
    void showPresetModified();
    // Makes the combo box the name field of the modified state.
    void makePresetNameField();
    // A new fresh id.
    static int nextPresetId();
    Vorla::SettingsGroupRW presetSettings() const;
    // The preview after a settings change in tab mode (image loaded, no run).
    void restartPreviewAfterChange();
    // After a switch of the algorithm: result, edit plane and "After" back
    // to the source image, stage caches and brush history emptied.
    void resetResultToSource();
    // Whether kind allows a tool in the view shown now.
    bool kindAllowsShownView(int kind) const;
    bool beforeShown() const;
    bool tabMode() const;
    void setHintHtml(const QString& html);
    // The load, the preview cycle and the full run.
    void startHostLoad();
    // Cancels a running preview and waits, handling its finish, until none
    // runs or is pending.
    void waitForPreview();
    // Cancels every running thread and waits for them all.
    void stopThreads();
    // Waits until no brush's job thread works on the edit plane or reads
    // the history brush's sources.
    void waitForBrushes();
    // Writes the result pyramid to the host document; false at the first
    // channel that fails.
    bool writeResultToHost();
    // One step of the brush history back or forward on the edit plane,
    // unless "Before" is shown or a stroke is open.
    void stepHistory(bool forward);

    Vorla::NN::DenoiseContext denoiseContext_;
    // The tools.
    Vorla::DataView::PreviewRectTool previewRectTool_{1};
    Vorla::DataView::MoveTool moveTool_;
    Vorla::DataView::ZoomTool zoomTool_;
    Vorla::SmudgeTool smudgeTool_{0};
    Vorla::HistoryTool historyTool_{0};
    Vorla::DenoiseTool denoiseTool_{0};
    Vorla::BrushUndoRedo undoRedo_;
    std::map<int, ToolEntry> tools_;
    FilterRecord* filterRecord_ = nullptr;
    int16_t* resultCode_ = nullptr;
    QString documentName_;
    HostLoadThread* loadThr_ = nullptr;
    Vorla::CalcThread* calcThr_ = nullptr;
    Vorla::Document::EvalProgressBar* progressBar_ = nullptr;
    FilterPreviewThread* previewThr_ = nullptr;
    Vorla::GUI::SplitPanel* splitPanel_ = nullptr;
    uint8_t fullResultValid_ = 0;
    uint8_t suppressPanelSignals_ = 0;
    QList<Vorla::Preset> presets_;
    // The built-in lists were read: only then is the user's group rewritten.
    bool presetListLoaded_ = false;
    uint8_t oldAlgorithm_ = 0;
    TCalmoraActionSet* actions_ = nullptr;
    // The news feed (deleted by the window), its button and pop-up panel.
    Vorla::GUI::Notifications* notifications_ = nullptr;
    Vorla::GUI::NewsButton* newsButton_ = nullptr;
    Vorla::GUI::PopupDialog* newsPopup_ = nullptr;
    // The first show of this window starts the host load.
    bool shownOnce_ = false;
    bool filterInstalled_ = false;
    // runFilter is active; a window's own flag, so that a run that never
    // finished cannot refuse the runs of a later window.
    bool runActive_ = false;
    // The host image could not be loaded.
    bool loadFailed_ = false;
    // The window has accepted its close, or is being destroyed: finishes
    // arriving later change nothing and no preview starts.
    bool closing_ = false;
};

// Hands the filter entry the maker of this window (the program's main calls
// it once at start-up).
void registerPluginUI();
