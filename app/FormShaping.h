#pragma once
// Small helpers the hand-written forms share: naming a widget and shaping a
// layout (name, spacing and margins) as it is made.
#include <QString>

namespace Ui {
namespace Forms {

template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// -1 as a margin keeps the style's default.
template <typename L>
L* shape(L* layout, const char* name, int spacing, int left, int top, int right, int bottom)
{
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(left, top, right, bottom);
    return layout;
}

} // namespace Forms
} // namespace Ui
