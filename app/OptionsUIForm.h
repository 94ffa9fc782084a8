#pragma once
// The options dialog's form (object name and translation context
// "OptionsUIClass"): language, scale and style choosers, the initial zoom,
// the preview size, the hint placement, two switches and the button row.

class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;
class VorlaParam;

namespace Ui {

struct OptionsUIClass {
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* langRow = nullptr; // "_2"
    QLabel* langLabel = nullptr;
    QComboBox* langCombo = nullptr;
    QHBoxLayout* scaleRow = nullptr; // "_4"
    QLabel* scaleLabel = nullptr;
    QComboBox* scaleCombo = nullptr;
    QHBoxLayout* themeRow = nullptr; // "_3"
    QLabel* themeLabel = nullptr;
    QComboBox* styleCombo = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelZoom = nullptr;
    QRadioButton* btnZoomFit = nullptr;
    QRadioButton* btnZoom100 = nullptr;
    QWidget* widgetRecent = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    VorlaParam* recentParam = nullptr;
    VorlaParam* previewSize = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* label = nullptr;
    QComboBox* hintsCombo = nullptr;
    QCheckBox* chkLockTopPanel = nullptr;
    QCheckBox* chUseOldAlgorithm = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* hboxLayout = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnReset = nullptr;

    // Builds the widget tree on the dialog (sizes at interface scale 1),
    // sets the texts and connects the dialog's on_<name>_<signal> slots.
    void setupUi(QDialog* dialog);
    // Every translated text again, in the current language.
    void retranslateUi(QDialog* dialog);
};

} // namespace Ui
