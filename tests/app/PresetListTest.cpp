// Preset-list files: the reader's acceptance, word rule and errors, the file
// opener's messages, and the two built-in lists.

#include "AppTestSupport.h"

#include "app/PresetList.h"
#include "filter/ScriptParameters.h"
#include "kernel/VorlaApplication.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace AppTest;
using Vorla::Preset;

namespace {

// The options as "key=value" with the key as its four characters.
QString optionsText(const Preset& p)
{
    // Options come out in the order the preset holds them, so a comparison of this text checks
    // their order as well as their values.
    QStringList out;
    for (const Vorla::PresetOption& o : p.options)
        out << QString::fromStdString(scriptKeyText(uint32_t(o.key))) + "=" + o.value;
    return out.join(QLatin1Char(' '));
}

// One line per preset in the form "[name|version|id] options". A preset without options still ends
// in the space after the bracket, which is why expected texts such as "[Bare|1.1|0] " keep it.
QString listText(const QList<Preset>& presets)
{
    QStringList out;
    for (const Preset& p : presets)
        out << QStringLiteral("[%1|%2|%3] %4").arg(p.name, p.version).arg(p.id).arg(optionsText(p));
    return out.join(QLatin1Char('\n'));
}

// The outcome of one read. The presets text is taken after a failed read too, so a test can see
// whether the caller's list was touched.
struct ReadResult {
    bool ok = false;
    QString error;
    QString presets;
};

// Runs the reader over text in memory. The list is taken by value and handed on by reference, so
// whatever the reader does to it shows in the result and not in the caller's own list. The message
// is fetched from the XML reader afterwards, because readPresetList itself returns only success or
// failure.
ReadResult readText(const QByteArray& text, QList<Preset> presets = {})
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader xml;
    ReadResult r;
    r.ok = Vorla::readPresetList(xml, &buffer, presets);
    r.error = xml.errorString();
    r.presets = listText(presets);
    return r;
}

// A list document around body.
QByteArray list(const QByteArray& body, const QByteArray& rootAttributes = "version=\"1.0\" useStyle=\"aSVA\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE preset_list>\n<preset_list " + rootAttributes +
           ">\n" + body + "</preset_list>\n";
}

// One preset holding the options.
QByteArray preset(const QByteArray& options, const QByteArray& name = "P")
{
    // Nothing is escaped, so options may be any markup. The table uses this to put an element
    // inside an option.
    return "<preset name=\"" + name + "\"><calmora_option id=\"1\">" + options + "</calmora_option></preset>\n";
}

// The id may have any length, as the table's five-letter "kALNx" needs. The first literal has to
// be a QByteArray, since two plain character pointers cannot be joined with +.
QByteArray option(const char* id, const char* value)
{
    return QByteArray("<option id=\"") + id + "\" value=\"" + value + "\"/>";
}

// Expected when a document type is present but names something else. A document with no document
// type at all is accepted.
const QString kNotAList = "The file is not an 'preset_list' file.";
// Covers more than a wrong version: a root of another name, a document without any element and an
// empty document are expected to give this same message.
const QString kNotVersion1 = "The file is not an 'preset_list' version 1.0 file.";

// Each row is a whole document with its expected outcome. Several of the messages are
// QXmlStreamReader's own wording, compared letter for letter, so a Qt that words them differently
// fails those rows.
TEST(PresetListReader, DocumentTable)
{
    struct Case {
        const char* title;
        QByteArray document;
        bool ok;
        QString error;   // checked when not ok
        QString presets; // checked when ok
    };
    // The word rule goes by parts of words. A boolean becomes 1 when its text, in either case, is
    // part of "yes" or "true": "ru" and the empty text give 1, while "1", "0" and "/" give 0. For
    // an integer key "e" is part of "yes" and gives 100, "o" is part of "no" and gives 0, and
    // other text such as "37" or "abc" is kept. A repeated key keeps its first place but takes the
    // last value, so 10 then 20 for kALN reads as 20, still ahead of kALA.
    const QList<Case> cases = {
        {"canonical", list(preset(option("kALN", "40") + option("kABU", "yes"), "Soft")), true, {},
         "[Soft|1.1|0] kALN=40 kABU=1"},
        {"aSV7 reads like aSVA", list(preset(option("kALN", "40")), "version=\"1.0\" useStyle=\"aSV7\""), true, {},
         "[P|1.1|0] kALN=40"},
        {"no document type", "<preset_list version=\"1.0\" useStyle=\"aSVA\">" + preset(option("kALA", "5")) +
                                 "</preset_list>", true, {}, "[P|1.1|0] kALA=5"},
        {"other document type", "<!DOCTYPE other>\n<preset_list version=\"1.0\" useStyle=\"aSVA\"/>", false,
         kNotAList, {}},
        {"version 1.1", list("", "version=\"1.1\" useStyle=\"aSVA\""), false, kNotVersion1, {}},
        {"no version", list("", "useStyle=\"aSVA\""), false, kNotVersion1, {}},
        {"other root", "<presets version=\"1.0\" useStyle=\"aSVA\"/>", false, kNotVersion1, {}},
        {"no element", "<?xml version=\"1.0\"?>\n<!DOCTYPE preset_list>\n", false, kNotVersion1, {}},
        {"empty document", "", false, kNotVersion1, {}},
        {"lower-case mode", list("", "version=\"1.0\" useStyle=\"asva\""), false, "Unsupported mode 'asva'.", {}},
        {"no mode", list("", "version=\"1.0\""), false, "Unsupported mode ''.", {}},
        {"booleans", list(preset(option("kPAI", "1")) + preset(option("kPAI", "Yes")) + preset(option("kPAI", "TRUE")) +
                          preset(option("kABU", "no")) + preset(option("kABU", "")) + preset(option("kABU", "ru")) +
                          preset(option("kABU", "/")) + preset(option("kABU", "0"))),
         true, {},
         "[P|1.1|0] kPAI=0\n[P|1.1|0] kPAI=1\n[P|1.1|0] kPAI=1\n[P|1.1|0] kABU=0\n[P|1.1|0] kABU=1\n"
         "[P|1.1|0] kABU=1\n[P|1.1|0] kABU=0\n[P|1.1|0] kABU=0"},
        {"integers", list(preset(option("kALN", "no") + option("kALS", "yes") + option("kACN", "37") +
                                 option("kACS", "abc") + option("kABL", "e") + option("kAUA", "o") +
                                 option("aBwS", "12"))),
         true, {}, "[P|1.1|0] kALN=0 kALS=100 kACN=37 kACS=abc kABL=100 kAUA=0 aBwS=12"},
        {"ignored keys", list(preset(option("kASt", "1") + option("kAMo", "1") + option("kALNx", "5") +
                                     option("kALN", "6") + option("zzzz", "7"))),
         true, {}, "[P|1.1|0] kALN=6"},
        {"repeated key", list(preset(option("kALN", "10") + option("kALA", "3") + option("kALN", "20"))), true, {},
         "[P|1.1|0] kALN=20 kALA=3"},
        {"without option group", list("<preset name=\"Bare\"/>\n"), true, {}, "[Bare|1.1|0] "},
        {"without name", list("<preset><calmora_option id=\"1\">" + option("kALN", "1") + "</calmora_option></preset>"),
         true, {}, "[|1.1|0] kALN=1"},
        {"option group 2", list("<preset name=\"Q\"><calmora_option id=\"2\">" + option("kALN", "8") +
                                "</calmora_option></preset>"),
         true, {}, "[Q|1.1|0] kALN=8"},
        {"unknown elements skipped",
         list("<other><preset name=\"Hidden\"/></other>\n<preset name=\"R\"><note>text<b/></note>"
              "<calmora_option id=\"1\"><extra>" + option("kALA", "1") + "</extra>" + option("kALN", "9") +
              "</calmora_option></preset>"),
         true, {}, "[R|1.1|0] kALN=9"},
        {"text between elements", list("some text\n<preset name=\"T\">words" "<calmora_option id=\"1\">more" +
                                       option("kALN", "4") + "</calmora_option></preset>"),
         true, {}, "[T|1.1|0] kALN=4"},
        {"element inside an option", list(preset("<option id=\"kALN\" value=\"3\"><x/></option>")), false,
         "Expected character data.", {}},
        {"bad characters before the root", "<?xml version=\"1.0\"?>\n<!DOCTYPE preset_list>\n<<preset_list/>", false,
         "Expected '?', '!', or '[a-zA-Z]', but got '<'.", {}},
        {"unbalanced tags", list("<preset name=\"U\"><calmora_option id=\"1\"></preset>"), false,
         "Opening and ending tag mismatch.", {}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure. The checks below do not abort the loop, so one bad row
        // leaves the others tested.
        SCOPED_TRACE(c.title);
        const ReadResult r = readText(c.document);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        if (c.ok)
            EXPECT_EQ(r.presets.toStdString(), c.presets.toStdString());
        else
            EXPECT_EQ(r.error.toStdString(), c.error.toStdString());
    }
}

// Callers build their message from the position the XML reader is left at, so it has to be the
// caller's own object. readText cannot serve here, as its reader is gone when it returns.
TEST(PresetListReader, ErrorsCarryTheReadersLineAndColumn)
{
    QBuffer buffer;
    buffer.setData(list("<preset name=\"U\">\n<calmora_option id=\"1\">\n</preset>\n"));
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader xml;
    QList<Preset> presets;
    EXPECT_FALSE(Vorla::readPresetList(xml, &buffer, presets));
    EXPECT_EQ(xml.lineNumber(), 6);
    EXPECT_GT(xml.columnNumber(), 0);
}

TEST(PresetListReader, TheListIsEmptiedOnceTheRootIsAccepted)
{
    Preset old;
    // Only the name is set. The version 1.1 and id 0 in the expected text further down are the
    // defaults of a new Preset.
    old.name = "Old";
    EXPECT_EQ(readText(list(""), {old}).presets, "");
    // A rejected root leaves the list alone.
    EXPECT_EQ(readText(list("", "version=\"2\""), {old}).presets, "[Old|1.1|0] ");
}

// ---- files -------------------------------------------------------------------

class PresetFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a missing
    // directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Returns the full path of the new file. The content reaches the disk when f is closed at the
    // end of the function, before a test reads it back. The check is an EXPECT because ASSERT
    // needs a function returning void.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // The message tests compare English text, so they depend on this application. It is declared
    // before the directory and therefore outlives it, as members are destroyed in reverse order.
    std::unique_ptr<VorlaApplication> app = englishApplication();
    QTemporaryDir dir;
};

TEST_F(PresetFile, AnEmptyPathFailsWithoutAMessage)
{
    ModalAnswerer answerer;
    QList<Preset> presets;
    EXPECT_FALSE(Vorla::readPresetFile(QString(), presets));
    EXPECT_TRUE(answerer.seen.isEmpty());
}

TEST_F(PresetFile, AFileThatCannotBeOpenedIsReported)
{
    // The place markers in the name are deliberate test input. If the message were filled by one
    // arg() call after another, the second would replace the %1 inside the path instead of its own
    // marker.
    const QString path = dir.filePath("missing %1 %2.denoise");
    Preset kept;
    kept.name = "Kept";
    QList<Preset> presets{kept};
    ModalAnswerer answerer;
    EXPECT_FALSE(Vorla::readPresetFile(path, presets));
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, "Calmora");
    EXPECT_EQ(answerer.seen[0].iconKind, 3);
    EXPECT_EQ(answerer.seen[0].buttons.size(), 1);
    EXPECT_EQ(answerer.seen[0].text.toStdString(),
              ("Cannot read file " + path + ":\nNo such file or directory.").toStdString());
    // A file that does not open must leave the caller's list as it was.
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets[0].name, "Kept");
}

TEST_F(PresetFile, AParseErrorIsReportedWithItsPlace)
{
    const QString path = write("bad %1.denoise", list("<preset name=\"U\">\n<calmora_option id=\"1\">\n</preset>\n"));
    QList<Preset> presets;
    ModalAnswerer answerer;
    EXPECT_FALSE(Vorla::readPresetFile(path, presets));
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, "Calmora");
    // Column 9 is the length of "</preset>": the reader counts columns from 0 and has consumed the
    // whole tag when it finds the mismatch. The %1 in the file name must again come through
    // unchanged.
    EXPECT_EQ(answerer.seen[0].text.toStdString(),
              ("Parse error in file " + path + " at line 6, column 9:\nOpening and ending tag mismatch.")
                  .toStdString());
}

TEST_F(PresetFile, ASuccessfulReadReplacesTheList)
{
    const QString path = write("good.denoise", list(preset(option("kALN", "12"), "A") + preset("", "B")));
    Preset old;
    old.name = "Old";
    // Two entries go in and two come out, so the count alone would prove nothing; the listing
    // below shows that both were replaced.
    QList<Preset> presets{old, old};
    ModalAnswerer answerer;
    EXPECT_TRUE(Vorla::readPresetFile(path, presets));
    EXPECT_TRUE(answerer.seen.isEmpty());
    EXPECT_EQ(listText(presets), "[A|1.1|0] kALN=12\n[B|1.1|0] ");
}

// ---- the built-in lists ----------------------------------------------------------

TEST_F(PresetFile, TheBuiltInClassicList)
{
    QList<Preset> presets;
    ASSERT_TRUE(Vorla::readPresetFile(Vorla::kClassicPresetList, presets));
    // The expected text is built in this order and compared with the options as read, so the file
    // has to list its options in this order too.
    const QStringList keys = {"kALA", "kAHB", "kALN", "kALS", "kACN", "kACS", "kABL", "kAUA", "kAUf", "kABU", "kABS"};
    // Name, then the values of the keys above ("-" where the preset does not
    // set the key); kABU as read (1 for yes).
    const QList<QPair<QString, QString>> table = {
        {"VORLA Extreme Denoising", "100 17 84 83 29 38 16 23 10 0 10"},
        {"VORLA Glossy Finish", "90 8 22 17 90 31 60 5 40 0 10"},
        {"VORLA Hard Edges", "86 - 73 63 88 58 50 65 88 - -"},
        {"VORLA Intense", "100 16 85 73 89 88 80 100 0 0 10"},
        {"VORLA Natural Look", "70 8 29 20 60 55 50 1 0 0 10"},
        {"VORLA Polish Up", "70 8 60 55 31 18 55 3 0 0 10"},
        {"VORLA Satin", "100 5 57 73 46 33 66 34 35 0 10"},
        {"VORLA Sharp Edges", "85 8 57 20 55 65 90 20 15 0 10"},
        {"VORLA Skyline", "100 17 50 83 50 84 80 23 10 0 10"},
        {"VORLA Smoothing", "90 8 78 74 24 16 70 10 40 0 10"},
        {QString::fromUtf8("VORLA Demoir\xc3\xa9*"), "90 8 33 23 90 31 60 5 40 1 10"},
        {"VORLA Low Noise*", "50 8 0 0 81 58 0 1 35 1 10"},
        {"VORLA Soft Blur*", "70 8 37 25 60 55 50 1 0 1 10"},
    };
    // Stops before the loop can index past the end. The 13 rows also fix numbers in the preset bar
    // tests: with "Auto Filtering" in front and the separator behind they make kClassicBuiltins,
    // 15, and Satin, the seventh row, lands on index 7. Those tests also expect Satin's 73 for
    // kALS and 46 for kACN.
    ASSERT_EQ(presets.size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        QStringList expected;
        const QStringList values = table[i].second.split(' ');
        // Each row needs one entry per key, 11 in all, with "-" holding the place of an absent
        // one. "VORLA Hard Edges" has three of them, for kAHB, kABU and kABS, and so expects eight
        // options.
        for (int k = 0; k < keys.size(); ++k)
            if (values[k] != "-")
                expected << keys[k] + "=" + values[k];
        EXPECT_EQ(presets[i].name, table[i].first);
        EXPECT_EQ(presets[i].version, "1.1");
        EXPECT_EQ(optionsText(presets[i]).toStdString(), expected.join(' ').toStdString()) << i;
    }
}

TEST_F(PresetFile, TheBuiltInAIList)
{
    QList<Preset> presets;
    ASSERT_TRUE(Vorla::readPresetFile(Vorla::kAIPresetList, presets));
    // The part all four presets share, with a leading space because it follows the four options
    // that differ. The four presets and the separator make up kAIBuiltins, 5.
    const QString common = " kALA=100 kAHB=20 kALN=0 kALS=0 kACN=0 kACS=0 kABL=0 kAUA=0 kAUf=0 kABU=0 kABS=1";
    EXPECT_EQ(listText(presets).toStdString(),
              ("[VORLA Default|1.1|0] kMAI=1 kPAI=0 kPSH=0 kPED=100" + common +
               "\n[VORLA Remove Artifacts|1.1|0] kMAI=2 kPAI=0 kPSH=80 kPED=80" + common +
               "\n[VORLA Strong Denoise|1.1|0] kMAI=1 kPAI=1 kPSH=72 kPED=12" + common +
               "\n[VORLA Weak Denoise|1.1|0] kMAI=0 kPAI=0 kPSH=25 kPED=20" + common)
                  .toStdString());
}

// The built-in files are written in the one canonical layout.
TEST(PresetListFiles, TheBuiltInFilesAreCanonical)
{
    for (const char* name : {Vorla::kClassicPresetList, Vorla::kAIPresetList}) {
        QFile f(QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // Guards the fixed indexes used below, both from the start and from the end.
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        EXPECT_EQ(lines[1], "<!DOCTYPE preset_list>");
        EXPECT_EQ(lines[2], "<preset_list version=\"1.0\" useStyle=\"aSVA\">");
        const QRegularExpression presetLine("^    <preset name=\"[^\"]+\">$");
        // Narrower than what the reader accepts: values are digits or a lower-case "yes" or "no",
        // and keys are exactly four letters.
        const QRegularExpression optionLine("^            <option id=\"[A-Za-z]{4}\" value=\"(\\d+|yes|no)\"/>$");
        // Skips the three header lines and the last two, which have their own checks. Each line is
        // matched by itself with its exact indentation; the nesting of the elements is not looked
        // at here. The failure message adds 1 to i to give the line number an editor shows.
        for (int i = 3; i < lines.size() - 2; ++i) {
            const QString& l = lines[i];
            EXPECT_TRUE(presetLine.match(l).hasMatch() || optionLine.match(l).hasMatch() ||
                        l == "        <calmora_option id=\"1\">" || l == "        </calmora_option>" ||
                        l == "    </preset>")
                << name << ":" << i + 1 << ": " << l.toStdString();
        }
        EXPECT_EQ(lines[lines.size() - 2], "</preset_list>");
        // Splitting text that ends in a line break leaves an empty last piece, so this requires
        // exactly one line break after the closing tag.
        EXPECT_EQ(lines.last(), "");
    }
}

} // namespace
