/*
 * Runs the command line switches and start-up notices in-process and compares what they print.
 * Args builds a writable argument array, run passes it to parseCommandLine while standard output
 * is captured, and the tests then look at the text, the result flag and the arguments left over.
 * Expected directory and path texts are built from the same Locations and Qt calls the program can
 * use, so they fit whatever machine runs the tests.
 */
#include "kernel/Locations.h"
#include "kernel/Startup.h"

#include <gtest/gtest.h>

#include <QLibraryInfo>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Holds a changeable argc and argv like those main receives. The pointers lead into this object's
// own vectors, so it must outlive the call that uses them.
struct Args {
    std::vector<std::string> text;
    std::vector<char*> ptrs;
    int argc;
    char** argv;
    explicit Args(std::initializer_list<const char*> a) : text(a.begin(), a.end())
    {
        // Pointers are taken only once text is complete, since growing the vector would move the
        // strings.
        for (auto& t : text)
            ptrs.push_back(t.data());
        // Keeps the rule that argv[argc] is null; argc below does not count this entry.
        ptrs.push_back(nullptr);
        argc = int(text.size());
        argv = ptrs.data();
    }
    // Reads through argc and argv, not text, so it shows what the parser left.
    std::vector<std::string> current() const { return {argv, argv + argc}; }
};

std::string run(Args& a, bool& result)
{
    testing::internal::CaptureStdout();
    result = parseCommandLine(a.argc, a.argv);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(Startup, SwitchesAreTakenOutAndAnswered)
{
    // Starts as true so that the false expected below must have been written by the call.
    bool done = true;
    Args console{"prog", "--console", "a", "b"};
    EXPECT_EQ(run(console, done), "");
    EXPECT_FALSE(done);
    EXPECT_EQ(console.current(), (std::vector<std::string>{"prog", "a", "b"}));
    EXPECT_STREQ(console.argv[3], "--console");   // moved behind the count

    Args version{"prog", "a", "--version"};
    EXPECT_EQ(run(version, done), "13.1.3293.29222 plugin\n");
    EXPECT_TRUE(done);

    Args both{"prog", "--console", "--version"};
    EXPECT_EQ(run(both, done), "13.1.3293.29222 plugin\n");
    EXPECT_TRUE(done);
    EXPECT_EQ(both.argc, 1);

    Args wrongCase{"prog", "--Version"};
    EXPECT_EQ(run(wrongCase, done), "");
    EXPECT_FALSE(done);
    EXPECT_EQ(wrongCase.current(), (std::vector<std::string>{"prog", "--Version"}));

    Args alone{"--version"};   // only looked for from the second argument on
    EXPECT_EQ(run(alone, done), "");
    EXPECT_FALSE(done);

    // One call takes out only the first match: the second --console stays as an ordinary argument.
    Args twice{"prog", "--console", "x", "--console"};
    run(twice, done);
    EXPECT_EQ(twice.current(), (std::vector<std::string>{"prog", "x", "--console"}));
}

TEST(Startup, LocationsListEveryKindInItsTwoForms)
{
    bool done = false;
    Args a{"prog", "--locations"};
    const std::string out = run(a, done);
    EXPECT_TRUE(done);
    std::string expected;
    for (int k = 0; k < Locations::DirCount; ++k) {
        const QStringList dirs = Locations::dirs(Dir(k));
        const std::string name = Locations::dirName(Dir(k));
        // Exactly one directory goes on the same line; any other number, even none, gets the
        // bracketed form.
        if (dirs.size() == 1) {
            expected += "Dir::" + name + " = " + dirs[0].toStdString() + "\n";
        } else {
            expected += "Dir::" + name + " = [\n";
            for (const QString& d : dirs)
                expected += "  " + d.toStdString() + "\n";
            expected += "]\n";
        }
    }
    EXPECT_EQ(out, expected);
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(out.rfind("Dir::InstalledData = ", 0), 0u);
    EXPECT_NE(out.find("Dir::UserData = [\n  "), std::string::npos);
}

TEST(Startup, QtPathsInOrder)
{
    bool done = false;
    Args a{"prog", "--qt"};
    const std::string out = run(a, done);
    EXPECT_TRUE(done);
    const char* names[] = {"PrefixPath", "DocumentationPath", "HeadersPath", "LibrariesPath",
                           "LibraryExecutablesPath", "BinariesPath", "PluginsPath", "ImportsPath",
                           "Qml2ImportsPath", "ArchDataPath", "DataPath", "TranslationsPath",
                           "ExamplesPath", "TestsPath", "SettingsPath"};
    std::string expected = "QLibraryInfo paths:\n";
    for (const char* n : names)
        expected += std::string(n) + " => ";
    size_t pos = 0, i = 0;
    ASSERT_EQ(out.rfind("QLibraryInfo paths:\n", 0), 0u);
    for (const char* n : names) {
        // The leading line break stops DataPath from matching inside ArchDataPath. Going on from
        // just past the last match makes the order count.
        const size_t at = out.find(std::string("\n") + n + " => ", pos);
        ASSERT_NE(at, std::string::npos) << n;
        pos = at + 1;
        ++i;
    }
    // The heading takes 20 characters with its line break, so the first entry starts at offset 20.
    EXPECT_EQ(out.find(std::string("PrefixPath => ") + QLibraryInfo::location(QLibraryInfo::PrefixPath).toStdString() +
                       "\n"),
              size_t(20));
    // One heading line and 15 paths make 16 line breaks.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 16);
}

TEST(Startup, InstallNoticeWithoutDisplayReachesStandardError)
{
    // With no display and no platform chosen, the notice has to fall back to text. The variables
    // stay unset for the rest of the process.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    Args a{"prog", "x"};
    testing::internal::CaptureStderr();
    showPluginInstallNotice(a.argc, a.argv);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Installation"), std::string::npos) << err;
    EXPECT_NE(err.find("Please drag this file into the Plugins folder of Photoshop or Photoshop Elements."),
              std::string::npos)
        << err;
}

TEST(Startup, SharedApplicationClass)
{
    EXPECT_STREQ(initCocoaApplication(), "NSVorlaApplication");
}
