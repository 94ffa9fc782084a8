/*
 * Turns setting values into text and back, choosing the form by type. Plain values are written
 * bare, structured ones as "@Name(...)" and other built-in types as a Base64 variant stream; a
 * string that itself begins with "@" gets a second one, so the reader can tell it apart. Reading
 * tries the marked forms first, then the escape, then the words true and false, and last decides
 * between number and string. Bare text carries no type, so "12" is read as an int even if a string
 * wrote it.
 */
#include "kernel/SettingsValueText.h"

#include "kernel/AdobeTypes.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QKeySequence>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace Vorla {

void registerSettingsValueTypes()
{
    // The static's initialiser runs once, and the language makes concurrent first calls wait for
    // it, so both conversions can call this each time.
    static const bool registered = [] {
        qRegisterMetaType<AdobeEnumerated>("AdobeEnumerated");
        qRegisterMetaType<AdobeUntF>("AdobeUntF");
        return true;
    }();
    (void)registered;
}

namespace {

// The code's bytes, first byte first, up to its first zero byte.
QString codeText(uint32_t code)
{
    QByteArray bytes;
    // Highest byte first: 0x61620000 gives "ab", because the third byte is zero and ends the loop.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        if (c == 0)
            break;
        bytes += c;
    }
    return QString::fromUtf8(bytes);
}

// The first four Latin-1 bytes, first byte most significant, missing ones 0.
uint32_t codeFromText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    uint32_t code = 0;
    // Short text is filled up with zero bytes, so "ab" gives 0x61620000 again; bytes after the
    // fourth are ignored.
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | (i < bytes.size() ? uint8_t(bytes[i]) : 0u);
    return code;
}

QString escaped(const QString& text)
{
    return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
}

// "@Name(a b c)" -> the arguments when the text has that form and the count.
bool formArguments(const QString& text, const char* form, int count, QStringList& args)
{
    const QLatin1String head(form);
    if (!text.startsWith(head) || !text.endsWith(QLatin1Char(')')))
        return false;
    // For "@Size(10 20)" the head takes 6 of the 12 characters, so mid(6, 5) yields "10 20". A
    // doubled space produces an extra empty argument, and the count check then fails.
    args = text.mid(head.size(), text.size() - head.size() - 1).split(QLatin1Char(' '));
    return args.size() == count;
}

// A serialised variant is outside data: only plain values are read from it.
// Some GUI types (pixmaps, icons, cursors, fonts) end the process when built
// without a GUI application, and Qt 5 reserves a container's declared element
// count before reading any element, so a forged count is a huge allocation.
// Every other type stays text.
bool variantLoadable(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return true;   // the stream reports the truncation itself
    // QDataStream writes big-endian, so the type id that opens a variant is put together highest
    // byte first. It is read by hand because the stream operator would already build the value.
    const uint32_t type = uint32_t(uint8_t(bytes[0])) << 24 | uint32_t(uint8_t(bytes[1])) << 16 |
                          uint32_t(uint8_t(bytes[2])) << 8 | uint8_t(bytes[3]);
    switch (type) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::QChar: case QMetaType::QString:
    case QMetaType::QByteArray: case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime:
    case QMetaType::QUrl: case QMetaType::QRect: case QMetaType::QRectF: case QMetaType::QSize:
    case QMetaType::QSizeF: case QMetaType::QLine: case QMetaType::QLineF: case QMetaType::QPoint:
    case QMetaType::QPointF: case QMetaType::QUuid: case QMetaType::Long: case QMetaType::Short:
    case QMetaType::Char: case QMetaType::ULong: case QMetaType::UShort: case QMetaType::UChar:
    case QMetaType::Float: case QMetaType::SChar: case QMetaType::QColor:
        return true;
    default:
        return false;
    }
}

QVariant numberOrString(const QString& text)
{
    int letters = 0, digits = 0, minus = 0, dots = 0;
    for (const QChar c : text) {
        // These marks count as letters so that "#123", "50%" and "1_000" stay text. Real letters
        // rule out "1e5" and "0x10" in the same way.
        if (c.isLetter() || c == QLatin1Char('#') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            ++letters;
        else if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else if (c == QLatin1Char('-'))
            ++minus;
        else if (c == QLatin1Char('.'))
            ++dots;
    }
    // At most one minus and one dot: "1.2.3" and "1-2-3" stay text, while "-1.5" goes on to the
    // conversion.
    if (digits == 0 || letters > 0 || minus > 1 || dots > 1)
        return text;
    const QString trimmed = text.trimmed();
    bool ok = false;
    if (dots == 0) {
        // 3000000000 does not fit here and becomes a 64-bit value below; a number too large even
        // for that stays text.
        const int i = trimmed.toInt(&ok);
        if (ok)
            return i;
        // Beyond 32 bits (a 64-bit value written by this program): keep it whole.
        const qlonglong ll = trimmed.toLongLong(&ok);
        if (ok)
            return ll;
    } else {
        const double d = trimmed.toDouble(&ok);
        if (ok)
            return d;
    }
    // Passes the character test but is no number ("12:30", "1 2"): keep the text.
    return text;
}

} // namespace

QString settingsDoubleText(double value)
{
    QString text = QString::number(value, 'f', 6);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text;   // inf, nan
    int end = text.size();
    // Keeps at least one digit after the point: "1.250000" becomes "1.25" and "2.000000" becomes
    // "2.0". The kept point is what makes the reader return a double instead of an int.
    while (end > point + 2 && text[end - 1] == QLatin1Char('0'))
        --end;
    text.truncate(end);
    return text;
}

QString settingsValueToText(const QVariant& value)
{
    registerSettingsValueTypes();
    const int type = value.userType();
    // Ids of registered types are assigned at run time, so they cannot be case labels. They must
    // be tested before the cut-off at User below, which would give them empty text.
    if (type == qMetaTypeId<AdobeEnumerated>()) {
        const auto e = value.value<AdobeEnumerated>();
        return QStringLiteral("@Enum(") + codeText(e.type) + QLatin1Char(' ') + codeText(e.value) + QLatin1Char(')');
    }
    if (type == qMetaTypeId<AdobeUntF>()) {
        const auto u = value.value<AdobeUntF>();
        return QStringLiteral("@UntF(") + codeText(u.unit) + QLatin1Char(' ') + QString::number(u.value, 'f', 1) +
               QLatin1Char(')');
    }
    switch (type) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
    case QMetaType::QKeySequence:
        return escaped(value.toString());
    case QMetaType::Double:
    case QMetaType::Float:
        return settingsDoubleText(value.toDouble());
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default:
        break;
    }
    if (type >= QMetaType::User)
        return QString();
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The reader sets the same version; the two must change together, or stored variants would
        // be decoded by different rules.
        stream.setVersion(QDataStream::Qt_4_0);
        stream << value;
    }
    return QStringLiteral("@Variant(") + QString::fromLatin1(bytes.toBase64()) + QLatin1Char(')');
}

QVariant settingsValueFromText(const QString& text)
{
    registerSettingsValueTypes();
    // Empty text means an empty string, not an invalid variant; that one is written as
    // "@Invalid()".
    if (text.isEmpty())
        return QString();

    if (text.startsWith(QLatin1Char('@')) && text.endsWith(QLatin1Char(')'))) {
        QStringList a;
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
        // A wrong argument count falls through: "@Size(1 2 3)" matches nothing further down and,
        // since it contains letters, ends as plain text.
        if (formArguments(text, "@Rect(", 4, a))
            return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        if (formArguments(text, "@Size(", 2, a))
            return QSize(a[0].toInt(), a[1].toInt());
        if (formArguments(text, "@Point(", 2, a))
            return QPoint(a[0].toInt(), a[1].toInt());
        if (formArguments(text, "@Enum(", 2, a))
            return QVariant::fromValue(AdobeEnumerated{codeFromText(a[0]), codeFromText(a[1])});
        if (formArguments(text, "@UntF(", 2, a))
            return QVariant::fromValue(AdobeUntF{codeFromText(a[0]), a[1].toDouble()});
        if (text.startsWith(QLatin1String("@Variant("))) {
            // The closing ")" is skipped as a non-Base64 character.
            const QByteArray bytes = QByteArray::fromBase64(text.mid(9).toLatin1());
            if (!variantLoadable(bytes))
                return text;
            QDataStream stream(bytes);
            stream.setVersion(QDataStream::Qt_4_0);
            QVariant v;
            stream >> v;
            if (stream.status() == QDataStream::Ok)
                return v;
            return text;   // damaged data: keep the text rather than a wrong value
        }
    }
    // Undoes the writer's escape. "@@Rect(1)" passes the forms above unmatched because its second
    // character is "@", and becomes "@Rect(1)" here.
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return numberOrString(text);
}

} // namespace Vorla
