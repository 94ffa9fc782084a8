// The options dialog alone on an X server (Xvfb 1920 x 1080, where the scale
// chooser offers up to 200 %): a scale change re-creates the style, and
// screenshots for a person to look at.

#include "OptionsTestSupport.h"

#include "gpu/GpuTestSupport.h"

#include <QPushButton>
#include <QTest>

using namespace OptionsTest;

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new Application);

} // namespace

// Only the scale changes, from Auto to 150 %: the current style is created
// again and installed at 1.5.
TEST_F(Options, AScaleChangeRecreatesTheCurrentStyleAtTheNewScale)
{
    const QStyle* style = QApplication::style();
    const QString name = style->objectName();
    OptionsUI dialog;
    ASSERT_EQ(dialog.scaleCombo->currentIndex(), 0);
    EXPECT_EQ(runModal(dialog,
                       [](OptionsUI& d) {
                           choose(d.scaleCombo, 1.5);
                           d.btnOk->click();
                       }),
              QDialog::Accepted);
    EXPECT_NE(QApplication::style(), style);
    EXPECT_EQ(QApplication::style()->objectName(), name);
    EXPECT_EQ(Vorla::Style::scaleFactor(), 1.5);
    EXPECT_EQ(settings().value("UIScale").toDouble(), 1.5);
    EXPECT_EQ(settings().value("Style").toString(), name);

    // The next dialog shows the stored scale and starts from it.
    OptionsUI next;
    EXPECT_EQ(next.scaleCombo->currentData().toDouble(), 1.5);
    EXPECT_EQ(next.initialScale(), 1.5);
}

TEST_F(Options, Screenshots)
{
    const struct {
        const char* style;
        double scale;
    } cases[] = {{"ModernDarkShadow", 1.0}, {"ModernLightShadow", 1.0}, {"ModernMidShadow", 1.0},
                 {"ModernDarkShadow", 1.5}};
    for (const auto& c : cases) {
        useStyle(c.style, c.scale);
        OptionsUI dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);
        EXPECT_GE(dialog.width(), int(420 * c.scale)) << c.style;
        const QString name = QStringLiteral("app_options_%1_%2").arg(QString::fromLatin1(c.style)).arg(c.scale);
        EXPECT_FALSE(GpuTest::writeScreenshot(dialog.grab().toImage(), name).isEmpty());
    }
}
