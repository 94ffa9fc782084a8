/*
 * Sets up a proxy over Qt's Fusion style with its own object name and image folder.
 */
#include "styles/VorlaOldStyle.h"

#include <QStyleFactory>
#include <QVariant>

namespace Vorla::Style {

VorlaOldStyle::VorlaOldStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("VorlaOldStyle"));
    setProperty("ResourcePath", QStringLiteral(":/OldStyle/"));
}

} // namespace Vorla::Style
