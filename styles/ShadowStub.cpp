/*
 * The body is empty and reads no argument, so a null painter is accepted.
 */
#include "styles/ShadowStub.h"

void drawShadowStub(QPainter*, const QRect&, int, int, double) {}
