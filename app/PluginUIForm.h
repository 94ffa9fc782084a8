#pragma once
// The filter window's form (object name "PluginUIClass" when the window has
// none; translation context "PluginUIClass"): the top bar in its roll-up
// bar, the tool strip, the image view with the left hint box, and the right
// column with the navigator, the settings page and the right hint box.
// Sizes are those at interface scale 1; the styles scale them.

class CalmoraUI;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;
class VorlaComboBox;

namespace Vorla {
namespace DataView {
class ImageWindow;
class Navigator;
} // namespace DataView
namespace GUI {
class RollupBar;
class RollupBox;
} // namespace GUI
} // namespace Vorla

struct Ui_PluginUIClass {
    QWidget* centralwidget = nullptr;
    QVBoxLayout* vboxLayout = nullptr;
    Vorla::GUI::RollupBar* topRollup = nullptr;

    // Top bar.
    QFrame* serviceTopPanel = nullptr;
    QHBoxLayout* hboxLayout = nullptr;
    QToolButton* btnLink = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QToolButton* btnFileLoad = nullptr;
    QToolButton* btnFileSave = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnLoadPresets = nullptr;
    QToolButton* btnSavePresets = nullptr;
    QToolButton* btnBatch = nullptr;
    QWidget* undoRedoButtons = nullptr;
    QHBoxLayout* undoRedoLayout = nullptr;
    QToolButton* btnUndo = nullptr;
    QToolButton* btnRedo = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QToolButton* btnTopbarMaxi = nullptr;
    QWidget* spacerWidget = nullptr;
    QToolButton* btnTopbarMini = nullptr;
    QFrame* rightTopPanelFrame = nullptr;
    QHBoxLayout* rightButtonsLayout = nullptr;
    QToolButton* btnRun = nullptr;
    QToolButton* btnOK = nullptr;
    QToolButton* btnInfo = nullptr;
    QToolButton* btnHelp = nullptr;
    QToolButton* btnOption = nullptr;
    QFrame* topLine = nullptr;

    // Middle: tools, view, right column.
    QWidget* mainWindowWidget = nullptr;
    QHBoxLayout* hboxLayout2 = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* frameLayout = nullptr;
    QFrame* toolsPanel = nullptr;
    QVBoxLayout* toolsLayout = nullptr;
    QFrame* line_3 = nullptr;
    QFrame* frameBeforeTools = nullptr;
    QVBoxLayout* beforeToolsLayout = nullptr;
    QToolButton* btnMoveTool = nullptr;
    QToolButton* btnCropTool = nullptr;
    QFrame* line_2 = nullptr;
    QFrame* frameAfterTools = nullptr;
    QVBoxLayout* afterToolsLayout = nullptr;
    QToolButton* btnSmudgeTool = nullptr;
    QToolButton* btnHistoryTool = nullptr;
    QToolButton* btnDenoiseTool = nullptr;
    QToolButton* btnHandTool = nullptr;
    QToolButton* btnZoomTool = nullptr;
    QFrame* line_4 = nullptr;
    QFrame* maskLine = nullptr;
    QVBoxLayout* mainViewLayout = nullptr;
    Vorla::DataView::ImageWindow* mainView = nullptr;
    QFrame* line_left_bottom = nullptr;
    QTextEdit* PLtextInfo2 = nullptr;
    QFrame* line = nullptr;

    QFrame* frameRight = nullptr;
    QGridLayout* gridLayout = nullptr;
    Vorla::GUI::RollupBox* boxNavigator = nullptr;
    Vorla::DataView::Navigator* mainNavigator = nullptr;
    QFrame* line_under_nav = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QStackedWidget* stackedParams = nullptr;
    QWidget* pageParams = nullptr;
    QVBoxLayout* pageParamsLayout = nullptr;
    QFrame* framePresets = nullptr;
    QGridLayout* presetsLayout = nullptr;
    QLabel* presetBlock = nullptr;
    VorlaComboBox* comboPresets = nullptr;
    QPushButton* savePreset = nullptr;
    QPushButton* deletePreset = nullptr;
    QPushButton* resetParam = nullptr;
    QFrame* line_5 = nullptr;
    CalmoraUI* denoisePanel = nullptr;
    QWidget* pageCrop = nullptr;
    QVBoxLayout* pageCropLayout = nullptr;
    QWidget* cropToolWidget = nullptr;
    QFrame* line_bottom = nullptr;
    QFrame* frameHints = nullptr;
    QVBoxLayout* hintsLayout = nullptr;
    QTextEdit* PLtextInfo = nullptr;

    void setupUi(QMainWindow* window);
    // The form's own texts in the current language.
    void retranslateUi(QMainWindow* window);
};

namespace Ui {
class PluginUIClass : public Ui_PluginUIClass {};
} // namespace Ui
