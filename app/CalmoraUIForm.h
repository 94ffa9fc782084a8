#pragma once
// The settings panel's form (object name and translation context
// "CalmoraUIClass"): the AI group and the classic group with their rows.

class PowerParam;
class QFrame;
class QCheckBox;
class QGroupBox;
class QRadioButton;
class QVBoxLayout;
class QWidget;
class VorlaParam;
class VorlaParamDouble;

namespace Vorla::GUI {
class HistogramView;
}

namespace Ui {

struct CalmoraUIClass {
    QVBoxLayout* verticalLayout = nullptr;

    // AI group.
    QGroupBox* gr_AI = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QRadioButton* rb_Low = nullptr;
    QRadioButton* rb_Hard = nullptr;
    QRadioButton* rb_Noisy = nullptr;
    QGroupBox* grPostAI = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    VorlaParam* ap_post_refineEdges = nullptr;
    VorlaParam* ap_post_sharpen = nullptr;
    QFrame* frmBlend = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    VorlaParam* p_blend = nullptr;

    // Classic group.
    QGroupBox* gr_Old = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    VorlaParam* LmAmountLabel = nullptr;
    VorlaParam* halfSizeBox = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    QCheckBox* chkUseOldAlg = nullptr;
    QCheckBox* chkAutoMode = nullptr;
    QGroupBox* lmBox = nullptr;
    QVBoxLayout* lmLayout = nullptr;
    VorlaParam* LmNoiseLabel = nullptr;
    VorlaParam* LmSmoothLabel = nullptr;
    QGroupBox* crBox = nullptr;
    QVBoxLayout* crLayout = nullptr;
    VorlaParam* CrNoiseLabel = nullptr;
    VorlaParam* CrSmoothLabel = nullptr;
    QGroupBox* AdvBox = nullptr;
    QVBoxLayout* advLayout = nullptr;
    VorlaParam* BlurLerpLabel = nullptr;
    VorlaParam* refineEdges = nullptr;
    VorlaParam* unsharpAmount = nullptr;
    QGroupBox* htBoxRestore = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    VorlaParamDouble* htBlurRadius = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    Vorla::GUI::HistogramView* HistogramPixmap = nullptr;

    // Builds the widget tree on panel (sizes at interface scale 1) and sets
    // the texts.
    void setupUi(QFrame* panel);
    // Every translated text again, in the current language.
    void retranslateUi(QFrame* panel);
};

} // namespace Ui
