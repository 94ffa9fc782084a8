#pragma once

#include <QColor>
#include <QLinearGradient>

class QFontMetrics;

// Painting shared by the program's frameless dialogs.
namespace Vorla::GUI {

// A vertical gradient over a window of the given height that is `top` down to
// the band's lower edge and `body` below it, with a sharp step between.
QLinearGradient titleBandGradient(int height, int band, const QColor& top, const QColor& body);

// The baseline that centres a line of the font vertically in a band of the
// given height starting at y = top.
int titleBaseline(int top, int band, const QFontMetrics& metrics);

} // namespace Vorla::GUI
