/*
 * Covers the way settings values become text and back, and the XML file that stores that text. The
 * two table tests fix the text form of each value type; the SettingsXML tests then write groups,
 * items and arrays and read them again, from files, from a buffer or from literal XML. The rest
 * deals with failure: a malformed file keeps the keys read before the error, and a failed write
 * leaves the previous file untouched. Status 0 means success and 1 failure throughout.
 */
#include "kernel/AdobeTypes.h"
#include "kernel/SettingsGroup.h"
#include "kernel/SettingsValueText.h"
#include "kernel/SettingsXML.h"
#include "support/LogCapture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRect>

#include <sys/resource.h>
#include <csignal>
#include <regex>

using namespace Vorla;

namespace {

QString scratch(const QString& name)
{
    return QString::fromStdString(TestSupport::inTestRoot(name.toStdString()));
}

// Gives empty bytes when the file can't be opened, so callers must check the content to notice it.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Doesn't create folders; the parent folder must exist.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Packs four characters with the first in the highest byte: "Mthd" becomes 0x4D746864. The array
// size of 5 counts the closing zero, so a literal of another length doesn't compile and short
// codes are written out as "ab\0\0". Going through uint8_t stops a character above 127 from
// spreading its sign bit over the others.
constexpr uint32_t code(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}


} // namespace

TEST(SettingsValueText, WritingTable)
{
    struct Case {
        QVariant value;
        const char* text;
    };
    // Some rows lose information on purpose of the format: 0.000000001 is written as "0.0", and a
    // unit value keeps one decimal, so 12.34 becomes "12.3". A whole double keeps its ".0", which
    // lets it be read back as a double and not an int. A leading "@" is doubled to tell text from
    // the "@Name(...)" forms. Zero characters in a code are dropped, so a code of 0 leaves nothing
    // after the space.
    const Case cases[] = {
        {QVariant(), "@Invalid()"},
        {true, "true"},
        {-7, "-7"},
        {QVariant(uint(7)), "7"},
        {QVariant(qlonglong(1) << 40), "1099511627776"},
        {QString("plain"), "plain"},
        {QString("@x"), "@@x"},
        {0.1, "0.1"},
        {3.0, "3.0"},
        {0.000000001, "0.0"},
        {2.5, "2.5"},
        {-1.25, "-1.25"},
        {QVariant(float(0.5f)), "0.5"},
        {QRect(10, 20, 30, 40), "@Rect(10 20 30 40)"},
        {QSize(3, 4), "@Size(3 4)"},
        {QPoint(-1, 2), "@Point(-1 2)"},
        {QVariant::fromValue(AdobeEnumerated{code("Mthd"), code("Fast")}), "@Enum(Mthd Fast)"},
        {QVariant::fromValue(AdobeUntF{code("#Prc"), 12.34}), "@UntF(#Prc 12.3)"},
        {QVariant::fromValue(AdobeEnumerated{code("ab\0\0"), 0}), "@Enum(ab )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(settingsValueToText(c.value), c.text);
    }
}

TEST(SettingsValueText, DecodingTable)
{
    struct Case {
        const char* text;
        QVariant value;
    };
    // Text that doesn't fit a form completely stays a string: "@Rect(1 2 3)" lacks a number and
    // "1.2.3" is no double. 4294967296 is 2^32, too large for int, and so becomes a qlonglong.
    // Spaces around a number are accepted, but "TRUE" is not a boolean.
    const Case cases[] = {
        {"", QString()},
        {"true", true},
        {"false", false},
        {"-5", -5},
        {"1.5", 1.5},
        {"1.2.3", QString("1.2.3")},
        {"12ab", QString("12ab")},
        {" 7 ", 7},
        {"@@a", QString("@a")},
        {"@Rect(1 2 3)", QString("@Rect(1 2 3)")},
        {"@Rect(1 2 3 4)", QRect(1, 2, 3, 4)},
        {"@Size(5 6)", QSize(5, 6)},
        {"@Point(7 -8)", QPoint(7, -8)},
        {"@Invalid()", QVariant()},
        {"--5", QString("--5")},
        {"#12", QString("#12")},
        {"12:30", QString("12:30")},
        {"4294967296", QVariant(qlonglong(4294967296LL))},
        {"TRUE", QString("TRUE")},
        // Pixmaps (type 65) need a GUI application and lists reserve a forged count: kept as text.
        {"@Variant(AAAAQQA=)", QString("@Variant(AAAAQQA=)")},
        {"@Variant(AAAACQAAAAAB)", QString("@Variant(AAAACQAAAAAB)")},
        {"@Variant(AAAAMS874QwH//wFAAA4AHgAA)", QString("@Variant(AAAAMS874QwH//wFAAA4AHgAA)")},
        {"@Variant(AAAAAgAAAAc=)", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QVariant v = settingsValueFromText(c.text);
        // The type is compared separately because QVariant's == converts between number types: an
        // int 5 equals a double 5.0.
        EXPECT_EQ(v.userType(), c.value.userType());
        EXPECT_EQ(v, c.value);
    }
    const QVariant e = settingsValueFromText("@Enum(Mthd Fast)");
    // Checked first, since value<T>() on another type would quietly return a default object.
    ASSERT_EQ(e.userType(), qMetaTypeId<AdobeEnumerated>());
    EXPECT_EQ(e.value<AdobeEnumerated>(), (AdobeEnumerated{code("Mthd"), code("Fast")}));
    const QVariant u = settingsValueFromText("@UntF(#Pxl 2.5)");
    ASSERT_EQ(u.userType(), qMetaTypeId<AdobeUntF>());
    EXPECT_EQ(u.value<AdobeUntF>(), (AdobeUntF{code("#Pxl"), 2.5}));
    // Short codes are filled up with zeros on the right, the reverse of the dropping done when
    // writing: "ab" reads as 0x61620000.
    EXPECT_EQ(settingsValueFromText("@Enum(ab c)").value<AdobeEnumerated>(),
              (AdobeEnumerated{code("ab\0\0"), code("c\0\0\0")}));
    // Looking a type up by name gives 0 unless it has been registered under that very name.
    EXPECT_EQ(QMetaType::type("AdobeEnumerated"), qMetaTypeId<AdobeEnumerated>());
    EXPECT_EQ(QMetaType::type("AdobeUntF"), qMetaTypeId<AdobeUntF>());
}

TEST(SettingsXML, RoundTripWritesGroupsAndItems)
{
    const QString path = scratch("roundtrip/settings.xml");
    {
        // With false the object starts without reading the file; leaving the argument out, as
        // "back" does below, loads it.
        SettingsXML xml(path, false);
        xml.setValue("G/a", 1);
        xml.setValue("G/b", QString("text"));
        // The key "@{nil}@" stands for a group without items. It is written as a bare group
        // element and comes back as the same key.
        xml.setValue("Empty/@{nil}@", QString());
        xml.setValue("at", QString("@x"));
        xml.setValue("d/one", 0.1);
        xml.setValue("d/three", 3.0);
        xml.setValue("d/tiny", 0.000000001);
        xml.setValue("r", QRect(10, 20, 30, 40));
        xml.setValue("e", QVariant::fromValue(AdobeEnumerated{code("Mthd"), code("Fast")}));
        xml.setValue("u", QVariant::fromValue(AdobeUntF{code("#Prc"), 50.0}));
        // A colour has no text form of its own and goes out as "@Variant(...)".
        xml.setValue("c", QColor(10, 20, 30));
    }   // written at destruction

    const QByteArray file = readAll(path);
    EXPECT_TRUE(file.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << file.constData();
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(file)) << "not well-formed";
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), "Vorla");

    QDomElement g;
    // Looks at direct children of the root only; g stays null when no group is named "G".
    for (QDomElement e = root.firstChildElement("group"); !e.isNull(); e = e.nextSiblingElement("group"))
        if (e.attribute("name") == "G")
            g = e;
    ASSERT_FALSE(g.isNull());
    const QDomNodeList items = g.elementsByTagName("item");
    // Each key has its own item element, with the key as attribute name and the value as its text.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).toElement().attribute("a"), "1");
    EXPECT_EQ(items.at(1).toElement().attribute("b"), "text");
    EXPECT_TRUE(file.contains("at=\"@@x\""));
    EXPECT_TRUE(file.contains("one=\"0.1\""));
    EXPECT_TRUE(file.contains("three=\"3.0\""));
    EXPECT_TRUE(file.contains("tiny=\"0.0\""));
    EXPECT_TRUE(file.contains("r=\"@Rect(10 20 30 40)\""));
    EXPECT_TRUE(file.contains("c=\"@Variant("));
    EXPECT_TRUE(file.contains("<group name=\"Empty\"/>"));

    SettingsXML back(path);
    EXPECT_EQ(back.status(), 0);
    // Loading fills the store without marking it as changed.
    EXPECT_FALSE(back.isDirty());
    EXPECT_EQ(back.value("G/a"), QVariant(1));
    EXPECT_EQ(back.value("G/b"), QVariant(QString("text")));
    EXPECT_EQ(back.value("Empty/@{nil}@"), QVariant(QString()));
    EXPECT_EQ(back.value("at"), QVariant(QString("@x")));
    EXPECT_EQ(back.value("d/one"), QVariant(0.1));
    EXPECT_EQ(back.value("r"), QVariant(QRect(10, 20, 30, 40)));
    EXPECT_EQ(back.value("e").value<AdobeEnumerated>(), (AdobeEnumerated{code("Mthd"), code("Fast")}));
    EXPECT_EQ(back.value("u").value<AdobeUntF>(), (AdobeUntF{code("#Prc"), 50.0}));
    EXPECT_EQ(back.value("c").value<QColor>(), QColor(10, 20, 30));
    // All eleven keys set above, the one for the empty group included.
    EXPECT_EQ(back.allKeys().size(), 11);

    // Read through a view, as the profile list is.
    SettingsGroupRO view(&back, "G");
    EXPECT_EQ(view.childKeys(), QStringList({"a", "b"}));
}

TEST(SettingsXML, NestedGroupsCloseAndOpenByComponents)
{
    SettingsXML xml(scratch("unused.xml"), false);
    QByteArray out;
    // With a buffer set, sync() writes the XML there, and no file appears at the path.
    xml.setBuffer(&out);
    // The first two keys share A/B. For "A/C/z" only B has to close before C opens, so A is opened
    // once; "top" needs both C and A closed. The counts at the end would show a group opened again
    // for each key.
    xml.setValue("A/B/x", 1);
    xml.setValue("A/B/y", 2);
    xml.setValue("A/C/z", 3);
    xml.setValue("top", 4);
    xml.sync();
    EXPECT_EQ(xml.status(), 0);
    EXPECT_FALSE(QFile::exists(scratch("unused.xml")));

    SettingsXML back(scratch("none.xml"), false);
    ASSERT_TRUE(back.loadData(out)) << out.constData();
    EXPECT_EQ(back.allKeys(), QStringList({"A/B/x", "A/B/y", "A/C/z", "top"}));
    EXPECT_EQ(out.count("<group name=\"A\">"), 1);
    EXPECT_EQ(out.count("<group name=\"B\">"), 1);
    EXPECT_EQ(out.count("<group name=\"C\">"), 1);
}

TEST(SettingsXML, ArraysAreReadAsIndexedKeys)
{
    SettingsXML xml(scratch("none.xml"), false);
    // The idx attribute becomes a component of the key, between the array's name and the
    // attribute: idx 1 with path gives "P/L/1/path".
    ASSERT_TRUE(xml.loadData("<Vorla><group name=\"P\"><array name=\"L\" size=\"2\">"
                             "<aitem idx=\"1\" path=\"a.icc\"/><aitem idx=\"2\" path=\"b.icc\"/>"
                             "</array></group></Vorla>"));
    EXPECT_EQ(xml.value("P/L/1/path"), QVariant(QString("a.icc")));
    EXPECT_EQ(xml.value("P/L/2/path"), QVariant(QString("b.icc")));
}

TEST(SettingsXML, MalformedFilesKeepKeysReadBeforeTheError)
{
    struct Case {
        const char* name;
        const char* xml;
        const char* error;
        std::initializer_list<const char*> keys;
    };
    // Each row names the error expected and the keys that must survive it. In the first, size is
    // 2, so the item with idx 3 is the error, while "k" and both earlier items stay. The messages
    // are matched letter by letter, so their spelling here has to follow the reader's.
    const Case cases[] = {
        {"third array item", "<Vorla><item k=\"1\"/><array name=\"A\" size=\"2\"><aitem idx=\"1\" v=\"1\"/>"
                             "<aitem idx=\"2\" v=\"2\"/><aitem idx=\"3\" v=\"3\"/></array></Vorla>",
         "Invalid Array item", {"A/1/v", "A/2/v", "k"}},
        {"group without name", "<Vorla><item a=\"1\"/>\n<group other=\"x\"/></Vorla>", "Expectied Group Name", {"a"}},
        {"element without attributes", "<Vorla><item b=\"2\"/><item/></Vorla>", "Expectied Attributes", {"b"}},
        {"array without name", "<Vorla><array size=\"2\"/></Vorla>", "Expectied Array Name", {}},
        {"array of size 0", "<Vorla><array name=\"A\" size=\"0\"/></Vorla>", "Invalid Array Size", {}},
        {"nested array", "<Vorla><array name=\"A\" size=\"1\"><array name=\"B\" size=\"1\"/></array></Vorla>",
         "Invalid Array Size", {}},
        {"aitem outside array", "<Vorla><aitem idx=\"1\" v=\"1\"/></Vorla>", "Invalid Array item", {}},
    };
    {
        // Lives in a block of its own, so capturing ends before the checks that follow it.
        TestSupport::LogCapture log;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The distance from the start of the table is the row number, which gives each case
            // its own file. It works only because c is a reference into the table and not a copy.
            const QString path = scratch(QString("bad-%1.xml").arg(&c - cases));
            writeText(path, c.xml);
            // Emptied before each load so that the count of one warning below is about this file
            // alone.
            log.clear();
            SettingsXML xml(path);
            EXPECT_EQ(xml.status(), 1);
            QStringList expectKeys;
            for (const char* k : c.keys)
                expectKeys << k;
            EXPECT_EQ(xml.allKeys(), expectKeys);
            const std::string error = SettingsXML::lastReadingError().toStdString();
            // Line and column may be any numbers; the code in brackets and the message may not
            // vary.
            EXPECT_TRUE(std::regex_match(error, std::regex(std::string("Error\\[1\\]: ") + c.error +
                                                           " \\(L: \\d+, C: \\d+\\)")))
                << error;
            const QStringList warnings = log.texts(QtWarningMsg);
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_EQ(warnings[0], QString("SettingsXML::load(%1): %2").arg(path, SettingsXML::lastReadingError()));
        }
    }

    // An absent file counts as a failed read, with status 1 and no keys.
    SettingsXML missing(scratch("missing.xml"));
    EXPECT_EQ(missing.status(), 1);
    EXPECT_FALSE(missing.hasKeys());

    SettingsXML good(scratch("none.xml"), false);
    // A root without content is valid, and a good load clears the error left by the failures
    // above.
    EXPECT_TRUE(good.loadData("<Vorla/>"));
    EXPECT_TRUE(SettingsXML::lastReadingError().isEmpty());
}

TEST(SettingsXML, FailedWritesKeepTheOldFile)
{
    // A folder that is a regular file: nothing can be created below it.
    writeText(scratch("plainfile"), "x");
    {
        SettingsXML xml(scratch("plainfile/sub/settings.xml"), false);
        xml.setValue("a", 1);
        xml.sync();
        EXPECT_EQ(xml.status(), 1);
        // The changed mark is cleared even though nothing was written, so only status() tells that
        // the sync failed.
        EXPECT_FALSE(xml.isDirty());
    }

    // A write that fails midway (the file size limit) leaves the old file as it was.
    const QString path = scratch("keep/settings.xml");
    QDir().mkpath(scratch("keep"));
    {
        SettingsXML xml(path, false);
        xml.setValue("old", 1);
    }
    const QByteArray before = readAll(path);
    ASSERT_FALSE(before.isEmpty());

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that the code under test can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again afterwards. The 200 values of 40
    // characters come to 8000 bytes before any markup, far above 512.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Declared outside the block, so the result outlives the store, which is destroyed while the
    // limit still holds.
    int status = -1;
    {
        SettingsXML xml(path);
        for (int i = 0; i < 200; ++i)
            xml.setValue(QString("k%1").arg(i), QString(40, 'v'));
        xml.sync();
        status = xml.status();
    }
    // The limit and the handler belong to the whole process, so both are put back before the
    // checks and whatever they may write.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(readAll(path), before);
    // The old file must be alone in the folder: a failed write may not leave a partial file beside
    // it.
    EXPECT_EQ(QDir(scratch("keep")).entryList(QDir::Files), QStringList({"settings.xml"}));

    // A successful write leaves no temporary file behind.
    {
        SettingsXML xml(path);
        xml.setValue("new", 2);
    }
    EXPECT_EQ(QDir(scratch("keep")).entryList(QDir::Files), QStringList({"settings.xml"}));
    EXPECT_EQ(SettingsXML(path).value("new"), QVariant(2));
}
