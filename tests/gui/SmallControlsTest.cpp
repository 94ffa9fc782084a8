// The progress window, the combo box that reports its closing list and the
// before/after tab buttons.

#include "GuiTestSupport.h"

#include "gui/VorlaComboBox.h"
#include "gui/VorlaProgressWindow.h"
#include "gui/VorlaStyledPushBTab.h"
#include "styles/ModernStyle.h"
#include "styles/StyleOptions.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using GuiTest::pump;

// ---- VorlaProgressWindow ---------------------------------------------------------------------

TEST(ProgressWindow, ParentOnlyFormIsEmptyWithRange0To100)
{
    GuiTest::useStyle("ModernDarkShadow");
    VorlaProgressWindow window;
    EXPECT_EQ(window.objectName(), QStringLiteral("VorlaProgressWindowClass"));
    EXPECT_EQ(window.windowTitle(), QString());
    EXPECT_EQ(window.text(), QString());
    EXPECT_EQ(window.minimum(), 0);
    EXPECT_EQ(window.maximum(), 100);
    EXPECT_EQ(window.value(), 0);
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_TRUE(window.isModal());
    // Minimum and maximum height are both 56, so the window can grow in width only.
    EXPECT_EQ(window.minimumSize(), QSize(350, 56));
    EXPECT_EQ(window.maximumHeight(), 56);
    EXPECT_FALSE(window.progressBar()->isTextVisible());
    auto* layout = qobject_cast<QHBoxLayout*>(window.layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->objectName(), QStringLiteral("hboxLayout"));
    EXPECT_EQ(layout->spacing(), 12);
    EXPECT_EQ(layout->contentsMargins(), QMargins(7, 7, 7, 7));
    auto* icon = window.findChild<QLabel*>(QStringLiteral("appIcon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(32, 32));
    EXPECT_TRUE(icon->text().isEmpty());
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("statusText")));

    // The arguments are text, title, minimum and maximum, with the text before the title.
    VorlaProgressWindow full(QStringLiteral("Working"), QStringLiteral("Calmora"), 10, 20);
    EXPECT_EQ(full.windowTitle(), QStringLiteral("Calmora"));
    EXPECT_EQ(full.text(), QStringLiteral("Working"));
    EXPECT_EQ(full.minimum(), 10);
    EXPECT_EQ(full.maximum(), 20);
}

TEST(ProgressWindow, RangesBusyStateAndPolledProgress)
{
    GuiTest::app();
    VorlaProgressWindow window;
    window.setRange(0, 10);
    // The new minimum lies above the maximum of 10, so it pushes the maximum up to 50 instead of
    // being refused.
    window.setMinimum(50);
    EXPECT_EQ(window.minimum(), 50);
    EXPECT_EQ(window.maximum(), 50);
    // A progress bar with the range 0 to 0 shows a busy indicator. The real range has to be
    // remembered, since stop() brings it back.
    window.start();
    EXPECT_EQ(window.minimum(), 0);
    EXPECT_EQ(window.maximum(), 0);
    window.stop();
    EXPECT_EQ(window.minimum(), 50);
    EXPECT_EQ(window.maximum(), 50);

    window.setRange(0, 10000);
    window.setMaximum(-5); // lowers the minimum too
    // There was no start() before this one, so stop() must leave the range last set in place and
    // not bring back an older one.
    window.stop();
    EXPECT_EQ(window.minimum(), -5);
    EXPECT_EQ(window.maximum(), -5);

    // The busy interlude keeps the progress shown before it.
    window.setRange(0, 10000);
    // The busy range of 0 to 0 has no room for 300, so the value has to be restored along with the
    // range.
    window.setValue(300);
    window.start();
    window.stop();
    EXPECT_EQ(window.minimum(), 0);
    EXPECT_EQ(window.maximum(), 10000);
    EXPECT_EQ(window.value(), 300);

    // Without a source nothing changes; with one, only new values show.
    window.updateProgress();
    EXPECT_EQ(window.value(), 300);
    unsigned int source = 300;
    // The window keeps the address and reads the variable at each updateProgress(), so later
    // changes of source are picked up without another call.
    window.setProgressSource(&source);
    // Changes the bar behind the window's back. If the next update wrote the unchanged 300 again,
    // the 5 would be lost.
    window.progressBar()->setValue(5);
    window.updateProgress(); // the value last shown: nothing to do
    EXPECT_EQ(window.value(), 5);
    source = 4000;
    window.updateProgress();
    EXPECT_EQ(window.value(), 4000);
    // source is declared after the window and so is gone before it; clearing the pointer keeps the
    // window from holding the address of a dead variable.
    window.setProgressSource(nullptr);
}

TEST(ProgressWindow, TextIsDrawnAtOnceAndClosingEmitsFinished0)
{
    GuiTest::app();
    VorlaProgressWindow window;
    bool timerRan = false;
    // A timer of 0 ms fires as soon as events are processed, so the flag shows whether setText()
    // did that. Code calling setText() must therefore expect other handlers to run during the
    // call.
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    window.setText(QStringLiteral("Step one"));
    EXPECT_EQ(window.text(), QStringLiteral("Step one"));
    EXPECT_TRUE(timerRan); // pending events ran inside the call
    window.SetStatus(QStringLiteral("Step two"));
    EXPECT_EQ(window.text(), QStringLiteral("Step two"));

    QSignalSpy finished(&window, &QDialog::finished);
    window.show();
    pump(20);
    EXPECT_TRUE(window.isVisible()); // show() never blocks
    window.close();
    ASSERT_EQ(finished.count(), 1);
    // 0 is QDialog::Rejected, the result of a dialog closed without being accepted.
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
}

// ---- VorlaComboBox ----------------------------------------------------------------------------

TEST(ComboBox, ReportsEveryClosingOfItsList)
{
    GuiTest::useStyle("ModernDarkShadow");
    QWidget top;
    // The parent owns the combo box, so it is not deleted by hand.
    auto* combo = new VorlaComboBox(&top);
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    top.show();
    pump(20);
    QSignalSpy hidden(combo, &VorlaComboBox::popupHided);

    combo->showPopup();
    pump(20);
    ASSERT_TRUE(combo->view()->isVisible());
    // Moves from item 0 to item 1, so the choice made with Return shows up as a changed index.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return); // a choice
    pump(20);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(combo->currentIndex(), 1);

    combo->showPopup();
    pump(20);
    // Escape closes the list without choosing. The signal still comes, so it tells that the list
    // closed and not that the selection changed.
    QTest::keyClick(combo->view(), Qt::Key_Escape); // no choice
    pump(20);
    EXPECT_EQ(hidden.count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);
}

TEST(ComboBox, EditabilityKeepsTheCurrentItem)
{
    GuiTest::useStyle("ModernDarkShadow");
    VorlaComboBox combo;
    combo.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    // Item 0 is current by default, so choosing item 1 makes a reset during the switch visible.
    combo.setCurrentIndex(1);
    combo.setEditable(true);
    EXPECT_TRUE(combo.isEditable());
    EXPECT_EQ(combo.currentIndex(), 1);
    combo.setEditable(false);
    EXPECT_FALSE(combo.isEditable());
    EXPECT_EQ(combo.currentIndex(), 1);
}

// ---- VorlaStyledPushBTab -----------------------------------------------------------------------

namespace {

// A shadow style that records the tab elements it is asked to draw.
template <class Base>
class RecordingStyle : public Base {
public:
    using typename Base::ControlElement;
    // Notes the tab's option and then draws through the real style, so recording leaves the
    // picture unchanged.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == QStyle::CE_CustomBase + 4) {
            // The cast gives null when the option is of another type. That case is recorded as "no
            // option", so the test fails with a readable text instead of crashing.
            const auto* tab = qstyleoption_cast<const StyledPushTabOption*>(option);
            tabs.append(tab ? QStringLiteral("%1 %2 %3 %4")
                                  .arg(tab->text)
                                  .arg(tab->checked)
                                  .arg(tab->enabled)
                                  .arg(tab->marker)
                            : QStringLiteral("no option"));
        }
        Base::drawControl(element, option, painter, widget);
    }
    // drawControl() is const, so the record has to be mutable for it to be filled there.
    mutable QStringList tabs;
};

} // namespace

TEST(StyledPushTab, PairIsExclusiveAndNeverTakesFocus)
{
    GuiTest::useStyle("ModernDarkShadow");
    QWidget bar;
    auto* after = new VorlaStyledPushBTab(&bar);
    // Auto-exclusive buttons uncheck each other only among siblings, so both need the same parent.
    auto* before = new VorlaStyledPushBTab(&bar);
    after->setText(QStringLiteral("After"));
    before->setText(QStringLiteral("Before"));
    EXPECT_TRUE(after->isCheckable());
    EXPECT_TRUE(after->autoExclusive());
    EXPECT_TRUE(after->isFlat());
    EXPECT_FALSE(after->marker());
    EXPECT_EQ(after->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(after->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    bar.show();
    pump(20);
    EXPECT_EQ(after->height(), 20);
    QTest::mouseClick(after, Qt::LeftButton);
    EXPECT_TRUE(after->isChecked());
    QTest::mouseClick(before, Qt::LeftButton);
    EXPECT_TRUE(before->isChecked());
    EXPECT_FALSE(after->isChecked());
    EXPECT_FALSE(after->hasFocus());
    EXPECT_FALSE(before->hasFocus());
}

template <class Base>
void checkTabDrawing()
{
    // Kept as the concrete recording type so the test can read its list after the style has been
    // applied.
    auto* style = new RecordingStyle<Base>;
    Vorla::Style::applyStyle(style, 1.0);
    VorlaStyledPushBTab tab;
    tab.setText(QStringLiteral("After"));
    tab.setChecked(true);
    tab.resize(80, 20);
    // Paints the widget at once without showing it, so the style has been asked to draw by the
    // time the call returns.
    tab.grab();
    // A failed assertion leaves just this helper, so the checks for the remaining styles still
    // run.
    ASSERT_FALSE(style->tabs.isEmpty());
    // Text, checked, enabled and marker in that order, with flags written as 1 or 0. After
    // setEnabled(false) only the enabled flag drops, giving "Before 1 0 0".
    EXPECT_EQ(style->tabs.last(), QStringLiteral("After 1 1 0"));
    tab.setEnabled(false);
    tab.setText(QStringLiteral("Before"));
    tab.grab();
    EXPECT_EQ(style->tabs.last(), QStringLiteral("Before 1 0 0"));
    // The application palette comes back after a style change.
    tab.setPalette(QPalette(Qt::red));
    Vorla::Style::applyStyle(Vorla::Style::createStyle(QStringLiteral("ModernDarkShadow")), 1.0);
    EXPECT_EQ(tab.palette().color(QPalette::Window), QGuiApplication::palette().color(QPalette::Window));
}

TEST(StyledPushTab, ProgramStylesDrawTheTabElement)
{
    // The application object has to exist before the styles and widgets inside the helper are
    // created.
    GuiTest::app();
    checkTabDrawing<Vorla::Style::ModernDarkShadow>();
    checkTabDrawing<Vorla::Style::ModernLightShadow>();
    checkTabDrawing<Vorla::Style::ModernMidShadow>();
}

TEST(StyledPushTab, ForeignStylesPaintAPlainButtonWithItsText)
{
    GuiTest::useStyle("Fusion");
    VorlaStyledPushBTab tab;
    tab.setText(QStringLiteral("Before"));
    tab.resize(80, 20);
    const QImage image = tab.grab().toImage();
    // The text leaves dark pixels on Fusion's light button.
    int dark = 0;
    // Each comparison adds 1 for a pixel with a grey value below 100. Requiring more than 10 keeps
    // a few stray dark pixels from passing as text.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);
}
