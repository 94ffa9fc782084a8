#pragma once
// The step files of the in-program driver (app/UiDriver.h): reading and
// parsing, with no window involved. The format is described there.

#include <QByteArray>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <vector>

namespace Vorla::App {

struct UiStep {
    enum Kind {
        Timeout,        // timeout <ms>
        WaitIdle,       // wait-idle [<ms>]
        Type,           // type <objectName> <text>
        Key,            // key <sequence>
        Click,          // click <objectName>
        Answer,         // answer <button text>
        ExpectText,     // expect-text <objectName> <text>
        ExpectModified, // expect-modified
        Shot,           // shot <name>
        Close,          // close
        Resize,         // resize <width> <height>
    };
    Kind kind = Close;
    // 1-based line of the file.
    int line = 0;
    // The step as written (without its comment), for messages.
    QString source;
    QStringList args;
    // timeout's limit, wait-idle's own limit (-1: the current default).
    int ms = -1;
    // resize: the size in pixels.
    int width = 0;
    int height = 0;
    QKeySequence keys;
};

// Every step file is at most this large.
constexpr qint64 kMaxUiScriptBytes = 64 * 1024;
// The largest side resize takes.
constexpr int kMaxUiWindowSide = 16384;
// The largest time limit a step may set: one hour.
constexpr int kMaxUiStepMs = 3600 * 1000;

// Parses a whole file. On the first malformed line or unknown step: false,
// *errorLine its line and *error the reason, no steps.
bool parseUiScript(const QByteArray& text, std::vector<UiStep>& steps, QString* error, int* errorLine);

// Reads the file at path: a regular file (no link followed) of at most
// kMaxUiScriptBytes. False with the reason otherwise.
bool readUiScript(const QString& path, QByteArray& text, QString* error);

// Screenshot names: 1 to 64 letters, digits, '-' and '_'.
bool isValidShotName(const QString& name);

} // namespace Vorla::App
