/*
 * Turns a step file into a list of steps in two separate stages: readUiScript fetches the bytes
 * from disk under a size limit, and parseUiScript turns them into UiStep values. Each line passes
 * through splitLine, which cuts it into arguments, and then makeStep, which picks the kind by the
 * first argument and checks the rest. The first failure stops the parse and leaves the caller's
 * list empty, so a step list is either complete or absent. The parser accepts null for its error
 * outputs, while readUiScript writes through its error pointer unchecked and needs a real one.
 */
#include "app/UiScript.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Vorla::App {

namespace {

// Counted in QString units (UTF-16), so a character outside the basic plane uses two of them.
constexpr int kMaxTextLength = 1000;

// Splits a line into its arguments: separated by spaces or tabs, '#'
// outside quotes starts a comment, a quoted argument keeps its spaces and
// takes \" and \\ for a quote and a backslash.
bool splitLine(const QString& line, QStringList& out, QString& source, QString* error)
{
    int i = 0;
    const int n = line.size();
    int end = 0;
    while (i < n) {
        const QChar c = line[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('#'))
            break;
        QString arg;
        if (c == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar d = line[i++];
                // A backslash escapes only a quote or another backslash; before anything else it
                // stays as typed, so "C:\dir" keeps its backslash while "a\"b" gives a"b.
                if (d == QLatin1Char('\\') && i < n && (line[i] == QLatin1Char('"') || line[i] == QLatin1Char('\\'))) {
                    arg += line[i++];
                } else if (d == QLatin1Char('"')) {
                    closed = true;
                    break;
                } else {
                    arg += d;
                }
            }
            if (!closed) {
                *error = QStringLiteral("a quoted argument is not closed");
                return false;
            }
            // After the closing quote only a blank, a comment or the end of the line may follow,
            // so "a"b is an error and not one joined argument.
            if (i < n && line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t') && line[i] != QLatin1Char('#')) {
                *error = QStringLiteral("a quoted argument runs into the next one");
                return false;
            }
        } else {
            // A '#' ends a bare argument even without a space before it: a#b yields a, and the
            // outer loop then stops at the comment.
            while (i < n && line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t') && line[i] != QLatin1Char('#')) {
                if (line[i] == QLatin1Char('"')) {
                    *error = QStringLiteral("a quote inside an argument");
                    return false;
                }
                arg += line[i++];
            }
        }
        // A quoted "" arrives here as an empty argument and counts like any other, so steps that
        // can't use an empty text must refuse it themselves.
        out << arg;
        end = i;
    }
    // end sits just past the last argument, which drops the comment: for "  key Enter  # go" it is
    // 11, and trimming leaves "key Enter".
    source = line.left(end).trimmed();
    return true;
}

bool isObjectName(const QString& name)
{
    // 1 to 128 ASCII characters, where a digit, dot or hyphen can't come first.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]{0,127}$"));
    return pattern.match(name).hasMatch();
}

bool parseMs(const QString& text, int& ms)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt also reports failure for a number too large for int, so overflow is refused along with
    // zero and negative values; ms is then left as it was.
    if (!ok || value < 1 || value > kMaxUiStepMs)
        return false;
    ms = value;
    return true;
}

bool parseKeys(const QString& text, QKeySequence& keys)
{
    keys = QKeySequence::fromString(text, QKeySequence::PortableText);
    // A sequence can hold several key presses separated by commas: "Ctrl+K, Ctrl+C" counts 2 and
    // an empty text 0, and both are refused.
    if (keys.count() != 1)
        return false;
    // The key and its modifiers share one integer; masking the modifiers out of "Ctrl+R" leaves
    // Qt::Key_R for the checks below.
    const int key = keys[0] & ~int(Qt::KeyboardModifierMask);
    if (key == 0 || key == Qt::Key_unknown)
        return false;
    // A modifier by itself is refused, because a step needs a key for the modifiers to act on.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        return false;
    default:
        return true;
    }
}

// One step from its arguments; false with the reason.
bool makeStep(const QStringList& a, UiStep& step, QString* error)
{
    // The list must not be empty; parseUiScript skips lines without arguments before calling. On
    // failure the step may be partly filled, and the caller drops it.
    const QString& name = a.front();
    const int argc = a.size() - 1;
    // The step's name is not counted. Each branch calls this before it reads a[1] or a[2], and the
    // short-circuit keeps those reads inside the list when arguments are lacking.
    auto count = [&](int least, int most) {
        if (argc >= least && argc <= most)
            return true;
        *error = least == most ? QStringLiteral("%1 takes %2 argument(s), not %3").arg(name).arg(least).arg(argc)
                               : QStringLiteral("%1 takes %2 to %3 arguments, not %4").arg(name).arg(least).arg(most).arg(argc);
        return false;
    };
    auto timeLimit = [&](const QString& text, int& ms) {
        if (parseMs(text, ms))
            return true;
        *error = QStringLiteral("\"%1\" is no time limit (1 to %2 ms)").arg(text).arg(kMaxUiStepMs);
        return false;
    };
    auto objectName = [&](const QString& text) {
        if (isObjectName(text))
            return true;
        *error = QStringLiteral("\"%1\" is no object name").arg(text);
        return false;
    };
    auto shortText = [&](const QString& text) {
        if (text.size() <= kMaxTextLength)
            return true;
        *error = QStringLiteral("a text of more than %1 characters").arg(kMaxTextLength);
        return false;
    };
    // The stored arguments leave out the name, so a[1] here is args[0] for whoever runs the step.
    step.args = a.mid(1);
    if (name == QLatin1String("timeout")) {
        step.kind = UiStep::Timeout;
        return count(1, 1) && timeLimit(a[1], step.ms);
    }
    if (name == QLatin1String("wait-idle")) {
        step.kind = UiStep::WaitIdle;
        return count(0, 1) && (argc == 0 || timeLimit(a[1], step.ms));
    }
    if (name == QLatin1String("type") || name == QLatin1String("expect-text")) {
        step.kind = name == QLatin1String("type") ? UiStep::Type : UiStep::ExpectText;
        // Only the length of the text is limited, so an empty one is valid: type can enter nothing
        // and expect-text can ask for an empty widget.
        return count(2, 2) && objectName(a[1]) && shortText(a[2]);
    }
    if (name == QLatin1String("key")) {
        step.kind = UiStep::Key;
        if (!count(1, 1))
            return false;
        if (!parseKeys(a[1], step.keys)) {
            *error = QStringLiteral("\"%1\" is no key sequence of one key").arg(a[1]);
            return false;
        }
        return true;
    }
    if (name == QLatin1String("click")) {
        step.kind = UiStep::Click;
        return count(1, 1) && objectName(a[1]);
    }
    if (name == QLatin1String("answer")) {
        step.kind = UiStep::Answer;
        if (!count(1, 1) || !shortText(a[1]))
            return false;
        if (a[1].isEmpty()) {
            *error = QStringLiteral("answer needs a button text");
            return false;
        }
        return true;
    }
    if (name == QLatin1String("expect-modified")) {
        step.kind = UiStep::ExpectModified;
        return count(0, 0);
    }
    if (name == QLatin1String("shot")) {
        step.kind = UiStep::Shot;
        if (!count(1, 1))
            return false;
        // The name becomes part of a file path, and the pattern admits neither a slash nor a dot,
        // so it can't point into another folder.
        if (!isValidShotName(a[1])) {
            *error = QStringLiteral("\"%1\" is no screenshot name (letters, digits, '-' and '_')").arg(a[1]);
            return false;
        }
        return true;
    }
    if (name == QLatin1String("resize")) {
        step.kind = UiStep::Resize;
        if (!count(2, 2))
            return false;
        bool okWidth = false, okHeight = false;
        step.width = a[1].toInt(&okWidth);
        step.height = a[2].toInt(&okHeight);
        if (!okWidth || !okHeight || step.width < 1 || step.height < 1 || step.width > kMaxUiWindowSide ||
            step.height > kMaxUiWindowSide) {
            *error = QStringLiteral("\"%1 %2\" is no window size (1 to %3 pixels a side)")
                         .arg(a[1], a[2])
                         .arg(kMaxUiWindowSide);
            return false;
        }
        return true;
    }
    if (name == QLatin1String("close")) {
        step.kind = UiStep::Close;
        return count(0, 0);
    }
    *error = QStringLiteral("unknown step \"%1\"").arg(name);
    return false;
}

} // namespace

bool isValidShotName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

bool parseUiScript(const QByteArray& text, std::vector<UiStep>& steps, QString* error, int* errorLine)
{
    steps.clear();
    // Steps are gathered here and moved out only after the last line has passed, so an error
    // midway hands over none of the earlier ones.
    std::vector<UiStep> parsed;
    const QList<QByteArray> lines = text.split('\n');
    for (int index = 0; index < lines.size(); ++index) {
        QByteArray bytes = lines[index];
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        QString reason;
        const QString line = QString::fromUtf8(bytes);
        // Decoding replaces invalid bytes with U+FFFD, which encodes back to different bytes;
        // comparing the round trip therefore exposes a line that isn't UTF-8.
        bool ok = line.toUtf8() == bytes;
        if (!ok)
            reason = QStringLiteral("the line is not UTF-8 text");
        for (int i = 0; ok && i < line.size(); ++i)
            if (line[i].unicode() < 0x20 && line[i] != QLatin1Char('\t')) {
                reason = QStringLiteral("a control character in the line");
                ok = false;
            }
        QStringList args;
        UiStep step;
        step.line = index + 1;
        if (ok)
            ok = splitLine(line, args, step.source, &reason);
        // Blank and comment-only lines end here, as does the empty piece that split gives after a
        // final newline. They still count in the line numbers.
        if (ok && args.isEmpty())
            continue;
        if (ok)
            ok = makeStep(args, step, &reason);
        if (!ok) {
            if (error)
                *error = reason;
            if (errorLine)
                *errorLine = index + 1;
            return false;
        }
        parsed.push_back(step);
    }
    steps = std::move(parsed);
    return true;
}

bool readUiScript(const QString& path, QByteArray& text, QString* error)
{
    text.clear();
    const QByteArray name = path.toLocal8Bit();
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the file
    // type check below then refuses it. O_NOFOLLOW makes the open fail if the last path component
    // is a symbolic link.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    // Asking the open descriptor rather than the path means the file checked is the very one that
    // is read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        *error = QStringLiteral("%1 is not a regular file").arg(path);
    if (ok) {
        // One byte more than allowed tells a file that is too large, even
        // one that grows while it is read.
        QByteArray buffer(int(kMaxUiScriptBytes + 1), '\0');
        qint64 got = 0;
        // A read may return fewer bytes than asked for, so the loop runs until end of file or a
        // full buffer. A file of exactly 65536 bytes ends with a zero read and passes; one more
        // byte fills the buffer and is refused below.
        while (got < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + got, size_t(buffer.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                *error = QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        if (ok && got > kMaxUiScriptBytes) {
            *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxUiScriptBytes);
            ok = false;
        }
        if (ok)
            text = buffer.left(int(got));
    }
    ::close(fd);
    return ok;
}

} // namespace Vorla::App
