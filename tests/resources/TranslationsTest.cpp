/*
 * Checks the translation catalogues from four sides: as Linguist sources, against the texts
 * lupdate finds in the program's folders, as compiled resources, and through a running application
 * object. readCatalogue turns a .ts file into Message records, and keyOf reduces these to the
 * identity by which the tests match them. English is the reference: the language files are
 * compared with its messages, and the extracted texts are looked up in it. isKey and isHintKey
 * decide from the source text alone which stricter checks apply. The last test must set its locale
 * variables before it builds the application object.
 */
#include "gui/CommonText.h"
#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

namespace {

int g_argc = 1;
char g_arg0[] = "resources_translations_test";
char* g_argv[] = {g_arg0, nullptr};

const QStringList kLanguages = {"en", "de", "fr", "es", "it", "pt", "jp", "ru", "cn"};
const QStringList kCatalogues = {"vorlalib", "calmora"};

QString sourceFolder() { return QStringLiteral(CALMORA_SOURCE_DIR "/resources/translations"); }

struct Message {
    QString context;
    QString source;
    QString comment; // the disambiguation, empty when none
    QString translation;
    // True only for a non-empty translation without a type attribute, so one marked "unfinished"
    // doesn't count.
    bool finished = false;
};

// A message's identity: context, source text and disambiguation.
using Key = std::tuple<QString, QString, QString>;
Key keyOf(const Message& m) { return {m.context, m.source, m.comment}; }
// Labels a key in failure messages, for example "CommonText / Run_HINT", with the disambiguation
// in brackets if there is one.
std::string nameOf(const Key& k)
{
    const QString comment = std::get<2>(k);
    return (std::get<0>(k) + " / " + std::get<1>(k) + (comment.isEmpty() ? QString() : " (" + comment + ")"))
        .toStdString();
}

// The messages of one Linguist source.
QList<Message> readCatalogue(const QString& path, QString* error)
{
    QList<Message> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return out;
    }
    QXmlStreamReader xml(&file);
    QString context;
    // Filled piece by piece as the reader meets the child elements of a message, and appended when
    // its translation arrives.
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            // A context's name comes before its messages and holds for them until the next name
            // element.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Starting from a fresh record keeps the disambiguation of the previous message from
            // leaking into one that has none.
            m = Message{context, {}, {}, {}, false};
        } else if (xml.name() == QLatin1String("source")) {
            m.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("comment")) {
            m.comment = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read first: readElementText moves the reader on to the end
            // tag, where the attributes are gone.
            const QString type = xml.attributes().value("type").toString();
            m.translation = xml.readElementText();
            m.finished = type.isEmpty() && !m.translation.isEmpty();
            // The translation closes the record, so source and comment must stand before it in the
            // file. A message element without a translation element adds nothing to the list.
            out << m;
        }
    }
    // After malformed XML the messages read so far are still returned, so callers must look at the
    // error and not just at the list. On success the error text is left as it was, not cleared.
    if (xml.hasError())
        *error = path + ": " + xml.errorString();
    return out;
}

// Texts written as keys ("LoadImage_HINT", "startTEXT", "ModernDarkShadow")
// rather than as words: without a translation the user would see the key.
bool isKey(const QString& source)
{
    static const QRegularExpression word("^[A-Za-z0-9_]+$");
    // A lower-case letter directly followed by a capital, as in "startTEXT" (tT) or
    // "LmAmountLabel" (mA). "ERROR" and "Help" have no such pair and pass as words.
    static const QRegularExpression camel("[a-z][A-Z]");
    return word.match(source).hasMatch() &&
           (source.contains(QLatin1Char('_')) || camel.match(source).hasMatch());
}

// Status-tip keys resolve to a hint: a bold heading in the colour the window
// swaps for its own, two line breaks and one paragraph.
bool isHintKey(const QString& source)
{
    return source.endsWith(QLatin1String("TEXT")) || source.endsWith(QLatin1String("_HINT"));
}

bool isHint(const QString& text)
{
    // Neither the heading nor the paragraph may contain angle brackets, so further tags or a third
    // line break make the text fail.
    static const QRegularExpression form(
        "^<b><FONT COLOR=\"#18115A\">[^<>]+</FONT></b><br><br>[^<>]+$");
    return form.match(text).hasMatch();
}

TEST(Translations, KeyPredicate)
{
    for (const char* key : {"LoadImage_HINT", "BTN_UNDO_HINT", "startTEXT", "LmAmountLabel", "ModernDarkShadow"})
        EXPECT_TRUE(isKey(key)) << key;
    for (const char* text : {"Help", "ERROR", "Auto", "&Run", "Undo", "Load image from file", "%1 home page..."})
        EXPECT_FALSE(isKey(text)) << text;
}

// Every language carries the same texts as English, translates every key,
// and words every hint in the one form the window understands.
TEST(Translations, SourcesTranslateEveryKeyInEveryLanguage)
{
    for (const QString& catalogue : kCatalogues) {
        QString error;
        const QList<Message> english = readCatalogue(sourceFolder() + "/" + catalogue + "_en.ts", &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_FALSE(english.isEmpty());
        // Counts per English message, all starting at zero. Each language gets its own copy, so
        // the counts of one file don't carry over to the next.
        std::map<Key, int> expected;
        for (const Message& m : english)
            expected[keyOf(m)] = 0;

        // English is in the list too and is checked against itself. The map folds duplicates
        // together, so a message that stands twice in the English file shows up here as a count of
        // 2.
        for (const QString& language : kLanguages) {
            const QString path = sourceFolder() + "/" + catalogue + "_" + language + ".ts";
            SCOPED_TRACE(path.toStdString());
            const QList<Message> messages = readCatalogue(path, &error);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            std::map<Key, int> seen = expected;
            for (const Message& m : messages) {
                const std::string where = nameOf(keyOf(m));
                auto it = seen.find(keyOf(m));
                EXPECT_NE(it, seen.end()) << "not in English: " << where;
                if (it != seen.end())
                    ++it->second;
                // Plain words may stay unfinished, since the source text is readable by itself; a
                // key is not.
                if (isKey(m.source)) {
                    EXPECT_TRUE(m.finished) << "key without a translation: " << where;
                }
                if (isHintKey(m.source)) {
                    EXPECT_TRUE(isHint(m.translation)) << where << ": " << m.translation.toStdString();
                }
            }
            // A count of 0 means the language lacks the message, 2 or more that it repeats it.
            for (const auto& [key, count] : seen)
                EXPECT_EQ(count, 1) << nameOf(key);
        }
    }
}

// Every text the program's sources hand to the translator is in the
// catalogues (and so, by the test above, in every language): a new text
// without its translations fails here, before a user sees a key.
TEST(Translations, EveryTextOfTheSourcesIsInTheCatalogues)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString extracted = temp.filePath("sources.ts");
    QStringList arguments = {"-recursive"};
    for (const char* folder : {"kernel", "cmm", "datastorage", "hostbridge", "nn", "gui", "styles", "filter", "gpu",
                               "dataview", "app"})
        arguments << QStringLiteral(CALMORA_SOURCE_DIR "/") + folder;
    // Source locations are left out of the extracted file, as the comparison needs just context,
    // text and disambiguation.
    arguments << "-locations" << "none" << "-ts" << extracted;
    QProcess lupdate;
    lupdate.start(QStringLiteral(CALMORA_LUPDATE), arguments);
    // False if lupdate could not be started or runs longer than two minutes; the exit code means
    // something only after this has passed.
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    // Both catalogues go into one map, so a text may be in either of them.
    std::map<Key, int> known;
    QString error;
    for (const QString& catalogue : kCatalogues)
        for (const Message& m : readCatalogue(sourceFolder() + "/" + catalogue + "_en.ts", &error))
            known[keyOf(m)] = 1;
    const QList<Message> used = readCatalogue(extracted, &error);
    // readCatalogue doesn't clear an earlier error, so this one check covers the two catalogues as
    // well as the extracted file.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(used.isEmpty());
    for (const Message& m : used)
        EXPECT_EQ(known.count(keyOf(m)), 1u) << "not in the catalogues: " << nameOf(keyOf(m));
}

// The catalogues are compiled into the resources under the names the
// application object loads.
TEST(Translations, EveryCatalogueIsCompiledIn)
{
    for (const QString& catalogue : kCatalogues)
        for (const QString& language : kLanguages) {
            const QString name = ":/translate/Translations/" + catalogue + "_" + language + ".qm";
            QTranslator translator;
            EXPECT_TRUE(translator.load(name)) << name.toStdString();
            // A file can load and still hold no messages, which the load result alone would not
            // show.
            EXPECT_FALSE(translator.isEmpty()) << name.toStdString();
        }
}

TEST(Translations, EnglishResolvesEveryKeyToItsText)
{
    setenv("LANG", "C", 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they have to go for LANG=C to count.
    // All three are settled before the application object starts, which then has to report "en".
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    VorlaApplication app(g_argc, g_argv, "Calmora");
    ASSERT_EQ(app.currentLanguage(), "en");

    for (const QString& catalogue : kCatalogues) {
        QString error;
        for (const Message& m : readCatalogue(sourceFolder() + "/" + catalogue + "_en.ts", &error)) {
            if (!isKey(m.source))
                continue;
            // The UTF-8 buffers are temporaries that live until the end of this statement, long
            // enough for the call; pointers to them must not be kept.
            const QString text = QCoreApplication::translate(
                m.context.toUtf8().constData(), m.source.toUtf8().constData(),
                m.comment.isEmpty() ? nullptr : m.comment.toUtf8().constData());
            // translate returns the source text when it finds nothing, so a result equal to the
            // key means the lookup failed.
            EXPECT_NE(text, m.source) << m.source.toStdString();
            if (isHintKey(m.source)) {
                EXPECT_TRUE(text.contains("<FONT COLOR=\"#18115A\">")) << text.toStdString();
            }
        }
    }

    QToolButton undo;
    Vorla::GUI::CommonText::applyToButton(&undo, 10);
    EXPECT_EQ(undo.toolTip(), "Undo");
    EXPECT_EQ(undo.statusTip(),
              "<b><FONT COLOR=\"#18115A\">Undo</FONT></b><br><br>Takes back the last brush stroke.");
    EXPECT_EQ(QCoreApplication::translate("StyleName", "ModernDarkShadow"), "Dark");
    EXPECT_EQ(Vorla::MacMenu::apply(), "Apply");

    // Another language through the application object: both catalogues load.
    app.switchLanguage("de");
    EXPECT_EQ(Vorla::MacMenu::apply(), "Anwenden");
    EXPECT_TRUE(QCoreApplication::translate("PluginErrorMessage",
                                            "Please drag this file into the Plugins folder of Photoshop or "
                                            "Photoshop Elements.")
                    .startsWith("Bitte ziehen"));
    EXPECT_EQ(QCoreApplication::translate("QObject", "Error processing image"), "Fehler bei der Bildverarbeitung");
    // The button stores its tip as a plain string, so the texts are applied again after the
    // switch.
    Vorla::GUI::CommonText::applyToButton(&undo, 10);
    EXPECT_EQ(undo.toolTip(), "Rückgängig");
    app.switchLanguage("jp");
    EXPECT_EQ(QCoreApplication::translate("QApplication", "Auto"), QString::fromUtf8("自動"));
}

} // namespace
