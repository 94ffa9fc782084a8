#include "app/PresetList.h"

#include "filter/ScriptParameters.h"
#include "gui/VorlaMessageBox.h"

#include <QFile>
#include <QMessageBox>
#include <QXmlStreamReader>

namespace Vorla {

namespace {

// Kept in a preset when read, used by nothing.
constexpr uint32_t kBlendWithSourceKey = 0x61427753; // "aBwS"

enum class ValueType { Integer, Boolean };

// The keys a file may hold. "kASt" and "kAMo" are settings of the running
// program, not of a preset: files never set them.
bool fileKeyType(uint32_t code, ValueType* type)
{
    switch (code) {
    case ScriptKey_postAI:
    case ScriptKey_htBoxRestore:
        *type = ValueType::Boolean;
        return true;
    case ScriptKey_currMode:
    case ScriptKey_curAImode:
    case ScriptKey_ap_post_sharpen:
    case ScriptKey_ap_post_refineEdges:
    case ScriptKey_LmAmount:
    case ScriptKey_halfSizeBox:
    case ScriptKey_LmNoise:
    case ScriptKey_LmSmooth:
    case ScriptKey_CrNoise:
    case ScriptKey_CrSmooth:
    case ScriptKey_BlurLerp:
    case ScriptKey_unsharpAmount:
    case ScriptKey_refineEdges:
    case ScriptKey_htBlurRadius:
    case kBlendWithSourceKey:
        *type = ValueType::Integer;
        return true;
    default:
        return false;
    }
}

// Values may be written as words. A value counts as a yes/no word when it
// occurs, ignoring case, anywhere in "yes/no,true/false", and as a true word
// when it also occurs in "yes,true" (so the empty text is a true word).
// Integers take "100" or "0" for words and keep any other text; booleans are
// "1" for a true word and "0" for anything else, "1" included.
QString normaliseValue(const QString& v, ValueType type)
{
    const bool word = QStringLiteral("yes/no,true/false").contains(v, Qt::CaseInsensitive);
    const bool trueWord = word && QStringLiteral("yes,true").contains(v, Qt::CaseInsensitive);
    if (type == ValueType::Boolean)
        return trueWord ? QStringLiteral("1") : QStringLiteral("0");
    if (word)
        return trueWord ? QStringLiteral("100") : QStringLiteral("0");
    return v;
}

void readOption(QXmlStreamReader& xml, Preset& preset)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const uint32_t code = presetKeyCode(attributes.value(QLatin1String("id")).toString());
    ValueType type;
    if (fileKeyType(code, &type))
        preset.setText(code, normaliseValue(attributes.value(QLatin1String("value")).toString(), type));
    // The rest of the element; an element inside it is an error.
    xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
}

void readOptionGroup(QXmlStreamReader& xml, Preset& preset)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("option"))
            readOption(xml, preset);
        else
            xml.skipCurrentElement();
    }
}

void readPreset(QXmlStreamReader& xml, QList<Preset>& presets)
{
    Preset preset;
    preset.name = xml.attributes().value(QLatin1String("name")).toString();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("calmora_option"))
            readOptionGroup(xml, preset);
        else
            xml.skipCurrentElement();
    }
    if (!xml.hasError())
        presets.append(preset);
}

} // namespace

bool readPresetList(QXmlStreamReader& xml, QIODevice* device, QList<Preset>& presets)
{
    xml.setDevice(device);

    // Up to the first element; a document type, when there is one, must be
    // that of a preset list.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isDTD() && xml.dtdName() != QLatin1String("preset_list")) {
            xml.raiseError(QStringLiteral("The file is not an 'preset_list' file."));
            return false;
        }
        if (xml.isStartElement())
            break;
    }
    // A malformed prolog keeps the reader's own error; a document that ends
    // without an element is not a list.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return false;
    if (!xml.isStartElement() || xml.name() != QLatin1String("preset_list") ||
        xml.attributes().value(QLatin1String("version")) != QLatin1String("1.0")) {
        xml.raiseError(QStringLiteral("The file is not an 'preset_list' version 1.0 file."));
        return false;
    }
    const QString style = xml.attributes().value(QLatin1String("useStyle")).toString();
    if (style != QLatin1String("aSV7") && style != QLatin1String("aSVA")) {
        xml.raiseError(QStringLiteral("Unsupported mode '%1'.").arg(style));
        return false;
    }

    presets.clear();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("preset"))
            readPreset(xml, presets);
        else
            xml.skipCurrentElement();
    }
    return !xml.hasError();
}

bool readPresetFile(const QString& path, QList<Preset>& presets)
{
    if (path.isEmpty())
        return false;
    const QString title = QStringLiteral("Calmora");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        VorlaMessageBox::critical(nullptr, title,
                                  QStringLiteral("Cannot read file %1:\n%2.").arg(path, file.errorString()),
                                  QMessageBox::Ok);
        return false;
    }
    QList<Preset> read;
    QXmlStreamReader xml;
    if (!readPresetList(xml, &file, read)) {
        VorlaMessageBox::critical(nullptr, title,
                                  QStringLiteral("Parse error in file %1 at line %2, column %3:\n%4")
                                      .arg(path, QString::number(xml.lineNumber()),
                                           QString::number(xml.columnNumber()), xml.errorString()),
                                  QMessageBox::Ok);
        return false;
    }
    presets = read;
    return true;
}

} // namespace Vorla
