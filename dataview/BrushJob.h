#pragma once
// One stroke command of a retouching brush, queued by the GUI thread and
// run by the brush's job thread. Copied by value.

#include <QVariant>

#include <cstdint>

namespace Vorla {

struct BrushJob {
    enum Kind : int32_t {
        Start = 1,    // start a stroke at the point
        Continue = 2, // continue the stroke to the point
        End = 3,      // end the stroke at the point
    };

    int32_t kind = 0;
    // Image coordinates of the point.
    double x = 0;
    double y = 0;
    double reserved = 0; // always 0
    int32_t modifiers = 0; // the keyboard modifiers of the event
    QVariant payload;      // always invalid
};

} // namespace Vorla
