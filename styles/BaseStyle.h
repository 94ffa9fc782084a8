#pragma once

#include <QCommonStyle>

namespace Vorla::Style {

// Root of the program's style family. It has no meta-object of its own:
// dynamic_cast tells a style of the family, isModern the modern ones.
class BaseStyle : public QCommonStyle {
public:
    using QCommonStyle::QCommonStyle;
    virtual bool isModern() const = 0;
};

} // namespace Vorla::Style
