#pragma once

#include <QColor>
#include <QMap>
#include <QPalette>
#include <QStringList>

class QXmlStreamReader;

namespace Vorla::Style {

// Named colours beyond QPalette's roles. The id of a role is the position of
// its name in the palette file format's role list (extendedColorRoleNames);
// several names keep their historical spelling because the files use it.
enum class ExtendedColorRole : int {
    NoRole = 0, // "None": never stored
    ToolButtonHighlight, MenuItemHighlight, Button1, Button2, Splitter1, ChartPen, ChartGrid, Layers1, Layers2,
    Layers3, ColorComponent1, RangeGradientSlider1, RangeGradientSlider2, ColorWidget2Pen, ColorPalette1,
    ColorPalette2, ColorPaletteDelimiter, ColorPaletteInnerFrame, ColorPaletteGradient0, ColorPaletteGradient1,
    ColorPaletteGradient2, ColorBasketDark, ColorBasketLight, ColorBasketSelected, ColorBasketNormal, ColorButton1,
    ColorButton2, ColorButton3, ColorButton4, ColorButton5, ComponentDark, ComponentLight, ViewportTilteScheme,
    ZipViewUiBase, ZipViewUiHighlight, ZipViewUiText, OverlayEdge, OverlayTransparent, SwatchesLine, HintText,
    HintBackground, SepartingLines, TabLineHighlight, TabLineShadow, TabShadow, TabBorder, WindowTitle,
    WindowBorder, RulersBackground, RulersMarks, RulersMouseMark, NavigatorTicks, RollupHeaderColor,
    IndicatorArrowBase, IndicatorArrowShadow, IndicatorArrowHidhlight, IndicatorArrowDisabled, SliderFrame,
    SliderArrow, TopBarBackground, ProgressBarBackground, ProgressBarItem, ShowCaseCheckedItem, WindowBase,
    WindowAlternateBase, ViewportBackground, DualSliderMiddleArea, ViewportSplitterLine,
    ViewportSplitterLineDisabled, ActiveTabHeaderColor, TabSelectedTextColor, ButtonNormalColor,
    ButtonHoveredColor, ButtonClickedColor, ButtonCheckedColor, ButtonDisabledColor, TooLButtonBorder,
    RollupHeaderTextColor, RollupTableInnerBorderColor, DockingUnderTabTitleLineColor, DockingWindowBorderColor,
    DockingFilterFooterSeparatorColor, SpinBoxBackgroundColor, ScrollAreaDelimeter, ShadowEffectColor,
    ComboBoxFrameColor, NavigatorImageFrameColor, SliderHandleColor, SliderLeftColor, SpinBoxFrameColor,
    RGBSliderHandleColor, BrushPresetHoveredColor, NewDockPresetClickedColor, NewDockPresetHoveredColor,
    NewDockPresetCheskedColor, HistoryDefaultColor, FileInfoDefaultColor, FileInfoAlternativeColor,
    BrushPresetUncheckedColor, SliderHandleFrameColor, ImageWindowCentralWidgetColor,
    MenuAndComboboxSplittersColor, FloatingDockFrameColor, DoubleSliderHandsArea, SliderDisableHandleFrameColor,
    SliderDisableHandleColor, PicturePresetComboBackSelectColor, PicturePresetComboBackHoverColor,
    PicturePresetComboFrameNormalColor, PicturePresetComboFrameSelectColor, NotificationsNewsItemBackgroundColor,
    ProductModeHoveredColor, ProductModeSelectedColor, ProductModeActiveColor, OnKeyBoardFocusColor,
    HighLightDecorationColor, ScrollSliderColor, TabBackgroundColor, TabRealBackgroundColor, ToolBarBackground,
    SpinBoxShadowColor, ButtonHoveredFrame, ButtonClickedFrame, ToolButtonBG, ComboboxNormalColor,
    ComboboxHoveredColor, ComboboxClickedColor, SliderRightColor,
    Count
};

// The role names of the palette files, in id order (129 names, "None" first).
const QStringList& extendedColorRoleNames();
// The id of a role name (exact match), or -1.
int extendedColorRoleId(const QString& name);

// A style's extended palette: role id -> ARGB colour.
using ExtendedPaletteMap = QMap<int, QRgb>;

namespace ExtendedPalette {
// The map's colour for the role, else the fallback unchanged.
QColor color(const ExtendedPaletteMap& map, int role, const QColor& fallback);
} // namespace ExtendedPalette

// The colour of the role in the application style's extended palette; the
// fallback when the role is absent or the style is not one of the program's.
QColor extendedColor(ExtendedColorRole role, const QColor& fallback);

// The "Type of document is not a palette" error raised by the readers as
// QXmlStreamReader::CustomError.
QString notAPaletteError();

// Standard palette file: the base with the roles the file names. A document
// type other than "palette" raises notAPaletteError(); malformed XML returns
// the base (everything read is dropped).
QPalette readStandardPalette(QXmlStreamReader& reader, const QPalette& base);
// Extended palette file, same rules, starting from the base map.
ExtendedPaletteMap readExtendedPalette(QXmlStreamReader& reader, const ExtendedPaletteMap& base);
// One "color" element at the reader's current start element.
void readStandardColor(QXmlStreamReader& reader, QPalette& palette);
void readExtendedColor(QXmlStreamReader& reader, ExtendedPaletteMap& map);

} // namespace Vorla::Style
