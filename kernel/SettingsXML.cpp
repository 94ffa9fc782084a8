/*
 * Reads an XML document into the flat key map and writes the map back as nested elements. Reading
 * keeps a stack of open elements, whose group and array names form the key prefix of an item;
 * writing walks the sorted map and opens or closes elements where neighbouring keys part. A group
 * without content is held in the map under a marker key, so that it is not lost. The destructor
 * syncs, so an attached buffer must live at least as long as the object.
 */
#include "kernel/SettingsXML.h"

#include "kernel/AdobeTypes.h"
#include "kernel/Logger.h"
#include "kernel/SettingsValueText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace Vorla {

namespace {

thread_local QString t_lastReadingError;

const QString kNil = QStringLiteral("@{nil}@");

enum class Kind { Group, Item, Array, ArrayItem, Other };

struct Open {
    Kind kind;
    QString name;
    // Decides at the closing tag whether a group gets the marker key.
    bool hasContent = false;
};

Kind kindOf(QStringRef name)
{
    if (name == QLatin1String("group")) return Kind::Group;
    if (name == QLatin1String("item")) return Kind::Item;
    if (name == QLatin1String("array")) return Kind::Array;
    if (name == QLatin1String("aitem")) return Kind::ArrayItem;
    return Kind::Other;
}

// The names of the group and array elements on the stack, "/"-joined, with a
// trailing "/" when not empty.
QString pathOf(const std::vector<Open>& stack)
{
    QString path;
    for (const Open& e : stack)
        if (e.kind == Kind::Group || e.kind == Kind::Array)
            path += e.name + QLatin1Char('/');
    return path;
}

// The number in the error text: the reader's own errors keep Qt's numbers,
// errors raised by this reader count as 1.
int errorNumber(QXmlStreamReader::Error error)
{
    return error == QXmlStreamReader::CustomError ? 1 : int(error);
}

} // namespace

SettingsXML::SettingsXML(const QString& path, bool loadNow)
    : filePath(path)
{
    registerSettingsValueTypes();
    if (loadNow)
        load(path);
}

SettingsXML::~SettingsXML()
{
    // Inside a destructor this call is bound to this class's own sync; an override in a derived
    // class would not run.
    sync();
}

QString SettingsXML::lastReadingError()
{
    return t_lastReadingError;
}

bool SettingsXML::load(const QString& path)
{
    // Failure is assumed until the read completes. The map is not cleared first, so loaded keys
    // join or replace those already there.
    lastStatus = 1;
    filePath = path;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.isReadable() && readFrom(file))
        lastStatus = 0;
    if (lastStatus == 1 && !t_lastReadingError.isEmpty())
        qCWarning(kernelLogCategory, "%s",
                  qPrintable(QStringLiteral("SettingsXML::load(%1): %2").arg(path, t_lastReadingError)));
    // Reading goes through setValue, which sets the flag, but what was just read needs no writing
    // back.
    dirty = false;
    return lastStatus == 0;
}

bool SettingsXML::loadData(const QByteArray& data)
{
    lastStatus = 1;
    QByteArray copy = data;
    QBuffer device(&copy);
    if (device.open(QIODevice::ReadOnly) && readFrom(device))
        lastStatus = 0;
    dirty = false;
    return lastStatus == 0;
}

bool SettingsXML::readFrom(QIODevice& device)
{
    QXmlStreamReader reader(&device);
    std::vector<Open> stack;
    // Number of items the current array still owes; another array is accepted only once this is
    // back to 0.
    int arrayCounter = 0;

    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const Kind kind = kindOf(reader.name());
            if (kind == Kind::Other) {
                // An unknown element, such as the root, still takes a place on the stack, so that
                // its end tag pops itself and not its parent.
                stack.push_back({kind, QString()});
                continue;
            }
            const QXmlStreamAttributes attrs = reader.attributes();
            if (attrs.isEmpty()) {
                reader.raiseError(QStringLiteral("Expectied Attributes"));
                break;
            }
            QString name;
            switch (kind) {
            case Kind::Group:
                name = attrs.value(QLatin1String("name")).toString();
                if (name.isEmpty())
                    reader.raiseError(QStringLiteral("Expectied Group Name"));
                break;
            case Kind::Item:
                // The attribute's name is the key and its text the value: size="4" inside group
                // "a" stores 4 under "a/size". Only the first attribute is used.
                setValue(pathOf(stack) + attrs[0].name().toString(),
                         settingsValueFromText(attrs[0].value().toString()));
                break;
            case Kind::Array: {
                name = attrs.value(QLatin1String("name")).toString();
                if (name.isEmpty()) {
                    reader.raiseError(QStringLiteral("Expectied Array Name"));
                    break;
                }
                const int size = attrs.value(QLatin1String("size")).toInt();
                if (!(arrayCounter < 1 && size > 0))
                    reader.raiseError(QStringLiteral("Invalid Array Size"));
                else
                    arrayCounter = size;
                break;
            }
            case Kind::ArrayItem:
                if (attrs.size() != 2 || arrayCounter <= 0) {
                    reader.raiseError(QStringLiteral("Invalid Array item"));
                    break;
                }
                // The index is looked up by name but the value by position, so idx has to come
                // first: in array "list", idx="1" size="4" stores 4 under "list/1/size".
                setValue(pathOf(stack) + attrs.value(QLatin1String("idx")).toString() + QLatin1Char('/') +
                             attrs[1].name().toString(),
                         settingsValueFromText(attrs[1].value().toString()));
                --arrayCounter;
                break;
            case Kind::Other:
                break;
            }
            // The breaks above leave only the switch; this one ends the loop before a faulty
            // element is pushed.
            if (reader.hasError())
                break;
            stack.push_back({kind, name});
        } else if (token == QXmlStreamReader::EndElement && !stack.empty()) {
            const Open& top = stack.back();
            const auto markBelow = [&] {
                // Marks everything below the top, so that all enclosing groups count as filled and
                // not just the nearest one.
                for (size_t i = 0; i + 1 < stack.size(); ++i)
                    stack[i].hasContent = true;
            };
            if (top.kind == Kind::Item && stack.size() >= 2 && stack[stack.size() - 2].kind == Kind::Group) {
                markBelow();
            } else if (top.kind == Kind::Group && !top.hasContent) {
                // The closing group is still on the stack, so the path includes it: an empty "b"
                // inside "a" gives "a/b/" plus the marker. The pop therefore has to come last.
                setValue(pathOf(stack) + kNil, QString());
                markBelow();
            }
            stack.pop_back();
        }
    }

    if (reader.hasError()) {
        t_lastReadingError = QStringLiteral("Error[%1]: %2 (L: %3, C: %4)")
                                 .arg(errorNumber(reader.error()))
                                 .arg(reader.errorString())
                                 .arg(reader.lineNumber())
                                 .arg(reader.columnNumber());
        return false;
    }
    t_lastReadingError.clear();
    return true;
}

bool SettingsXML::writeTo(QIODevice& device) const
{
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Vorla"));

    // Names of the elements still open, outermost first. This includes the item written last,
    // which stays open until the next key shows how much to close.
    QStringList previous;
    for (const auto& [key, value] : map) {
        QStringList comps = key.split(QLatin1Char('/'));   // empty components kept
        int common = 0;
        // The last component is the item's own name and is kept out of the comparison. After
        // "a/b/x", the key "a/c" shares only "a": two elements are closed, no group is opened, and
        // item "c" is written.
        const int limit = qMin(previous.size(), comps.size() - 1);
        while (common < limit && comps[common] == previous[common])
            ++common;
        for (int i = common; i < previous.size(); ++i)
            writer.writeEndElement();
        for (int i = common; i < comps.size() - 1; ++i) {
            writer.writeStartElement(QStringLiteral("group"));
            writer.writeAttribute(QStringLiteral("name"), comps[i]);
        }
        // The marker itself is not written, only its groups; dropping it here keeps previous equal
        // to the open elements.
        if (comps.last() == kNil) {
            comps.removeLast();
        } else {
            writer.writeStartElement(QStringLiteral("item"));
            writer.writeAttribute(comps.last(), settingsValueToText(value));
        }
        previous = comps;
    }
    for (int i = 0; i < previous.size(); ++i)
        writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return !writer.hasError();
}

QByteArray SettingsXML::toXml() const
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    writeTo(device);
    return bytes;
}

void SettingsXML::sync()
{
    if (!dirty)
        return;
    QString failure;
    if (buffer) {
        QBuffer device(buffer);
        if (device.open(QIODevice::WriteOnly) && device.isWritable()) {
            writeTo(device);
            lastStatus = 0;
        } else {
            lastStatus = 1;
            failure = device.errorString();
        }
    } else {
        // Written beside the old file and renamed over it, so a failed or
        // interrupted write leaves the old file as it was.
        const QString folder = QFileInfo(filePath).absolutePath();
        // QSaveFile puts its temporary file in the target's folder, so the folder has to exist
        // before the open.
        if (!QFileInfo::exists(folder))
            QDir().mkpath(folder);
        QSaveFile file(filePath);
        if (file.open(QIODevice::WriteOnly) && file.isWritable()) {
            // commit() does not notice a failure of its own final flush, so
            // flush and check first; a failed write keeps the old file.
            if (!writeTo(file) || !file.flush() || file.error() != QFileDevice::NoError)
                file.cancelWriting();
            // After cancelWriting, commit returns false, so this one test covers a failed write as
            // well as a failed rename.
            lastStatus = file.commit() ? 0 : 1;
        } else {
            lastStatus = 1;
        }
        if (lastStatus)
            failure = file.errorString();
    }
    if (lastStatus) {
        const QString where = buffer ? QString::number(quintptr(buffer)) : filePath;
        qCWarning(kernelLogCategory, "%s", qPrintable(QStringLiteral("SettingsXML::sync(%1): %2").arg(where, failure)));
    }
    // Cleared after a failure too: the next attempt comes only after another change, and status()
    // keeps the result.
    dirty = false;
}

} // namespace Vorla
