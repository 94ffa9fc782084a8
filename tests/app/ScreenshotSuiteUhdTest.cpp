// The filter window's screenshot suite at interface scale 2 (stored
// "UIScale" 2, Xvfb 3840 x 2160: the window's least size of 1500 x 1200 at
// that scale does not fit a 1920 x 1080 screen): the window and its options
// dialog written to <build>/screenshots/app/, and the settings panel's rows
// apart at the least size.

#include "ScreenshotSuite.h"

#include "app/OptionsUI.h"
#include "dataview/MultiViewport.h"
#include "dataview/Navigator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace Vorla;
using namespace Suite;

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new StoredScaleApplication(2.0));

class ScreensUhd : public SuiteWindow {};

} // namespace

TEST_F(ScreensUhd, TheWindowAndItsOptionsAtTwoHundredPercent)
{
    PluginUI& w = open(false, QSize(2600, 1800));
    EXPECT_EQ(w.minimumSize(), QSize(1500, 1200));
    EXPECT_EQ(w.windowTitle(), "VORLA Calmora AI v.13.1 - suite-photo.tif (RGB/8, 1200x900) (CPU)");
    EXPECT_EQ(w.comboPresets->currentText(), "VORLA Default");
    // The navigator's zoom field shows its whole value.
    auto* zoom = w.mainNavigator->findChild<QComboBox*>("ZoomEdit");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->currentText(), "100%");
    EXPECT_GE(zoom->width(), 160);
    EXPECT_GE(zoom->lineEdit()->width(), zoom->lineEdit()->fontMetrics().horizontalAdvance(zoom->currentText()));
    shootWindow(w, "window_200");

    bool shown = false;
    onModal(
        &w, [](QWidget* m) { return qobject_cast<OptionsUI*>(m) != nullptr; },
        [&](QWidget* m) {
            auto* dialog = qobject_cast<OptionsUI*>(m);
            shown = true;
            EXPECT_EQ(dialog->scaleCombo->currentData().toDouble(), 2.0);
            EXPECT_GE(dialog->width(), 840);
            // Every chooser's text fits beside its arrow, with room to spare.
            for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
                QStyleOptionComboBox option;
                option.initFrom(combo);
                option.currentText = combo->currentText();
                const QRect field =
                    combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
                EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(combo->currentText()) + 8)
                    << combo->objectName().toStdString();
            }
            shootDialog(*dialog, "options_dialog_200");
            dialog->btnCancel->click();
        });
    QTest::mouseClick(w.btnOption, Qt::LeftButton);
    EXPECT_TRUE(shown);
}

TEST_F(ScreensUhd, TheClassicPanelRowsLieApartAtTwoHundredPercent)
{
    PluginUI& w = open(true, QSize(1500, 1200));
    expectRowsApart(w.denoisePanel, "least size at 200 %");
    shootWindow(w, "window_classic_200");
}
