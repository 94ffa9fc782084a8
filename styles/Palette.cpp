/*
 * Turns palette XML into colours, filling either a QPalette or a map from role numbers to colour
 * values, and looks colours up in that map for drawing code. Both readers run the same loop over
 * the document and differ only in how they treat a "color" element. The loop consumes the reader
 * to its end, so each kind of palette needs a fresh reader on the document. After an error the
 * caller gets its base palette back, without the colours read so far. A role's number is its place
 * in the list of names, which therefore has to keep the order of ExtendedColorRole.
 */
#include "styles/Palette.h"

#include "styles/VorlaStyle.h"

#include <QApplication>
#include <QHash>
#include <QVector>
#include <QXmlStreamReader>

namespace Vorla::Style {

namespace {

// Ties a name as written in the file to the Qt role it sets.
struct StandardRoleName {
    const char* name;
    QPalette::ColorRole role;
};

// Names are compared exactly, case included. A Qt role that is not listed here cannot be set from
// a file and keeps the base palette's colour.
const StandardRoleName kStandardRoles[] = {
    {"WindowText", QPalette::WindowText}, {"Button", QPalette::Button},
    {"Light", QPalette::Light},           {"Midlight", QPalette::Midlight},
    {"Dark", QPalette::Dark},             {"Mid", QPalette::Mid},
    {"Text", QPalette::Text},             {"BrightText", QPalette::BrightText},
    {"ButtonText", QPalette::ButtonText}, {"Base", QPalette::Base},
    {"Window", QPalette::Window},         {"Shadow", QPalette::Shadow},
    {"Highlight", QPalette::Highlight},   {"HighlightedText", QPalette::HighlightedText},
    {"Link", QPalette::Link},             {"LinkVisited", QPalette::LinkVisited},
    {"AlternateBase", QPalette::AlternateBase}, {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText},
};

// The numbers of a colour value: split at ";", empty parts dropped.
QVector<int> colorNumbers(const QStringRef& text)
{
    QVector<int> numbers;
    const auto parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    numbers.reserve(parts.size());
    // Text that is not a number becomes 0 but still counts, so "10;x;30" gives 10, 0, 30, while
    // "10;;30" gives only two numbers and is too short for a colour.
    for (const QStringRef& part : parts)
        numbers.append(part.trimmed().toInt());
    return numbers;
}

// Reads every "color" element of a palette document into result; false
// after an error (wrong document type or malformed XML).
template <typename Result, typename ReadColor>
bool readPaletteDocument(QXmlStreamReader& reader, Result& result, ReadColor readColor)
{
    // atEnd() also turns true after a parse error, so malformed XML ends the loop and is reported
    // by hasError() below.
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // Only a document type that is present and names something else is refused; a document
        // without one is read. The error raised here stays on the reader, where the caller can
        // find the reason.
        if (token == QXmlStreamReader::DTD && reader.dtdName() != QLatin1String("palette")) {
            reader.raiseError(notAPaletteError());
            return false;
        }
        // Elements are matched at any depth, and readColor looks only at the attributes without
        // moving the reader on.
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("color"))
            readColor(reader, result);
    }
    return !reader.hasError();
}

} // namespace

// A name's index is its role number. The spelling is part of the file format, odd forms included:
// a changed name would no longer match existing files, and its colour would be skipped without an
// error.
const QStringList& extendedColorRoleNames()
{
    static const QStringList names = {
        "None", "ToolButtonHighlight", "MenuItemHighlight", "Button1", "Button2", "Splitter1", "ChartPen",
        "ChartGrid", "Layers1", "Layers2", "Layers3", "ColorComponent1", "RangeGradientSlider1",
        "RangeGradientSlider2", "ColorWidget2Pen", "ColorPalette1", "ColorPalette2", "ColorPaletteDelimiter",
        "ColorPaletteInnerFrame", "ColorPaletteGradient0", "ColorPaletteGradient1", "ColorPaletteGradient2",
        "ColorBasketDark", "ColorBasketLight", "ColorBasketSelected", "ColorBasketNormal", "ColorButton1",
        "ColorButton2", "ColorButton3", "ColorButton4", "ColorButton5", "ComponentDark", "ComponentLight",
        "ViewportTilteScheme", "ZipViewUiBase", "ZipViewUiHighlight", "ZipViewUiText", "OverlayEdge",
        "OverlayTransparent", "SwatchesLine", "HintText", "HintBackground", "SepartingLines", "TabLineHighlight",
        "TabLineShadow", "TabShadow", "TabBorder", "WindowTitle", "WindowBorder", "RulersBackground",
        "RulersMarks", "RulersMouseMark", "NavigatorTicks", "RollupHeaderColor", "IndicatorArrowBase",
        "IndicatorArrowShadow", "IndicatorArrowHidhlight", "IndicatorArrowDisabled", "SliderFrame",
        "SliderArrow", "TopBarBackground", "ProgressBarBackground", "ProgressBarItem", "ShowCaseCheckedItem",
        "WindowBase", "WindowAlternateBase", "ViewportBackground", "DualSliderMiddleArea",
        "ViewportSplitterLine", "ViewportSplitterLineDisabled", "ActiveTabHeaderColor", "TabSelectedTextColor",
        "ButtonNormalColor", "ButtonHoveredColor", "ButtonClickedColor", "ButtonCheckedColor",
        "ButtonDisabledColor", "TooLButtonBorder", "RollupHeaderTextColor", "RollupTableInnerBorderColor",
        "DockingUnderTabTitleLineColor", "DockingWindowBorderColor", "DockingFilterFooterSeparatorColor",
        "SpinBoxBackgroundColor", "ScrollAreaDelimeter", "ShadowEffectColor", "ComboBoxFrameColor",
        "NavigatorImageFrameColor", "SliderHandleColor", "SliderLeftColor", "SpinBoxFrameColor",
        "RGBSliderHandleColor", "BrushPresetHoveredColor", "NewDockPresetClickedColor",
        "NewDockPresetHoveredColor", "NewDockPresetCheskedColor", "HistoryDefaultColor", "FileInfoDefaultColor",
        "FileInfoAlternativeColor", "BrushPresetUncheckedColor", "SliderHandleFrameColor",
        "ImageWindowCentralWidgetColor", "MenuAndComboboxSplittersColor", "FloatingDockFrameColor",
        "DoubleSliderHandsArea", "SliderDisableHandleFrameColor", "SliderDisableHandleColor",
        "PicturePresetComboBackSelectColor", "PicturePresetComboBackHoverColor",
        "PicturePresetComboFrameNormalColor", "PicturePresetComboFrameSelectColor",
        "NotificationsNewsItemBackgroundColor", "ProductModeHoveredColor", "ProductModeSelectedColor",
        "ProductModeActiveColor", "OnKeyBoardFocusColor", "HighLightDecorationColor", "ScrollSliderColor",
        "TabBackgroundColor", "TabRealBackgroundColor", "ToolBarBackground", "SpinBoxShadowColor",
        "ButtonHoveredFrame", "ButtonClickedFrame", "ToolButtonBG", "ComboboxNormalColor",
        "ComboboxHoveredColor", "ComboboxClickedColor", "SliderRightColor"};
    // The first check ties the enum's size to this number at compile time; the second compares the
    // list with it in debug builds. Neither notices two names in the wrong order, so a new role
    // has to go at the same place in both enum and list.
    static_assert(int(ExtendedColorRole::Count) == 129, "the palette files know 129 role names");
    Q_ASSERT(names.size() == int(ExtendedColorRole::Count));
    return names;
}

// Gives -1 for an unknown name and 0 for "None". The table is built once, on the first call, which
// spares a search through the list for each colour read.
int extendedColorRoleId(const QString& name)
{
    static const QHash<QString, int> ids = [] {
        QHash<QString, int> h;
        const QStringList& names = extendedColorRoleNames();
        for (int i = 0; i < names.size(); ++i)
            h.insert(names[i], i);
        return h;
    }();
    return ids.value(name, -1);
}

QString notAPaletteError() { return QStringLiteral("Type of document is not a palette"); }

// The map holds plain RGBA values. fromRgba keeps their alpha, which the QColor constructor for
// such a value would drop.
QColor ExtendedPalette::color(const ExtendedPaletteMap& map, int role, const QColor& fallback)
{
    const auto it = map.constFind(role);
    return it == map.constEnd() ? fallback : QColor::fromRgba(it.value());
}

QColor extendedColor(ExtendedColorRole role, const QColor& fallback)
{
    // A style exists only with a full QApplication; in a console program, or before the
    // application object is made, the fallback is returned.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return fallback;
    const auto* style = qobject_cast<const VorlaStyle*>(QApplication::style());
    // The extended colours belong to VorlaStyle, so under any other application style callers get
    // their fallback.
    if (!style)
        return fallback;
    return ExtendedPalette::color(style->extendedPalette(), int(role), fallback);
}

void readStandardColor(QXmlStreamReader& reader, QPalette& palette)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const QStringRef name = attributes.value(QLatin1String("name")).trimmed();
    for (const StandardRoleName& entry : kStandardRoles) {
        if (name != QLatin1String(entry.name))
            continue;
        const std::pair<const char*, QPalette::ColorGroup> groups[] = {
            {"active", QPalette::Active}, {"inactive", QPalette::Inactive}, {"disabled", QPalette::Disabled}};
        // The three groups are set independently. A missing attribute yields no numbers and so
        // keeps the base colour. Numbers after the third are ignored: "10;20;30;128" gives an
        // opaque colour here, unlike in readExtendedColor.
        for (const auto& [attribute, group] : groups) {
            const QVector<int> n = colorNumbers(attributes.value(QLatin1String(attribute)));
            // A value with fewer than three numbers leaves the group as it was.
            if (n.size() >= 3)
                palette.setBrush(group, entry.role, QBrush(QColor(n[0], n[1], n[2])));
        }
        return;
    }
}

void readExtendedColor(QXmlStreamReader& reader, ExtendedPaletteMap& map)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const int role = extendedColorRoleId(attributes.value(QLatin1String("name")).trimmed().toString());
    // Drops unknown names, which give -1, and "None", which gives 0, so neither gets an entry in
    // the map.
    if (role <= 0)
        return;
    const QVector<int> n = colorNumbers(attributes.value(QLatin1String("active")));
    // Three numbers make an opaque colour, and a fourth is the alpha. With any other count the
    // entry from the base map, if there is one, stays.
    if (n.size() == 3)
        map.insert(role, QColor(n[0], n[1], n[2]).rgba());
    else if (n.size() == 4)
        map.insert(role, QColor(n[0], n[1], n[2], n[3]).rgba());
}

QPalette readStandardPalette(QXmlStreamReader& reader, const QPalette& base)
{
    // Working on a copy keeps base intact for the error case, and roles the document does not
    // mention keep their base colours.
    QPalette result = base;
    return readPaletteDocument(reader, result, readStandardColor) ? result : base;
}

ExtendedPaletteMap readExtendedPalette(QXmlStreamReader& reader, const ExtendedPaletteMap& base)
{
    // Entries read from the document replace those of the same role and the rest of base remains,
    // so a file may list just the colours it changes.
    ExtendedPaletteMap result = base;
    return readPaletteDocument(reader, result, readExtendedColor) ? result : base;
}

} // namespace Vorla::Style
