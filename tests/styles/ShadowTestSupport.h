#pragma once
// Set-up shared by the shadow styles' drawing tests.

#include "StyleTestSupport.h"

#include "styles/ModernStyle.h"
#include "styles/Palette.h"
#include "styles/Style.h"

#include <gtest/gtest.h>

namespace ShadowTest {

inline const char* const kShadowStyles[] = {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"};

// Installs the named style as the application style at scale 1.
inline Vorla::Style::ModernDarkShadow* install(const char* name)
{
    StyleTest::app();
    auto* style = dynamic_cast<Vorla::Style::ModernDarkShadow*>(Vorla::Style::createStyle(name));
    Vorla::Style::applyStyle(style, 1.0);
    return style;
}

// A role of the style's own palette, which every shadow palette holds.
inline QColor role(const Vorla::Style::VorlaStyle* style, Vorla::Style::ExtendedColorRole r)
{
    const QColor c = style->roleColor(r);
    EXPECT_TRUE(c.isValid()) << int(r);
    return c;
}

} // namespace ShadowTest
