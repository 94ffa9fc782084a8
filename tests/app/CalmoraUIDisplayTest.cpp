// The settings panel under the program's default style on a real screen:
// screenshots of both groups and of the noise histogram, written to
// <build>/screenshots/app_settings_panel_*.png.

#include "AppTestSupport.h"

#include "app/CalmoraUI.h"
#include "app/PresetList.h"
#include "gui/HistogramView.h"
#include "gui/KernelServices.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace AppTest;

namespace {

void save(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(CALMORA_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    // grab() paints the widget into a pixmap, so windows lying over it do not show up in the
    // picture. A failed write is recorded under the file name and the test goes on.
    EXPECT_TRUE(widget->grab().save(dir + "/" + name)) << name.toStdString();
}

// Histograms shaped like a measured photograph's: most residuals small, a
// long tail, colour noise a little wider than luminance noise.
void sampleHistograms(int32_t (&luma)[256], int32_t (&chroma)[256])
{
    for (int k = 0; k < 256; ++k) {
        // Both curves are bell-shaped over k: luma starts at 40000 and is down to 24261 at k = 5,
        // chroma starts at 52000 and is down to 31540 at k = 8, which makes chroma the higher and
        // wider outline.
        luma[k] = int32_t(std::lround(40000.0 * std::exp(-k * k / (2.0 * 5.0 * 5.0))));
        chroma[k] = int32_t(std::lround(2 * 26000.0 * std::exp(-k * k / (2.0 * 8.0 * 8.0))));
    }
}

TEST(PanelScreenshots, BothGroupsAndTheHistogram)
{
    Vorla::GUI::installKernelServices();
    const auto app = englishApplication();
    Vorla::Style::applyStyle(Vorla::Style::createStyle(Vorla::Style::defaultStyleName()), 1.0);
    CalmoraUI panel;
    FltOption settings;
    settings.setDefaults();
    panel.setFilterSettings(settings);
    int32_t luma[256], chroma[256];
    sampleHistograms(luma, chroma);
    panel.setHistogram(luma, chroma);

    panel.setAIMode(true);
    panel.resize(280, panel.sizeHint().height());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Runs the event loop for a moment so that pending layout and paint events are handled before
    // the picture is taken.
    QTest::qWait(50);
    save(&panel, "app_settings_panel_ai.png");

    // The Strong Denoise preset: post-processing on.
    QList<Vorla::Preset> presets;
    ASSERT_TRUE(Vorla::readPresetFile(Vorla::kAIPresetList, presets));
    panel.applyPreset(presets[2]);
    // The size hint is asked again because a preset can change what the panel shows; the height
    // set before would otherwise be kept.
    panel.resize(280, panel.sizeHint().height());
    QTest::qWait(50);
    save(&panel, "app_settings_panel_ai_post.png");

    panel.setAIMode(false);
    panel.setFilterSettings(settings);
    settings.s_denoiseFilter.htBoxRestore = 1;
    panel.setFilterSettings(settings);
    panel.resize(280, panel.sizeHint().height());
    QTest::qWait(50);
    save(&panel, "app_settings_panel_classic.png");
    // The height the window gives it.
    panel.resize(280, 707);
    QTest::qWait(50);
    save(&panel, "app_settings_panel_classic_tall.png");

    auto* view = panel.findChild<Vorla::GUI::HistogramView*>("HistogramPixmap");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->hasData);
    EXPECT_EQ(view->height(), 50);
    save(view, "app_settings_panel_histogram.png");

    Vorla::GUI::HistogramView large;
    std::copy(std::begin(luma), std::end(luma), large.luma);
    std::copy(std::begin(chroma), std::end(chroma), large.chroma);
    // This view is filled without a panel, so the flag that CalmoraUI::setHistogram would work out
    // from the counts is set by hand.
    large.hasData = true;
    large.resize(400, 120);
    large.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&large));
    save(&large, "app_settings_panel_histogram_large.png");
}

// The histogram's hint as the window's hint panel shows it, in every
// language.
TEST(PanelScreenshots, HintsInEveryLanguage)
{
    const auto app = englishApplication();
    QWidget page;
    page.setStyleSheet("background: #dcdcdc;");
    auto* layout = new QVBoxLayout(&page);
    for (const char* language : {"en", "de", "fr", "es", "it", "pt", "jp", "ru", "cn"}) {
        // The switch comes before the panel is built, so the panel takes its texts in this
        // language from the start.
        app->switchLanguage(language);
        CalmoraUI panel;
        auto* label = new QLabel(&page);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setFixedWidth(420);
        // The panel lives for one round of the loop only. The label belongs to the page and keeps
        // its own text, so all the hints are still there for the picture at the end.
        label->setText(panel.findChild<QWidget*>("HistogramPixmap")->statusTip());
        layout->addWidget(label);
    }
    page.adjustSize();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    save(&page, "app_settings_panel_hints.png");
}

} // namespace
