#pragma once

class QPainter;
class QRect;

// The drop-shadow hook that panel painting calls before it draws a panel
// (offset and size in pixels, opacity 0 to 1). The windows get no shadow of
// their own, so it draws nothing; it stays as the one place to add one.
void drawShadowStub(QPainter* painter, const QRect& rect, int offset, int size, double opacity);
