#pragma once

#include <QString>
#include <QVariant>

// The text form of setting values in the settings XML file.
namespace Vorla {

QString settingsValueToText(const QVariant& value);
QVariant settingsValueFromText(const QString& text);

// Fixed notation with 6 decimals, trailing zeros removed, at least one digit
// after the point (2.5 -> "2.5", 2 -> "2.0").
QString settingsDoubleText(double value);

} // namespace Vorla
