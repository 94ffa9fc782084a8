/*
 * Checks how colour palettes travel from XML text to the colours a style hands out. The first
 * tests pass short in-memory documents straight to the two readers: one yields a map from role id
 * to packed colour, the other overlays a base QPalette. Later tests go through VorlaStyle, which
 * finds Standard.palette and Extended.palette under its ResourcePath property and keeps what it
 * read. The last test also installs styles on the application, because the free lookup
 * extendedColor takes no style and answers from the installed one. Tests that use a style call
 * StyleTest::app() first, and the path is set before a palette is requested.
 */
#include "StyleTestSupport.h"

#include "styles/Palette.h"
#include "styles/VorlaStyle.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Vorla::Style;

namespace {

// Wraps body in a palette document whose DOCTYPE can be varied, so a test can make the type the
// only thing wrong with an otherwise valid text. The body goes directly before the closing tag and
// needs no newline of its own.
QString document(const QString& body, const QString& doctype = QStringLiteral("palette"))
{
    // Passing both strings to a single arg() call substitutes them in one pass, so a percent sign
    // followed by a digit inside doctype or body is not taken for another placeholder.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE %1>\n<palette version=\"1.0\">\n%2"
                          "</palette>\n")
        .arg(doctype, body);
}

// Starts from an empty map, so each entry in the result must come from the text, and an empty
// result means nothing was accepted.
ExtendedPaletteMap readExtended(const QString& text)
{
    QXmlStreamReader reader(text);
    return readExtendedPalette(reader, ExtendedPaletteMap());
}

// The base supplies the colours for whatever the text leaves out, and it is also the whole result
// when the text cannot be parsed.
QPalette readStandard(const QString& text, const QPalette& base = QPalette())
{
    QXmlStreamReader reader(text);
    return readStandardPalette(reader, base);
}

// A style of the family reading its palettes from a folder of the test.
VorlaStyle* styleReading(const QString& folder)
{
    // The style has no parent and is not installed, so the caller owns it; the tests put it in a
    // unique_ptr.
    auto* style = new VorlaStyle;
    // The path carries a closing slash, like the resource folders used further down.
    style->setProperty("ResourcePath", folder + QLatin1Char('/'));
    return style;
}

// Replaces any earlier content, since WriteOnly truncates the file. The data is flushed when the
// QFile goes out of scope, so a style can read it as soon as this returns.
void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    // A fatal assertion needs a void function and leaves only this helper; the calling test
    // carries on after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

} // namespace

// Ids are plain indexes, so inserting or reordering a name shifts the ones behind it and breaks
// both the enum values and the numeric keys used in the tests below.
TEST(Palette, RoleIdsArePositionsInTheNameList)
{
    const QStringList& names = extendedColorRoleNames();
    EXPECT_EQ(names.size(), 129);
    // Samples from the first index, 0, to the last, 128, each checked from name to id and back.
    // The spellings must match the list letter for letter.
    const std::pair<const char*, int> cases[] = {{"None", 0},           {"ToolButtonHighlight", 1},
                                                 {"ColorBasketDark", 22}, {"ViewportTilteScheme", 33},
                                                 {"TabBorder", 46},       {"TopBarBackground", 60},
                                                 {"WindowBase", 64},      {"ViewportSplitterLine", 68},
                                                 {"ViewportSplitterLineDisabled", 69},
                                                 {"NavigatorImageFrameColor", 87},
                                                 {"ImageWindowCentralWidgetColor", 101},
                                                 {"SliderRightColor", 128}};
    for (const auto& [name, id] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(extendedColorRoleId(QString::fromLatin1(name)), id);
        EXPECT_EQ(names.value(id), QString::fromLatin1(name));
    }
    // The enumerators are numbered separately from the string list, so the two have to be kept in
    // step by hand or by checks like these.
    EXPECT_EQ(int(ExtendedColorRole::TabBorder), 46);
    EXPECT_EQ(int(ExtendedColorRole::ViewportTilteScheme), 33);
    EXPECT_EQ(int(ExtendedColorRole::ImageWindowCentralWidgetColor), 101);
    EXPECT_EQ(int(ExtendedColorRole::SliderRightColor), 128);
    // Matching is case-sensitive, and an unknown name gives -1, which cannot be confused with the
    // valid id 0 of "None".
    EXPECT_EQ(extendedColorRoleId("tabborder"), -1);
}

TEST(Palette, ExtendedValueCounts)
{
    // For values that must be rejected, rgba is a filler and is not compared.
    struct Case {
        const char* value;
        bool present;
        QRgb rgba;
    };
    // Empty pieces are dropped before the numbers are counted, so ";10;;20;30" splits into 10, 20
    // and 30 and is accepted. Three numbers give an opaque colour, a fourth becomes the alpha, and
    // any other count here leaves the role out of the map.
    const Case cases[] = {{"74;74;74;74", true, qRgba(74, 74, 74, 74)},
                          {"96;96;96", true, qRgba(96, 96, 96, 255)},
                          {"10;20;30;", true, qRgba(10, 20, 30, 255)},
                          {";10;;20;30", true, qRgba(10, 20, 30, 255)},
                          {"1;2", false, 0},
                          {"1;2;3;4;5", false, 0},
                          {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const ExtendedPaletteMap map =
            readExtended(document(QStringLiteral("<color name=\"TabBorder\" active=\"%1\"/>\n").arg(c.value)));
        // Presence is checked before the value because a lookup of a missing key would return 0,
        // which is also a legal packed colour.
        ASSERT_EQ(map.contains(46), c.present);
        if (c.present) {
            EXPECT_EQ(map.value(46), c.rgba);
        }
    }
}

// The truncated text is cut at 120 characters, which falls just before the "/>" of its only
// colour, so the parser meets the end of input inside that element.
TEST(Palette, ExtendedElementsAndFailures)
{
    // A later element for a role replaces the earlier; unknown names and
    // "None" are skipped; elements count at any depth; names are trimmed.
    const ExtendedPaletteMap map = readExtended(document(
        "<!-- comment --><color name=\"TabBorder\" active=\"1;1;1\"/>\n"
        "<color name=\"TabTextColor\" active=\"5;5;5\"/><color name=\"None\" active=\"6;6;6\"/>\n"
        "<group><color name=\" WindowBase \" active=\"7;8;9\"/></group>\n"
        "<color name=\"TabBorder\" active=\"2;3;4\"/>\n"));
    // Five elements leave two entries: TabTextColor is not an extended role, "None" is dropped
    // although it has id 0, and the two TabBorder elements share key 46, where 2;3;4 wins.
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(46), qRgb(2, 3, 4));
    EXPECT_EQ(map.value(64), qRgb(7, 8, 9));
    EXPECT_FALSE(map.contains(0));

    // Truncated document and a foreign document type: nothing read.
    EXPECT_TRUE(readExtended(document("<color name=\"TabBorder\" active=\"2;3;4\"/>").left(120)).isEmpty());
    EXPECT_TRUE(readExtended(document("<color name=\"TabBorder\" active=\"2;3;4\"/>", "other")).isEmpty());

    // The lookup with its fallback.
    EXPECT_EQ(ExtendedPalette::color(map, 46, Qt::red), QColor(2, 3, 4));
    // Key 22 has no entry, so the fallback comes back with its alpha of 4 intact, whereas key 46
    // above ignores the red it was offered.
    EXPECT_EQ(ExtendedPalette::color(map, 22, QColor(1, 2, 3, 4)), QColor(1, 2, 3, 4));
}

// The standard reader treats the active, inactive and disabled values of an element independently,
// and overlays only the groups that parse.
TEST(Palette, StandardValues)
{
    QPalette base;
    // A distinctive colour in all groups makes it visible that Button was carried over from this
    // base and not from a default palette.
    base.setColor(QPalette::All, QPalette::Button, QColor(9, 9, 9));
    const QPalette p = readStandard(
        document("<color name=\" Window \" active=\"47;47;47;\" inactive=\"48;48;48;200\" disabled=\"1;2;3\"/>\n"
                 "<color name=\"Text\" active=\"10;20\" inactive=\"4;5;6\" disabled=\"7;8;9\"/>\n"
                 "<color name=\"TabTextColor\" active=\"5;5;5\" inactive=\"5;5;5\" disabled=\"5;5;5\"/>\n"),
        base);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Window), QColor(47, 47, 47));
    // Unlike in the extended reader, a fourth number is accepted but ignored: 48;48;48;200 ends up
    // with alpha 255.
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Window), QColor(48, 48, 48, 255));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Window), QColor(1, 2, 3));
    // Fewer than three numbers leave that group as in the base.
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), base.color(QPalette::Active, QPalette::Text));
    // The active value "10;20" of the same element was too short, yet its inactive value still
    // applies.
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Text), QColor(4, 5, 6));
    // Roles the file does not name keep the base's colours.
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Button), QColor(9, 9, 9));

    // Malformed XML drops everything read so far.
    const QPalette broken =
        readStandard(document("<color name=\"Window\" active=\"47;47;47\" inactive=\"1;1;1\" disabled=\"1;1;1\"/>")
                         .replace("</palette>", "</palet"),
                     base);
    // The Window element is well formed and the text breaks off only in the closing tag, so the
    // error arrives after a colour has been read. Comparing whole palettes shows that none of it
    // remains.
    EXPECT_EQ(broken, base);
}

// A style whose files are absent or have the wrong document type falls back to the application
// palette and an empty map, and logs the path concerned. Each stage builds a new style, because an
// existing one would keep its earlier result.
TEST(Palette, StyleFilesMissingOrOfAnotherType)
{
    // Comes first because the application palette requested below needs a live application object.
    StyleTest::app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QPalette appPalette = QApplication::palette();
    {
        // The capture is set up before the style is built, so messages from its file reads land in
        // it; the block gives each case its own log.
        TestSupport::LogCapture log;
        std::unique_ptr<VorlaStyle> style(styleReading(dir.path()));
        EXPECT_EQ(style->standardPalette(), appPalette);
        EXPECT_TRUE(style->extendedPalette().isEmpty());
        EXPECT_TRUE(log.contains("Can not find standard palette file:"));
        EXPECT_TRUE(log.contains(dir.path() + "/Standard.palette"));
    }
    // One body serves both files: the standard reader picks out Window and the extended reader
    // TabBorder, each skipping the name it does not know.
    const QString body("<color name=\"Window\" active=\"1;2;3\" inactive=\"1;2;3\" disabled=\"1;2;3\"/>"
                       "<color name=\"TabBorder\" active=\"1;2;3\"/>");
    writeFile(dir.filePath("Standard.palette"), document(body, "other"));
    writeFile(dir.filePath("Extended.palette"), document(body, "other"));
    {
        TestSupport::LogCapture log;
        std::unique_ptr<VorlaStyle> style(styleReading(dir.path()));
        EXPECT_EQ(style->standardPalette(), appPalette);
        EXPECT_TRUE(style->extendedPalette().isEmpty());
        EXPECT_TRUE(log.contains("Can not parse standard palette file:"));
        EXPECT_TRUE(log.contains(dir.path() + "/Extended.palette"));
    }
    // Both files are read once per style object.
    writeFile(dir.filePath("Standard.palette"), document(body));
    writeFile(dir.filePath("Extended.palette"), document(body));
    std::unique_ptr<VorlaStyle> style(styleReading(dir.path()));
    EXPECT_EQ(style->standardPalette().color(QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(style->extendedPalette().value(46), qRgb(1, 2, 3));
    // Both palettes have been requested once by now. With the files gone, the same colours can
    // only come from what the style object kept.
    QFile::remove(dir.filePath("Standard.palette"));
    QFile::remove(dir.filePath("Extended.palette"));
    EXPECT_EQ(style->standardPalette().color(QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(style->extendedPalette().value(46), qRgb(1, 2, 3));
}

// Checks the palettes shipped as resources: the three Shadow styles for completeness and chosen
// colours, the other five for loading without messages.
TEST(Palette, AuthoredPalettesOfTheSelectableStyles)
{
    StyleTest::app();
    const QStringList required = {
        "WindowBase", "FloatingDockFrameColor", "TabBackgroundColor", "TabRealBackgroundColor", "TabBorder",
        "WindowTitle", "WindowBorder", "RollupHeaderColor", "RollupHeaderTextColor", "HintBackground", "HintText",
        "TopBarBackground", "ToolBarBackground", "IndicatorArrowBase", "IndicatorArrowShadow",
        "IndicatorArrowHidhlight", "IndicatorArrowDisabled", "ProgressBarBackground", "ProgressBarItem",
        "Splitter1", "ButtonNormalColor", "ButtonHoveredColor", "ButtonClickedColor", "ButtonCheckedColor",
        "ButtonDisabledColor", "ButtonHoveredFrame", "ButtonClickedFrame", "OnKeyBoardFocusColor",
        "ComboBoxFrameColor", "TooLButtonBorder", "ToolButtonHighlight", "ToolButtonBG", "MenuItemHighlight",
        "MenuAndComboboxSplittersColor", "SliderFrame", "ScrollSliderColor", "TabSelectedTextColor",
        "ActiveTabHeaderColor", "ComboboxNormalColor", "ComboboxHoveredColor", "ComboboxClickedColor",
        "SpinBoxBackgroundColor", "SliderLeftColor", "SliderRightColor", "SliderHandleColor",
        "SliderHandleFrameColor", "SliderDisableHandleColor", "SliderDisableHandleFrameColor",
        "ProductModeHoveredColor", "SliderArrow", "NotificationsNewsItemBackgroundColor", "ViewportTilteScheme",
        "ViewportSplitterLine", "ViewportSplitterLineDisabled", "NavigatorImageFrameColor",
        "ImageWindowCentralWidgetColor"};
    const QStringList standardRoles = {"WindowText", "Button", "Light", "Midlight", "Dark", "Mid", "Text",
                                       "BrightText", "ButtonText", "Base", "Window", "Shadow", "Highlight",
                                       "HighlightedText", "Link", "LinkVisited", "AlternateBase", "ToolTipBase",
                                       "ToolTipText"};
    // The unusual channels and the alpha of 78 make a fallback easy to tell from a colour read out
    // of a palette file.
    const QColor fallback(12, 34, 56, 78);
    for (const char* name : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"}) {
        SCOPED_TRACE(name);
        const QString folder = QStringLiteral(":/Styles/%1/").arg(name);
        // Every standard role is named in all three groups.
        QFile file(folder + "Standard.palette");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The raw text is searched because a role missing from the file would silently take its
        // colour from the base palette, and the style's result would not reveal the gap.
        const QString text = QString::fromUtf8(file.readAll());
        // The quotes are part of the search, so "Text" is not satisfied by "HighlightedText" or
        // "ToolTipText".
        for (const QString& role : standardRoles)
            EXPECT_TRUE(text.contains(QStringLiteral("name=\"%1\"").arg(role))) << qPrintable(role);

        auto* style = new VorlaStyle;
        style->setObjectName(name);
        style->setProperty("ResourcePath", folder);
        // The application takes ownership and deletes the style it replaces, so the style of one
        // round must not be used after the next call. Installing it is what lets extendedColor
        // below find this palette.
        QApplication::setStyle(style);
        const ExtendedPaletteMap& map = style->extendedPalette();
        // A name absent from the role list would be looked up as -1 and fail here too, so this
        // also guards the spelling of the required names.
        for (const QString& role : required)
            EXPECT_TRUE(map.contains(extendedColorRoleId(role))) << qPrintable(role);
        // ColorBasketDark is deliberately left out of the required list: these palettes must not
        // define it, so the lookup has to return the fallback.
        EXPECT_EQ(extendedColor(ExtendedColorRole::ColorBasketDark, fallback), fallback);
        EXPECT_EQ(extendedColor(ExtendedColorRole::TabBorder, fallback), QColor::fromRgba(map.value(46)));
    }

    // Reads a palette through a temporary style that is never installed. The palette is returned
    // by value and outlives that style.
    auto standardOf = [](const char* folder) {
        VorlaStyle style;
        style.setProperty("ResourcePath", QStringLiteral(":/Styles/%1/").arg(folder));
        return style.standardPalette();
    };
    const QPalette dark = standardOf("ModernDarkShadow");
    EXPECT_EQ(dark.color(QPalette::Active, QPalette::Window), QColor(47, 47, 47));
    EXPECT_EQ(dark.color(QPalette::Active, QPalette::Base), QColor(63, 63, 63));
    EXPECT_EQ(dark.color(QPalette::Active, QPalette::WindowText), QColor(225, 225, 225));
    EXPECT_EQ(dark.color(QPalette::Disabled, QPalette::WindowText), QColor(105, 105, 105));
    EXPECT_EQ(dark.color(QPalette::Active, QPalette::Text), QColor(255, 255, 255));
    const QPalette light = standardOf("ModernLightShadow");
    EXPECT_EQ(light.color(QPalette::Active, QPalette::Window), QColor(199, 199, 199));
    EXPECT_EQ(light.color(QPalette::Active, QPalette::Base), QColor(243, 243, 243));
    EXPECT_EQ(light.color(QPalette::Active, QPalette::Text), QColor(0, 0, 0));
    const QPalette mid = standardOf("ModernMidShadow");
    // The middle style is held to an order, not to exact numbers: its window grey must lie
    // strictly between the 47 of the dark style and the 199 of the light one.
    EXPECT_GT(mid.color(QPalette::Window).lightness(), dark.color(QPalette::Window).lightness());
    EXPECT_LT(mid.color(QPalette::Window).lightness(), light.color(QPalette::Window).lightness());

    // The five other folders hold small valid files.
    for (const char* name : {"VorlaStyle", "DarkStyle", "MidStyle", "ModernStyle", "ModernGray"}) {
        SCOPED_TRACE(name);
        VorlaStyle style;
        style.setProperty("ResourcePath", QStringLiteral(":/Styles/%1/").arg(name));
        TestSupport::LogCapture log;
        // Called only for the messages that loading may produce; a missing file or a wrong
        // document type would show up in the log.
        style.standardPalette();
        EXPECT_FALSE(style.extendedPalette().isEmpty());
        EXPECT_TRUE(log.texts().isEmpty()) << qPrintable(log.texts().join('\n'));
    }

    // Under a style outside the family every lookup gives the fallback.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    EXPECT_EQ(extendedColor(ExtendedColorRole::TabBorder, fallback), fallback);
    // An invalid QColor is a permitted fallback and comes back still invalid, so callers can use
    // it to detect that no colour was found.
    EXPECT_EQ(extendedColor(ExtendedColorRole::WindowBase, QColor()), QColor());
}
