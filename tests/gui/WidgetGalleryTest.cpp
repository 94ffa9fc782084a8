// Under a real screen (which allows scales above 1): sizes and cursors that
// follow the interface scale, and a look at the widgets under each style,
// written to <build>/screenshots/gui_widgets_<style>_<scale>.png.

#include "GuiTestSupport.h"

#include "gui/PowerParam.h"
#include "gui/SpinBoxCalmora.h"
#include "gui/VorlaComboBox.h"
#include "gui/VorlaParam.h"
#include "gui/VorlaParamDouble.h"
#include "gui/VorlaProgressWindow.h"
#include "gui/VorlaStyledPushBTab.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using GuiTest::pump;

TEST(WidgetScale, TabButtonsAre20PixelsHighTimesTheScale)
{
    // The third pair returns to 1.0 after 1.5, so the height has to shrink again as well as grow.
    // The expected heights are 20 times the scale: 20 * 1.5 = 30.
    for (const auto& c : {std::make_pair(1.0, 20), std::make_pair(1.5, 30), std::make_pair(1.0, 20)}) {
        GuiTest::useStyle("ModernDarkShadow", c.first);
        // An exact comparison of doubles works here because 1.0 and 1.5 have exact binary forms.
        // It stops the test if the scale was not taken up, since the heights below would then mean
        // nothing.
        ASSERT_EQ(Vorla::Style::scaleFactor(), c.first);
        QWidget bar;
        auto* layout = new QHBoxLayout(&bar);
        auto* tab = new VorlaStyledPushBTab(&bar);
        tab->setText(QStringLiteral("After"));
        layout->addWidget(tab);
        bar.show();
        pump(30);
        EXPECT_EQ(tab->height(), c.second) << c.first;
    }
    // A button made at 1.0 follows a later change of scale.
    GuiTest::useStyle("ModernDarkShadow", 1.0);
    VorlaStyledPushBTab tab;
    tab.show();
    pump(20);
    EXPECT_EQ(tab.height(), 20);
    // The button already exists and is shown when the scale changes, so its new height must come
    // from its reaction to the change and not from its constructor. The pump lets pending events
    // run before the height is read.
    GuiTest::useStyle("ModernDarkShadow", 1.5);
    pump(20);
    EXPECT_EQ(tab.height(), 30);
    // The scale outlives this test's widgets, so it is put back to 1.0 before the next test.
    GuiTest::useStyle("ModernDarkShadow", 1.0);
}

TEST(WidgetScale, TheDragCursorIsRebuiltForANewScale)
{
    GuiTest::useStyle("ModernDarkShadow", 1.0);
    QSpinBox spin;
    SpinBoxCalmora drag;
    drag.install(&spin, [](int) {});
    auto key = [&spin](QEvent::Type type) {
        QKeyEvent e(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(&spin, &e);
    };
    // The first press and release happen at scale 1.0, so the cursor read next belongs to that
    // scale. The press after the change to 2.0 must then give a new one.
    key(QEvent::KeyPress);
    key(QEvent::KeyRelease);
    const QCursor one = SpinBoxCalmora::dragCursor();
    ASSERT_FALSE(one.pixmap().isNull());
    EXPECT_EQ(one.hotSpot(), QPoint(18, 6));

    GuiTest::useStyle("ModernDarkShadow", 2.0);
    ASSERT_EQ(Vorla::Style::scaleFactor(), 2.0);
    key(QEvent::KeyPress);
    const QCursor two = SpinBoxCalmora::dragCursor();
    // QPixmap::size counts device pixels, so it doubles with the scale, while the hot spot must
    // keep the same numbers, 18 and 6, at both scales.
    EXPECT_EQ(two.pixmap().size(), one.pixmap().size() * 2);
    EXPECT_EQ(two.hotSpot(), QPoint(18, 6));
    // The spin box's text area is a child line edit with a cursor of its own, so the drag cursor
    // has to reach it too. It is read while Control is still down, before the release below.
    auto* field = spin.findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->cursor().pixmap().size(), two.pixmap().size());
    key(QEvent::KeyRelease);
    GuiTest::useStyle("ModernDarkShadow", 1.0);
}

TEST(WidgetScale, AClickOnTheSpinBoxFrameDoesNotStep)
{
    for (const char* style : {"ModernDarkShadow", "ModernStyle"}) {
        SCOPED_TRACE(style);
        GuiTest::useStyle(style, 1.0);
        VorlaParam row;
        row.setRange(0, 100);
        row.setIntValue(40);
        row.show();
        pump(30);
        QSpinBox* spin = row.spinBox();
        // One pixel below the top edge and half-way across, which keeps the point off the line
        // edit and away from the buttons at the side.
        const QPoint ring(spin->width() / 2, 1); // the frame above the text
        QMouseEvent press(QEvent::MouseButtonPress, ring, spin->mapToGlobal(ring), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(spin, &press);
        // The button stays down for half a second, long enough for a step on press or an
        // auto-repeat to show in the value. A plain click would miss the repeat.
        pump(500);
        QMouseEvent release(QEvent::MouseButtonRelease, ring, spin->mapToGlobal(ring), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(spin, &release);
        EXPECT_EQ(spin->value(), 40);
        // The keyboard still steps.
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        EXPECT_EQ(spin->value(), 41);
    }
}

namespace {

// Builds one column with the parameter rows, a disabled row, a pair of tab buttons and a combo
// box. The caller owns the returned panel. The widgets are made without a parent and get one when
// their layout, which is set on a widget, takes them in, so deleting the panel deletes them too.
QWidget* buildPanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);

    auto* strength = new VorlaParam;
    strength->setText(QStringLiteral("Strength, %"));
    strength->setRange(0, 100);
    strength->setIntValue(42);
    column->addWidget(strength);

    auto* radius = new VorlaParam;
    radius->setText(QStringLiteral("Radius (px)"));
    radius->setUnit(QStringLiteral("px"));
    radius->setRange(1, 50);
    radius->setIntValue(7);
    column->addWidget(radius);

    auto* gamma = new VorlaParamDouble;
    gamma->setText(QStringLiteral("Gamma"));
    gamma->setRange(5, 50, 1, 0.5, 5.0);
    gamma->setIntValue(23);
    column->addWidget(gamma);

    auto* size = new PowerParam;
    size->setText(QStringLiteral("Size, px"));
    size->setRange(1, 1000, 100);
    size->setValue(200);
    column->addWidget(size);

    auto* off = new VorlaParam;
    off->setText(QStringLiteral("Disabled"));
    off->setRange(0, 100);
    off->setIntValue(70);
    off->setEnabled(false);
    column->addWidget(off);

    auto* tabs = new QWidget;
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    auto* after = new VorlaStyledPushBTab;
    after->setText(QStringLiteral("After"));
    // One button is checked and the other is not, so both looks appear side by side in the
    // picture.
    after->setChecked(true);
    auto* before = new VorlaStyledPushBTab;
    before->setText(QStringLiteral("Before"));
    tabRow->addWidget(after);
    tabRow->addWidget(before);
    column->addWidget(tabs);

    auto* combo = new VorlaComboBox;
    combo->addItems({QStringLiteral("VORLA Satin"), QStringLiteral("Custom")});
    column->addWidget(combo);
    return panel;
}

void save(const QPixmap& image, const QString& name)
{
    const QString dir = QStringLiteral(CALMORA_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    // ASSERT needs a function returning void and leaves only that function, so after a null image
    // the calling test carries on with its next picture.
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
}

} // namespace

TEST(WidgetGallery, Screenshots)
{
    struct Shot {
        const char* style;
        double scale;
    };
    for (const Shot& shot : {Shot{"ModernDarkShadow", 1.0}, Shot{"ModernLightShadow", 1.0},
                             Shot{"ModernMidShadow", 1.0}, Shot{"Fusion", 1.0}, Shot{"ModernDarkShadow", 1.5}}) {
        SCOPED_TRACE(shot.style);
        GuiTest::useStyle(shot.style, shot.scale);
        std::unique_ptr<QWidget> panel(buildPanel());
        // The width is the same in each picture, while the height follows the style and scale
        // through the size hint.
        panel->resize(300, panel->sizeHint().height());
        panel->show();
        pump(200);
        // The scale is written in its shortest form, so 1.0 gives
        // "gui_widgets_ModernDarkShadow_1.png" and 1.5 gives
        // "gui_widgets_ModernDarkShadow_1.5.png". The two pictures of that style therefore do not
        // overwrite each other.
        save(panel->grab(), QStringLiteral("gui_widgets_%1_%2.png").arg(shot.style).arg(shot.scale));

        VorlaProgressWindow window(QStringLiteral("Processing image"), QStringLiteral("Calmora"), 0, 100);
        window.setValue(60);
        window.show();
        pump(100);
        save(window.grab(), QStringLiteral("gui_progress_%1_%2.png").arg(shot.style).arg(shot.scale));
    }
    GuiTest::useStyle("ModernDarkShadow", 1.0);
}
