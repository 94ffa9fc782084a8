// Runs the fuzz target's seed corpus in the ordinary build: files named
// valid-* must read, bad-* must fail cleanly, any-* may do either.
#include "kernel/SettingsXML.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

// The libFuzzer entry point, declared by hand; extern "C" is needed for the name to match at link
// time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(SettingsXMLCorpus, EverySeedReadsOrFailsCleanly)
{
    // CALMORA_SOURCE_DIR has to be a string literal, as it is joined to the path at compile time.
    const QDir corpus(QStringLiteral(CALMORA_SOURCE_DIR "/tests/kernel/fuzz/corpus"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    // Without this an empty or misplaced folder would pass, since the loop would check nothing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0);

        Vorla::SettingsXML xml(QString(), false);
        const bool ok = xml.loadData(bytes);
        // The error text is static and shared by all SettingsXML objects, so it is read before the
        // next file is loaded. An any-* name matches neither branch and only has to get through
        // the calls above.
        if (name.startsWith("valid-")) {
            EXPECT_TRUE(ok) << Vorla::SettingsXML::lastReadingError().toStdString();
            EXPECT_TRUE(xml.hasKeys());
        } else if (name.startsWith("bad-")) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(xml.status(), 1);
            EXPECT_TRUE(Vorla::SettingsXML::lastReadingError().startsWith("Error["));
        }
    }
}
