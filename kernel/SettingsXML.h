#pragma once

#include "kernel/SettingsMap.h"

class QByteArray;
class QIODevice;

namespace Vorla {

// A SettingsMap kept in the program's own XML file format: read completely
// when built with its load flag, written back completely (when anything
// changed) at sync and at destruction.
class SettingsXML : public SettingsMap {
public:
    explicit SettingsXML(const QString& path, bool load = true);
    ~SettingsXML() override;
    SettingsXML(const SettingsXML&) = delete;
    SettingsXML& operator=(const SettingsXML&) = delete;

    // Reads the file into the map; keys read before an error stay.
    bool load(const QString& path);
    // Reads a document from memory, as load does from a file.
    bool loadData(const QByteArray& data);
    // Writes the whole map when dirty: atomically replaces the file, or
    // writes into the attached buffer.
    void sync() override;
    // 0 after a successful load or write, 1 after a failed one.
    int status() const override { return lastStatus; }

    const QString& path() const { return filePath; }
    // When set, sync writes into this array instead of the file.
    void setBuffer(QByteArray* target) { buffer = target; }

    // The calling thread's last reading error: "Error[n]: text (L: l, C: c)",
    // empty after a successful read.
    static QString lastReadingError();

    // The document for the current map.
    QByteArray toXml() const;

private:
    bool readFrom(QIODevice& device);
    bool writeTo(QIODevice& device) const;

    int lastStatus = 0;
    QString filePath;
    QByteArray* buffer = nullptr;
};

} // namespace Vorla
