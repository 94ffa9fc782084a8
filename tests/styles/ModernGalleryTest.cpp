// A panel of common widgets under each modern style, written to
// <build>/screenshots/modern_<style>_<scale>.png for a look.

#include "StyleTestSupport.h"

#include "styles/Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Vorla::Style;

namespace {

// Builds a fresh panel on each call, so the screenshot loop gets widgets made under the style it
// has just applied. The grid layout belongs to the panel and reparents each widget added to it, so
// the caller owns the panel alone and deleting it frees the rest.
QWidget* buildPanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel("Push"), 0, 0);
    grid->addWidget(new QPushButton("Apply"), 0, 1);
    auto* disabled = new QPushButton("Disabled");
    disabled->setEnabled(false);
    grid->addWidget(disabled, 0, 2);

    auto* check = new QCheckBox("Check");
    check->setChecked(true);
    grid->addWidget(check, 1, 1);
    grid->addWidget(new QRadioButton("Radio"), 1, 2);

    auto* combo = new QComboBox;
    combo->addItems({"First", "Second"});
    grid->addWidget(new QLabel("Combo"), 2, 0);
    grid->addWidget(combo, 2, 1);
    auto* spin = new QSpinBox;
    spin->setValue(42);
    grid->addWidget(spin, 2, 2);
    auto* downOnly = new QSpinBox;
    // The styles look this property up by name. It gives a spin box with a down arrow and no up
    // arrow, shown beside the ordinary one for comparison.
    downOnly->setProperty("SpinBoxDownArrow", true);
    downOnly->setValue(7);
    grid->addWidget(downOnly, 2, 3);

    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    grid->addWidget(new QLabel("Slider"), 3, 0);
    grid->addWidget(slider, 3, 1, 1, 2);
    auto* scroll = new QScrollBar(Qt::Horizontal);
    scroll->setRange(0, 100);
    scroll->setPageStep(30);
    scroll->setValue(20);
    grid->addWidget(scroll, 3, 3);

    auto* progress = new QProgressBar;
    progress->setValue(60);
    grid->addWidget(new QLabel("Progress"), 4, 0);
    grid->addWidget(progress, 4, 1, 1, 2);
    auto* busy = new QProgressBar;
    // A range of 0 to 0 is Qt's sign for a busy bar with no known end, unlike the bar at 60 of
    // 100.
    busy->setRange(0, 0);
    grid->addWidget(busy, 4, 3);

    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(new QLineEdit("Edit me"));
    auto* dim = new QLabel("Disabled label");
    dim->setEnabled(false);
    pageLayout->addWidget(dim);
    tabs->addTab(page, "Settings");
    tabs->addTab(new QWidget, "About");
    grid->addWidget(tabs, 5, 0, 1, 2);

    auto* group = new QGroupBox("Group");
    // A group box starts out checked when it is made checkable, so its contents stay enabled in
    // the picture.
    group->setCheckable(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QCheckBox("Inside"));
    auto* tool = new QToolButton;
    tool->setText("Tool");
    groupLayout->addWidget(tool);
    grid->addWidget(group, 5, 2, 1, 2);
    return panel;
}

} // namespace

TEST(ModernGallery, Screenshots)
{
    StyleTest::app();
    struct Shot {
        const char* style;
        double scale;
    };
    // ModernDarkShadow comes twice; the scale in the file name keeps its two pictures apart,
    // ending in _1 and _1.5.
    for (const Shot& shot : {Shot{"ModernDarkShadow", 1.0}, Shot{"ModernLightShadow", 1.0},
                             Shot{"ModernMidShadow", 1.0}, Shot{"ModernStyle", 1.0}, Shot{"ModernGray", 1.0},
                             Shot{"ModernDarkShadow", 1.5}}) {
        SCOPED_TRACE(shot.style);
        applyStyle(createStyle(shot.style), shot.scale);
        // ASSERT leaves the test at once, so no picture is saved under a scale it was not drawn
        // at.
        ASSERT_EQ(scaleFactor(), shot.scale);
        // Built after applyStyle, and deleted at the end of each turn, before the next style goes
        // in.
        std::unique_ptr<QWidget> panel(buildPanel());
        EXPECT_TRUE(StyleTest::saveScreenshot(panel.get(), QStringLiteral("modern_%1_%2").arg(shot.style).arg(shot.scale)));
    }
}
