// The settings panel: its form, settings and presets in and out, which user
// edits it reports, the histogram hand-over and its texts.

#include "AppTestSupport.h"
#include "gui/GuiTestSupport.h"

#include "app/CalmoraUI.h"
#include "app/PresetList.h"
#include "filter/ScriptParameters.h"
#include "gui/HistogramView.h"
#include "gui/VorlaParam.h"
#include "gui/VorlaParamDouble.h"
#include "kernel/VorlaApplication.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace AppTest;
using Vorla::Preset;

namespace {

// Every field of the record (padding aside), one per line.
std::string fields(const FltOption& o)
{
    // The record is compared as text so that a failed check prints the differing field by name.
    // Fields without a control, such as patchRadius and reserved, are listed too, which lets the
    // tests notice when the panel leaves them at a wrong value.
    const s_denoiseFilter& f = o.s_denoiseFilter;
    const s_denoiseSharp& s = o.s_denoiseSharp;
    return QStringLiteral("currMode %1\ncurAImode %2\npostAI %3\nap_post_sharpen %4\nap_post_refineEdges %5\n"
                          "chkUseOldAlg %6\nchkAutoMode %7\nLmAmount %8\nLmNoise %9\n")
               .arg(o.currMode).arg(o.curAImode).arg(o.postAI).arg(o.ap_post_sharpen).arg(o.ap_post_refineEdges)
               .arg(o.chkUseOldAlg).arg(o.chkAutoMode).arg(o.LmAmount).arg(f.LmNoise)
               .toStdString() +
           QStringLiteral("LmSmooth %1\nCrNoise %2\nCrSmooth %3\nBlurLerp %4\nhtBoxRestore %5\nhtBlurRadius %6\n"
                          "patchRadius %7\nhalfSizeBox %8\n")
               .arg(f.LmSmooth).arg(f.CrNoise).arg(f.CrSmooth).arg(f.BlurLerp).arg(f.htBoxRestore)
               .arg(f.htBlurRadius).arg(f.patchRadius).arg(f.halfSizeBox)
               .toStdString() +
           QStringLiteral("sharpenEnabled %1\nunsharpAmount %2\nunsharpRadius %3\nrefineEdges %4\nreserved %5\n")
               .arg(s.sharpenEnabled).arg(s.unsharpAmount).arg(s.unsharpRadius).arg(s.refineEdges).arg(o.reserved)
               .toStdString();
}

FltOption defaults()
{
    FltOption o;
    o.setDefaults();
    return o;
}

// A record whose every panel field differs from its default.
FltOption edited()
{
    // currMode, chkUseOldAlg, patchRadius, sharpenEnabled, unsharpRadius and reserved stay at
    // their defaults, since filling the panel does not take them over and a round trip would
    // otherwise not compare equal. The numeric values differ from one another, so two rows wired
    // to each other's field show up as a mismatch.
    FltOption o = defaults();
    o.curAImode = 2;
    o.postAI = 1;
    o.ap_post_sharpen = 41;
    o.ap_post_refineEdges = 42;
    o.chkAutoMode = 1;
    o.LmAmount = 43;
    o.s_denoiseFilter.LmNoise = 44;
    o.s_denoiseFilter.LmSmooth = 45;
    o.s_denoiseFilter.CrNoise = 46;
    o.s_denoiseFilter.CrSmooth = 47;
    o.s_denoiseFilter.BlurLerp = 48;
    o.s_denoiseFilter.htBoxRestore = 1;
    o.s_denoiseFilter.htBlurRadius = 37;
    o.s_denoiseFilter.halfSizeBox = 13;
    o.s_denoiseSharp.unsharpAmount = 49;
    o.s_denoiseSharp.refineEdges = 50;
    return o;
}

FltOption read(const CalmoraUI& panel)
{
    // The result is compared over the whole record, so getFilterSettings has to fill the fields
    // that no control holds as well.
    FltOption o;
    panel.getFilterSettings(o);
    return o;
}

QString optionKeys(const Preset& p)
{
    // The order of the list is kept in the text, for example "kALN=44 kALS=45", so a comparison
    // checks the position of the options and not just their values.
    QStringList out;
    for (const Vorla::PresetOption& o : p.options)
        out << QString::fromStdString(scriptKeyText(uint32_t(o.key))) + "=" + o.value;
    return out.join(' ');
}

// Every test gets a new application and a new panel, so no test sees the language, mode or
// settings another one left behind.
class Panel : public ::testing::Test {
protected:
    void SetUp() override { panel.resize(297, 707); }
    template <typename T>
    T* child(const char* name)
    {
        // Controls are found by object name, which makes those names part of what the form must
        // keep: renaming one fails the tests here even if the panel looks the same.
        T* w = panel.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    VorlaParam* row(const char* name) { return child<VorlaParam>(name); }
    QCheckBox* autoMode() { return child<QCheckBox>("chkAutoMode"); }

    // Members are destroyed in reverse order of declaration, so the panel is gone before the
    // application object. Qt widgets need that object during their whole life; swapping these two
    // lines would break both ends.
    std::unique_ptr<VorlaApplication> app = englishApplication(); // before the panel
    CalmoraUI panel;
};

// ---- form ---------------------------------------------------------------------

TEST_F(Panel, FormAfterConstruction)
{
    EXPECT_EQ(panel.objectName(), "CalmoraUIClass");
    EXPECT_EQ(panel.minimumWidth(), 200);
    // isHidden() asks whether the widget itself was hidden. It gives a useful answer here although
    // the panel has not been shown, when isVisible() would be false for every child.
    EXPECT_TRUE(autoMode()->isHidden());
    EXPECT_TRUE(child<QCheckBox>("chkUseOldAlg")->isHidden());
    EXPECT_EQ(child<QCheckBox>("chkUseOldAlg")->text(), "Use Old Algorithm");
    EXPECT_TRUE(row("p_blend")->isHidden());
    EXPECT_EQ(row("p_blend")->value(), 0);
    EXPECT_EQ(row("p_blend")->spinBox()->maximum(), 100);
    EXPECT_FALSE(child<QGroupBox>("grPostAI")->isChecked());
    EXPECT_TRUE(child<QGroupBox>("grPostAI")->isCheckable());
    EXPECT_TRUE(child<QGroupBox>("grPostAI")->isFlat());
    EXPECT_TRUE(child<QGroupBox>("htBoxRestore")->isCheckable());
    EXPECT_FALSE(child<QGroupBox>("htBoxRestore")->isFlat());
    EXPECT_TRUE(child<QRadioButton>("rb_Low")->isChecked());
    EXPECT_EQ(row("ap_post_sharpen")->value(), 100);
    EXPECT_EQ(row("LmAmountLabel")->spinBox()->suffix(), " %");

    const QList<std::tuple<const char*, int, int>> ranges = {
        {"ap_post_refineEdges", 0, 100}, {"ap_post_sharpen", 0, 100}, {"LmAmountLabel", 0, 100},
        {"halfSizeBox", 1, 20},          {"LmNoiseLabel", 0, 100},    {"LmSmoothLabel", 0, 100},
        {"CrNoiseLabel", 0, 100},        {"CrSmoothLabel", 0, 100},   {"BlurLerpLabel", 0, 100},
        {"refineEdges", 0, 100},         {"unsharpAmount", 0, 100}};
    for (const auto& [name, lo, hi] : ranges) {
        EXPECT_EQ(row(name)->spinBox()->minimum(), lo) << name;
        EXPECT_EQ(row(name)->spinBox()->maximum(), hi) << name;
    }
    auto* blur = child<VorlaParamDouble>("htBlurRadius");
    // The slider of this row counts in tenths and the spin box shows the real value: 5 to 50 on
    // the slider stand for 0.5 to 5.0 in the box. The record holds the tenths.
    EXPECT_EQ(blur->slider()->minimum(), 5);
    EXPECT_EQ(blur->slider()->maximum(), 50);
    EXPECT_EQ(blur->spinBox()->decimals(), 1);
    EXPECT_DOUBLE_EQ(blur->spinBox()->minimum(), 0.5);
    EXPECT_DOUBLE_EQ(blur->spinBox()->maximum(), 5.0);

    auto* view = child<Vorla::GUI::HistogramView>("HistogramPixmap");
    EXPECT_EQ(view->minimumHeight(), 50);
    EXPECT_EQ(view->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(view->parentWidget()->objectName(), "htBoxRestore");
}

TEST_F(Panel, ModeAndAlgorithmSwitches)
{
    panel.setAIMode(false);
    EXPECT_TRUE(child<QGroupBox>("gr_AI")->isHidden());
    EXPECT_FALSE(child<QGroupBox>("gr_Old")->isHidden());
    // In the record, currMode is 1 for the classic group and 0 for the AI group.
    EXPECT_EQ(read(panel).currMode, 1);
    panel.setAIMode(true);
    EXPECT_FALSE(child<QGroupBox>("gr_AI")->isHidden());
    EXPECT_TRUE(child<QGroupBox>("gr_Old")->isHidden());
    EXPECT_EQ(read(panel).currMode, 0);

    // ChangeMode shows the group of the current mode again.
    child<QGroupBox>("gr_Old")->show();
    // The classic group was shown by hand against the mode, so this call has something to put
    // right; the mode itself does not change.
    panel.ChangeMode();
    EXPECT_TRUE(child<QGroupBox>("gr_Old")->isHidden());
    EXPECT_FALSE(child<QGroupBox>("gr_AI")->isHidden());

    panel.setUseOldAlgorithm(true);
    EXPECT_TRUE(panel.isOldAlgorithm());
    // The row for halfSizeBox is offered only while the old algorithm is off, so switching back
    // has to bring it up again.
    EXPECT_TRUE(row("halfSizeBox")->isHidden());
    EXPECT_EQ(read(panel).chkUseOldAlg, 1);
    panel.setUseOldAlgorithm(false);
    EXPECT_FALSE(panel.isOldAlgorithm());
    EXPECT_FALSE(row("halfSizeBox")->isHidden());
}

// ---- settings in and out ------------------------------------------------------------

TEST_F(Panel, RecordsRoundTrip)
{
    panel.setFilterSettings(defaults());
    EXPECT_EQ(fields(read(panel)), fields(defaults()));

    panel.setFilterSettings(edited());
    EXPECT_EQ(fields(read(panel)), fields(edited()));
    EXPECT_TRUE(child<QRadioButton>("rb_Noisy")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("rb_Low")->isChecked());
    // The record's 37 is shown as 3.7, and the comparison above shows that it is read back as 37
    // without a rounding loss.
    EXPECT_DOUBLE_EQ(child<VorlaParamDouble>("htBlurRadius")->spinBox()->value(), 3.7);

    // Fields without a control come back at their defaults; the mode and the
    // old-algorithm switch are the panel's.
    FltOption other = edited();
    other.currMode = 1;
    other.chkUseOldAlg = 1;
    other.s_denoiseFilter.patchRadius = 9;
    other.s_denoiseSharp.sharpenEnabled = 0;
    other.s_denoiseSharp.unsharpRadius = 9;
    other.reserved = 9;
    // The panel is in AI mode with the old algorithm off, so the 1 in both fields must not come
    // through. The three 9s and the cleared sharpenEnabled have no control to hold them and are
    // replaced by defaults on reading. What remains is exactly the edited record.
    panel.setFilterSettings(other);
    EXPECT_EQ(fields(read(panel)), fields(edited()));
    EXPECT_FALSE(panel.isOldAlgorithm());
}

TEST_F(Panel, FillingThePanelReportsNoEdit)
{
    // One spy watches the whole test: values set by the program, through records or presets and
    // even when they are clamped, must not look like edits of the user.
    QSignalSpy spy(&panel, &CalmoraUI::valueChanged);
    panel.setFilterSettings(edited());
    panel.setFilterSettings(defaults());
    FltOption wild = edited();
    wild.curAImode = 1;
    wild.LmAmount = 400;
    wild.s_denoiseFilter.htBlurRadius = -3;
    panel.setFilterSettings(wild);
    Preset everything;
    // Taken while the panel holds the out-of-range record, so the preset carries the values the
    // rows made of it, and applying it over the defaults moves many controls at once.
    panel.toPresetOptions(everything);
    panel.setFilterSettings(defaults());
    panel.applyPreset(everything);
    EXPECT_EQ(spy.count(), 0);
    // Out-of-range values are clamped by the rows.
    panel.setFilterSettings(wild);
    // 400 ends at the row's maximum of 100, and the -3 tenths end at the slider's minimum of 5,
    // which is 0.5 in the spin box.
    EXPECT_EQ(read(panel).LmAmount, 100);
    EXPECT_EQ(read(panel).s_denoiseFilter.htBlurRadius, 5);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(Panel, ModelChoiceAndMoireSwitchOfOddRecords)
{
    // The models are numbered 0 to 2. One past the end, a negative and a far-off number all fall
    // back to model 0 and do not leave the three buttons without a choice.
    for (int mode : {3, -1, 1000}) {
        FltOption o = edited();
        o.curAImode = mode;
        panel.setFilterSettings(o);
        EXPECT_TRUE(child<QRadioButton>("rb_Low")->isChecked()) << mode;
        EXPECT_FALSE(child<QRadioButton>("rb_Noisy")->isChecked()) << mode;
        EXPECT_EQ(read(panel).curAImode, 0) << mode;
    }
    // Only a byte of exactly 1 switches the group on. 2 and 255 count as off although they are not
    // zero, so a plain test for non-zero would fail here.
    for (const auto& [byte, checked] : {std::pair<uint8_t, bool>{1, true}, {2, false}, {255, false}, {0, false}}) {
        FltOption o = defaults();
        o.s_denoiseFilter.htBoxRestore = byte;
        panel.setFilterSettings(o);
        EXPECT_EQ(child<QGroupBox>("htBoxRestore")->isChecked(), checked) << int(byte);
    }
}

TEST_F(Panel, ModeFollowsOnlySetAIMode)
{
    FltOption o = defaults();
    o.currMode = 1;
    panel.setFilterSettings(o);
    EXPECT_EQ(read(panel).currMode, 0);
    Preset classic;
    classic.setInt(ScriptKey_currMode, 1);
    // The mode in a preset matters when the preset is expanded into a record, but applying it to
    // the panel does not switch the panel. Whoever wants the other group has to call setAIMode.
    panel.applyPreset(classic);
    EXPECT_EQ(read(panel).currMode, 0);
    panel.setAIMode(false);
    // The same rule in the other direction: the default record has currMode 0, yet the panel stays
    // in classic mode.
    panel.setFilterSettings(defaults());
    EXPECT_EQ(read(panel).currMode, 1);
}

// ---- user edits -----------------------------------------------------------------

// Types text over the spin box's text and presses Return.
void type(QAbstractSpinBox* spin, const QString& text)
{
    // selectAll() leaves out the suffix, so typing over "30 %" replaces the number and keeps the "
    // %". Return then commits the text, which is the point at which a row reports its value.
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
}

TEST_F(Panel, CommittedRowValuesAreReportedOnce)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QStringList noiseRows = {"LmNoiseLabel", "LmSmoothLabel", "CrNoiseLabel", "CrSmoothLabel"};
    const QStringList rows = noiseRows + QStringList{"LmAmountLabel", "halfSizeBox", "BlurLerpLabel", "refineEdges",
                                                     "unsharpAmount", "ap_post_sharpen", "ap_post_refineEdges"};
    for (const QString& name : rows) {
        SCOPED_TRACE(name.toStdString());
        FltOption o = defaults();
        // Automatic levels are turned on again in every round, because the noise rows turn them
        // off and the check below needs to see that happen or not happen.
        o.chkAutoMode = 1;
        o.postAI = 1; // else the post-processing rows are disabled
        panel.setFilterSettings(o);
        QSignalSpy spy(&panel, &CalmoraUI::valueChanged);
        VorlaParam* r = row(name.toLatin1().constData());
        // The typed number has to differ from the current one, or there would be no change to
        // report: a row at 7 gets 8, any other gets 7. Both lie inside the range of all the rows,
        // including halfSizeBox with its 1 to 20.
        type(r->spinBox(), QString::number(r->value() == 7 ? 8 : 7));
        EXPECT_EQ(spy.count(), 1);
        // A noise level set by hand ends automatic levels.
        EXPECT_EQ(autoMode()->isChecked(), !noiseRows.contains(name));
        EXPECT_EQ(r->value(), r->value() == 7 ? 7 : 8);
    }

    QSignalSpy spy(&panel, &CalmoraUI::valueChanged);
    FltOption o = defaults();
    // An unchecked QGroupBox disables what it holds, so the group is switched on before the blur
    // radius is typed.
    o.s_denoiseFilter.htBoxRestore = 1;
    o.chkAutoMode = 1;
    panel.setFilterSettings(o);
    type(child<VorlaParamDouble>("htBlurRadius")->spinBox(), "2.5");
    EXPECT_EQ(spy.count(), 1);
    // The 2.5 typed into the spin box comes back as 25 tenths. The blur radius is not one of the
    // noise levels, so automatic levels stay on.
    EXPECT_EQ(read(panel).s_denoiseFilter.htBlurRadius, 25);
    EXPECT_TRUE(autoMode()->isChecked());
}

TEST_F(Panel, SliderDragsAreReportedOnRelease)
{
    panel.setFilterSettings(defaults());
    // The noise rows belong to the classic settings, so that mode is chosen before the panel is
    // shown; the mouse events need a slider that is laid out and visible.
    panel.setAIMode(false);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy spy(&panel, &CalmoraUI::valueChanged);
    QSlider* slider = row("LmNoiseLabel")->slider();
    const QPoint at = GuiTest::handleCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at);
    // A drag step has no button of its own but lists the left one as held. sendEvent() delivers it
    // before returning, so the slider has already moved when the next check runs.
    QMouseEvent move(QEvent::MouseMove, at + QPoint(40, 0), slider->mapToGlobal(at + QPoint(40, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    EXPECT_GT(slider->value(), 30);
    // The value follows the mouse during the drag while the report waits for the release. A drag
    // thus gives one report, not one for every step on the way.
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 0));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(read(panel).s_denoiseFilter.LmNoise, slider->value());
}

TEST_F(Panel, ModelChoiceIsReportedOncePerChange)
{
    panel.setAIMode(true);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy spy(&panel, &CalmoraUI::valueChanged);
    // On the indicator: the buttons are wider than what they answer to.
    auto click = [](QRadioButton* radio) {
        QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(6, radio->height() / 2));
    };
    auto* hard = child<QRadioButton>("rb_Hard");
    click(hard);
    // Choosing another model switches one radio button off and another on, which are two toggles,
    // but the panel must report a single edit.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(read(panel).curAImode, 1);
    click(hard);
    // A click on the button that is already chosen changes nothing and adds no report.
    EXPECT_EQ(spy.count(), 1);
    click(child<QRadioButton>("rb_Noisy"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(read(panel).curAImode, 2);
}

TEST_F(Panel, GroupSwitchesAreReported)
{
    panel.setFilterSettings(defaults());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy spy(&panel, &CalmoraUI::valueChanged);
    auto* moire = child<QGroupBox>("htBoxRestore");
    // Setting this group from code is reported like a click. The silence while a record or preset
    // is filled in therefore has to come from the panel's own filling, not from the way the group
    // is changed.
    moire->setChecked(true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(read(panel).s_denoiseFilter.htBoxRestore, 1);

    // The post-processing group reports a click on its check box.
    auto* post = child<QGroupBox>("grPostAI");
    // The check box of a group box is no widget of its own, so its place is worked out by asking
    // the style with an option that describes the group: same title, flat frame, label and check
    // box present. If the group's look changes in the form, this description has to follow, or the
    // click may miss.
    QStyleOptionGroupBox opt;
    opt.initFrom(post);
    opt.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
    opt.text = post->title();
    opt.features = QStyleOptionFrame::Flat;
    opt.state |= QStyle::State_On;
    const QRect box = post->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, post);
    QTest::mouseClick(post, Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(read(panel).postAI, 1);
}

// ---- presets ----------------------------------------------------------------------

TEST_F(Panel, PresetOptionsInTheirOrder)
{
    panel.setFilterSettings(edited());
    panel.setUseOldAlgorithm(true);
    Preset p;
    // Two options are put in beforehand to show how existing ones are treated: they keep their
    // place at the front, LmNoise has its text "old" replaced by 44, and the missing options are
    // added behind them. currMode stays as it was, since the panel does not write it.
    p.setInt(ScriptKey_currMode, 1);
    p.setText(ScriptKey_LmNoise, "old");
    panel.toPresetOptions(p);
    EXPECT_EQ(optionKeys(p).toStdString(),
              "kMNo=1 kALN=44 kMAI=2 kPAI=1 kPSH=41 kPED=42 kASt=1 kAMo=1 kALA=43 kALS=45 kACN=46 kACS=47 kABL=48 "
              "kAUA=49 kAUf=50 kABU=1 kABS=37 kAHB=13");
    Preset fresh;
    panel.toPresetOptions(fresh);
    // An empty preset gets the options in the panel's own order, with kALN between kALA and kALS,
    // and no kMNo at all.
    EXPECT_EQ(optionKeys(fresh).toStdString(),
              "kMAI=2 kPAI=1 kPSH=41 kPED=42 kASt=1 kAMo=1 kALA=43 kALN=44 kALS=45 kACN=46 kACS=47 kABL=48 "
              "kAUA=49 kAUf=50 kABU=1 kABS=37 kAHB=13");
    // And back.
    panel.setFilterSettings(defaults());
    panel.applyPreset(fresh);
    FltOption expected = edited();
    // The old-algorithm switch was turned on before and neither a record nor a preset turns it
    // off, so it is expected on top of the edited values.
    expected.chkUseOldAlg = 1;
    EXPECT_EQ(fields(read(panel)), fields(expected));
}

TEST_F(Panel, PresetsExpandOverTheDefaults)
{
    panel.setAIMode(false);
    panel.setUseOldAlgorithm(true);
    Preset p;
    p.setInt(ScriptKey_LmNoise, 40);
    FltOption o;
    // Expansion starts from the defaults, lays the preset's options over them and fills the mode
    // and the old-algorithm switch from the panel. Here that gives LmNoise 40, currMode 1 and
    // chkUseOldAlg 1.
    panel.fromPresetOptions(p, o);
    FltOption expected = defaults();
    expected.s_denoiseFilter.LmNoise = 40;
    expected.currMode = 1;
    expected.chkUseOldAlg = 1;
    EXPECT_EQ(fields(o), fields(expected));

    // The preset's own mode wins; a model out of range becomes 0; the
    // preset's old-algorithm switch is ignored.
    panel.setUseOldAlgorithm(false);
    p.setInt(ScriptKey_currMode, 0);
    p.setInt(ScriptKey_curAImode, 5);
    p.setBool(ScriptKey_chkUseOldAlg, true);
    p.setBool(ScriptKey_htBoxRestore, true);
    p.setText(ScriptKey_LmSmooth, "abc");
    // The model 5 becomes 0, the text "abc" becomes 0 and not the default of LmSmooth, and the
    // preset's currMode 0 beats the panel, which is still in classic mode.
    panel.fromPresetOptions(p, o);
    expected.currMode = 0;
    expected.chkUseOldAlg = 0;
    expected.s_denoiseFilter.htBoxRestore = 1;
    expected.s_denoiseFilter.LmSmooth = 0;
    EXPECT_EQ(fields(o), fields(expected));
    panel.applyPreset(p);
    EXPECT_FALSE(panel.isOldAlgorithm());
    EXPECT_TRUE(child<QRadioButton>("rb_Low")->isChecked());
}

TEST_F(Panel, AnUnreadableIntegerFromAFileExpandsToZero)
{
    QBuffer buffer;
    buffer.setData("<preset_list version=\"1.0\" useStyle=\"aSVA\"><preset name=\"X\"><calmora_option id=\"1\">"
                   "<option id=\"kALN\" value=\"abc\"/></calmora_option></preset></preset_list>");
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader xml;
    QList<Preset> presets;
    // The preset must come through the reader even though one value is no number: the text is
    // kept, and turning it into an integer is left to the expansion.
    ASSERT_TRUE(Vorla::readPresetList(xml, &buffer, presets));
    ASSERT_EQ(presets.size(), 1);
    FltOption o;
    panel.fromPresetOptions(presets[0], o);
    EXPECT_EQ(o.s_denoiseFilter.LmNoise, 0);
    // An option that is absent keeps its default of 30, whereas the unreadable one above became 0.
    // The two cases must not be mixed up.
    EXPECT_EQ(o.s_denoiseFilter.LmSmooth, 30);
}

TEST_F(Panel, BuiltInClassicPresetsExpandToTheirTable)
{
    QList<Preset> presets;
    ASSERT_TRUE(Vorla::readPresetFile(Vorla::kClassicPresetList, presets));
    // LmAmount, halfSizeBox, LmNoise, LmSmooth, CrNoise, CrSmooth, BlurLerp,
    // unsharpAmount, refineEdges, htBoxRestore, htBlurRadius.
    const QList<std::vector<int>> table = {
        {100, 17, 84, 83, 29, 38, 16, 23, 10, 0, 10}, {90, 8, 22, 17, 90, 31, 60, 5, 40, 0, 10},
        {86, 6, 73, 63, 88, 58, 50, 65, 88, 0, 10},   {100, 16, 85, 73, 89, 88, 80, 100, 0, 0, 10},
        {70, 8, 29, 20, 60, 55, 50, 1, 0, 0, 10},     {70, 8, 60, 55, 31, 18, 55, 3, 0, 0, 10},
        {100, 5, 57, 73, 46, 33, 66, 34, 35, 0, 10},  {85, 8, 57, 20, 55, 65, 90, 20, 15, 0, 10},
        {100, 17, 50, 83, 50, 84, 80, 23, 10, 0, 10}, {90, 8, 78, 74, 24, 16, 70, 10, 40, 0, 10},
        {90, 8, 33, 23, 90, 31, 60, 5, 40, 1, 10},    {50, 8, 0, 0, 81, 58, 0, 1, 35, 1, 10},
        {70, 8, 37, 25, 60, 55, 50, 1, 0, 1, 10}};
    // Stops the test on a mismatch, because the loop uses one index for both lists. A preset added
    // to or moved in the built-in list needs the same change in the table.
    ASSERT_EQ(presets.size(), table.size());
    panel.setAIMode(false);
    for (int i = 0; i < table.size(); ++i) {
        const std::vector<int>& v = table[i];
        FltOption expected = defaults();
        expected.currMode = 1;
        expected.LmAmount = v[0];
        expected.s_denoiseFilter.halfSizeBox = v[1];
        expected.s_denoiseFilter.LmNoise = v[2];
        expected.s_denoiseFilter.LmSmooth = v[3];
        expected.s_denoiseFilter.CrNoise = v[4];
        expected.s_denoiseFilter.CrSmooth = v[5];
        expected.s_denoiseFilter.BlurLerp = v[6];
        expected.s_denoiseSharp.unsharpAmount = v[7];
        expected.s_denoiseSharp.refineEdges = v[8];
        expected.s_denoiseFilter.htBoxRestore = uint8_t(v[9]);
        expected.s_denoiseFilter.htBlurRadius = v[10];
        FltOption o;
        // The preset is checked on two ways: expanded straight into a record here, and below
        // through the controls and read back. A fault in a row's range would show only on the
        // second.
        panel.fromPresetOptions(presets[i], o);
        EXPECT_EQ(fields(o), fields(expected)) << presets[i].name.toStdString();
        // Every classic value fits its row, so the panel shows it unchanged.
        panel.applyPreset(presets[i]);
        EXPECT_EQ(fields(read(panel)), fields(expected)) << presets[i].name.toStdString();
    }
}

TEST_F(Panel, BuiltInAIPresetsExpandToTheirTable)
{
    QList<Preset> presets;
    ASSERT_TRUE(Vorla::readPresetFile(Vorla::kAIPresetList, presets));
    // curAImode, postAI, ap_post_sharpen, ap_post_refineEdges.
    const QList<std::vector<int>> table = {{1, 0, 0, 100}, {2, 0, 80, 80}, {1, 1, 72, 12}, {0, 0, 25, 20}};
    ASSERT_EQ(presets.size(), table.size());
    panel.setAIMode(true);
    for (int i = 0; i < table.size(); ++i) {
        FltOption expected = defaults();
        expected.curAImode = table[i][0];
        expected.postAI = uint8_t(table[i][1]);
        expected.ap_post_sharpen = table[i][2];
        expected.ap_post_refineEdges = table[i][3];
        expected.LmAmount = 100;
        // The braces fill the fields by position, so this line depends on the order in which
        // s_denoiseFilter declares them. AI presets also carry the classic fields: LmSmooth, for
        // one, does not stay at its default of 30.
        expected.s_denoiseFilter = {0, 0, 0, 0, 0, 0, {}, 1, 2, 20};
        expected.s_denoiseSharp.unsharpAmount = 0;
        expected.s_denoiseSharp.refineEdges = 0;
        FltOption o;
        panel.fromPresetOptions(presets[i], o);
        EXPECT_EQ(fields(o), fields(expected)) << presets[i].name.toStdString();
        // The blur row holds at least 5 tenths.
        panel.applyPreset(presets[i]);
        // The expanded record keeps the small radius of the preset, while the row raises it to its
        // minimum. This is the one field in which the two results differ.
        expected.s_denoiseFilter.htBlurRadius = 5;
        EXPECT_EQ(fields(read(panel)), fields(expected)) << presets[i].name.toStdString();
    }
}

// ---- histogram ----------------------------------------------------------------------

TEST_F(Panel, HistogramDataIsHandedToTheView)
{
    auto* view = child<Vorla::GUI::HistogramView>("HistogramPixmap");
    int32_t luma[256] = {};
    int32_t chroma[256] = {};
    panel.setHistogram(luma, chroma);
    // Histograms of zeros are handed over without counting as data, and neither do the negative
    // counts set next: one count above zero is needed.
    EXPECT_FALSE(view->hasData);
    luma[7] = -5;
    chroma[255] = -1;
    panel.setHistogram(luma, chroma);
    EXPECT_FALSE(view->hasData);
    // Any positive count of either histogram counts as data, even one that
    // is not drawn.
    chroma[255] = 1;
    panel.setHistogram(luma, chroma);
    EXPECT_TRUE(view->hasData);
    EXPECT_EQ(view->chroma[255], 1);
    // The counts arrive in the view unchanged, negative ones included; deciding whether there is
    // data does not alter them.
    EXPECT_EQ(view->luma[7], -5);
    luma[0] = 3;
    chroma[255] = 0;
    panel.setHistogram(luma, chroma);
    EXPECT_TRUE(view->hasData);
    // A second hand-over replaces the earlier counts and does not add to them. The flag stays set
    // because luma[0] is now positive, so either histogram alone is enough.
    EXPECT_EQ(view->chroma[255], 0);
}

// ---- texts ------------------------------------------------------------------------

QStringList visibleTexts(CalmoraUI& panel)
{
    // The order of this list is fixed, since the texts are compared with a list in the same order
    // and also picked by index: 0 is LmAmountLabel and 16 is crBox.
    QStringList out;
    for (const char* name : {"LmAmountLabel", "halfSizeBox", "LmNoiseLabel", "LmSmoothLabel", "CrNoiseLabel",
                             "CrSmoothLabel", "BlurLerpLabel", "refineEdges", "unsharpAmount", "ap_post_refineEdges",
                             "ap_post_sharpen"})
        out << panel.findChild<VorlaParam*>(name)->caption()->text();
    out << panel.findChild<VorlaParamDouble*>("htBlurRadius")->caption()->text();
    for (const char* name : {"gr_AI", "gr_Old", "grPostAI", "lmBox", "crBox", "AdvBox", "htBoxRestore"})
        out << panel.findChild<QGroupBox*>(name)->title();
    for (const char* name : {"rb_Low", "rb_Hard", "rb_Noisy"})
        out << panel.findChild<QRadioButton*>(name)->text();
    return out;
}

TEST_F(Panel, EnglishTextsAndRetranslation)
{
    ASSERT_EQ(app->currentLanguage(), "en");
    const QStringList english = {
        "Fade", "Quality", "Noise Level", "Smooth Level", "Noise Level", "Smooth Level", "Microdetail",
        "Edge Intensity", "Sharpness", "Edge Intensity", "Sharpness", "Blur", "Noise Level", "Old Noise",
        "Post-Processing", "Luminance Noise", "Color Noise", "Improve Detail", QString::fromUtf8("Remove Moir\xc3\xa9"),
        "Weak Noise", "Strong Noise", "Strong Compression with Noise"};
    EXPECT_EQ(visibleTexts(panel), english);
    const QString heading = "<b><FONT COLOR=\"#18115A\">";
    EXPECT_TRUE(row("LmNoiseLabel")->statusTip().startsWith(heading + "Luminance Noise Level</FONT>"));
    EXPECT_TRUE(row("CrSmoothLabel")->statusTip().startsWith(heading + "Color Smooth Level</FONT>"));
    EXPECT_TRUE(child<QGroupBox>("htBoxRestore")->statusTip().startsWith(heading));
    const QString histogram = child<Vorla::GUI::HistogramView>("HistogramPixmap")->statusTip();
    EXPECT_TRUE(histogram.startsWith(heading + "Histogram</FONT>"));
    EXPECT_TRUE(histogram.contains("gray area") && histogram.contains("red area")) << histogram.toStdString();
    // The blur row has no hint of its own, so its status tip has to stay empty.
    EXPECT_TRUE(child<VorlaParamDouble>("htBlurRadius")->statusTip().isEmpty());
    for (const char* hidden : {"chkAutoMode"}) {
        EXPECT_TRUE(child<QWidget>(hidden)->statusTip().startsWith(heading)) << hidden;
    }
    EXPECT_TRUE(row("p_blend")->statusTip().startsWith(heading));

    // The panel already exists when the language changes, so this checks that it renews its texts
    // in place.
    app->switchLanguage("de");
    const QStringList german = visibleTexts(panel);
    // The literal is split because a hex escape takes in all the hex digits that follow: without
    // the break, the "be" of the word would be read as part of \x9c.
    EXPECT_EQ(german[0], QString::fromUtf8("\xc3\x9c" "berblenden"));
    EXPECT_EQ(german[16], "Farbrauschen");
    // This caption is the same in both languages, so it must survive the switch unchanged.
    EXPECT_EQ(child<QCheckBox>("chkUseOldAlg")->text(), "Use Old Algorithm");
    app->switchLanguage("en");
    // Going back must restore the full English list, which shows that the texts are looked up anew
    // and not translated from the German ones.
    EXPECT_EQ(visibleTexts(panel), english);
    EXPECT_EQ(child<QCheckBox>("chkUseOldAlg")->text(), "Use Old Algorithm");
}

} // namespace
