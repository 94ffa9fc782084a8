#pragma once

#include <QProxyStyle>

namespace Vorla::Style {

// The legacy style over the platform's own look (Fusion here). Known to the
// style factory; the program never selects it.
class VorlaOldStyle : public QProxyStyle {
    Q_OBJECT
public:
    VorlaOldStyle();
};

} // namespace Vorla::Style
