/*
 * Checks which folders Locations gives for each kind, and how it finds, lists and creates files in
 * them. Folder lists that depend on the environment are printed by a disabled test case in a
 * subprocess, so variables can be changed without touching this process; parseListing turns that
 * output back into a map. The remaining tests create real files in the folders that Locations
 * returns here, and those files stay for later tests in the same process unless removed. The order
 * of a folder list matters throughout, because it is the order of search.
 */
#include "kernel/Locations.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <map>

namespace {

// Returns an empty string for an unset variable, so the callers need only isEmpty().
QString env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? QString::fromLocal8Bit(v) : QString();
}

// Creates the file together with its missing parent folders. The ASSERT leaves only this function,
// so a test goes on after a failure here, though it is marked as failed.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// The resources folder of this test binary, which lives outside a bundle.
QString ownResources()
{
    // Cuts the program's own name off its resolved path: /b/tests/run becomes /b/tests, followed
    // by the resources folder. The child runs the same program, so its folders match.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2) +
           "/Contents/Resources";
}

// Picks the "DIRS kind:folders" lines out of the child's output and skips what the test framework
// prints around them. "DIRS Log:/a|/b" becomes the key "Log" with the value "/a|/b".
std::map<std::string, std::string> parseListing(const std::string& out)
{
    std::map<std::string, std::string> kinds;
    size_t pos = 0;
    while ((pos = out.find("DIRS ", pos)) != std::string::npos) {
        const size_t eol = out.find('\n', pos);
        const std::string line = out.substr(pos + 5, eol - pos - 5);
        // Only the first colon separates, so a path may contain colons.
        const size_t colon = line.find(':');
        kinds[line.substr(0, colon)] = line.substr(colon + 1);
        pos = eol;
    }
    return kinds;
}

// Joins with the same '|' that the child prints, so an expected list can be compared as one
// string, order included.
std::string listing(std::initializer_list<QString> dirs)
{
    QStringList l(dirs);
    return l.join('|').toStdString();
}

} // namespace

// Run only as a subprocess by the tests below. The line format must stay in step with
// parseListing.
TEST(LocationsChild, DISABLED_PrintDirs)
{
    for (int k = 0; k < Locations::DirCount; ++k)
        std::printf("DIRS %s:%s\n", Locations::dirName(Dir(k)),
                    Locations::dirs(Dir(k)).join('|').toUtf8().constData());
}

TEST(Locations, DirsOfEveryKindUnderTemporaryHomeAndXdg)
{
    const QString home = env("HOME"), data = env("XDG_DATA_HOME"), cache = env("XDG_CACHE_HOME");
    // The expected paths are built from these variables, so the test makes sense only when the
    // test environment sets them.
    ASSERT_FALSE(home.isEmpty());
    ASSERT_FALSE(data.isEmpty());
    const auto r = TestSupport::runTestCase("LocationsChild.DISABLED_PrintDirs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto kinds = parseListing(r.out);
    // Two kinds with the same name would fall together in the map and make it too small.
    ASSERT_EQ(kinds.size(), size_t(Locations::DirCount));

    const QString res = ownResources();
    const QString user = data + "/VORLA/Calmora", common = "/usr/local/share/VORLA/Calmora";
    const QString shared = data + "/VORLA/Shared";
    const std::map<std::string, std::string> expected = {
        {"InstalledData", listing({res})},
        {"Binaries", listing({res})},
        {"NN", listing({res})},
        {"Textures", listing({res})},
        {"UserData", listing({user, common})},
        {"CommonData", listing({common, res})},
        {"CommonDoc", listing({shared})},
        {"Log", listing({data + "/VORLA/Logs", "/usr/local/share/VORLA/Logs", shared})},
        {"Help", listing({res + "/help"})},
        {"Config", listing({home, "/etc/xdg"})},
        {"Cache", listing({cache + "/VORLA/Calmora.x64"})},
        {"Presets", listing({user + "/Presets", user, res + "/Presets"})},
        {"UserPresets", listing({user + "/Presets", user})},
        {"VorlaPresets", listing({res + "/Presets"})},
        {"FramePacks", listing({shared, res})},
        {"VorlaActions", listing({res + "/Presets/Actions"})},
        {"UserActions", listing({user + "/Actions"})},
        {"Plugins", listing({res + "/plugins"})},
        {"ColorProfiles", listing({home + "/.local/share/icc", home + "/.color/icc",
                                   "/usr/local/share/color/icc", "/usr/share/color/icc"})},
        {"UserDesktop", listing({QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)})},
        {"UserDocuments", listing({QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)})},
        {"UserDownloads", listing({QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)})},
    };
    // Goes through the expected table, so a new kind needs a row there to have its folders
    // compared. A name that the child did not print makes at() throw, which fails the test.
    for (const auto& [kind, dirs] : expected)
        EXPECT_EQ(kinds.at(kind), dirs) << kind;
}

TEST(Locations, BasesFallBackWithoutXdgAndWithoutHome)
{
    const QString home = env("HOME");
    {
        // One variable is removed and the other set to an empty string; both must lead to the
        // default below HOME.
        const auto r = TestSupport::runTestCase("LocationsChild.DISABLED_PrintDirs",
                                                {{"XDG_DATA_HOME", std::nullopt}, {"XDG_CACHE_HOME", ""}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto kinds = parseListing(r.out);
        EXPECT_EQ(kinds.at("UserActions"), (home + "/.local/share/VORLA/Calmora/Actions").toStdString());
        EXPECT_EQ(kinds.at("Cache"), (home + "/.cache/VORLA/Calmora.x64").toStdString());
    }
    {
        // Without HOME the password database's home is used.
        passwd* pw = getpwuid(getuid());
        ASSERT_NE(pw, nullptr);
        const QString pwHome = QString::fromLocal8Bit(pw->pw_dir);
        // XDG_DATA_HOME has to go as well, or the user data folder would be taken from it and not
        // from the home folder.
        const auto r = TestSupport::runTestCase("LocationsChild.DISABLED_PrintDirs",
                                                {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto kinds = parseListing(r.out);
        EXPECT_EQ(kinds.at("Config"), listing({pwHome, "/etc/xdg"}));
        // Compares only the first folder of the list, the part before the first '|'. It uses join
        // because a home of "/" already ends in a slash, and plain concatenation would double it.
        EXPECT_EQ(kinds.at("UserData").substr(0, kinds.at("UserData").find('|')),
                  Locations::join(pwHome, ".local/share/VORLA/Calmora").toStdString());
    }
}

// A slash is added only when the first part is not empty and does not end in one. Nothing else is
// tidied: a leading slash in the second part gives a double slash, and dots stay as they are.
TEST(Locations, JoinTable)
{
    EXPECT_EQ(Locations::join("", "a"), "a");
    EXPECT_EQ(Locations::join("/x/", "a"), "/x/a");
    EXPECT_EQ(Locations::join("/x", "a"), "/x/a");
    EXPECT_EQ(Locations::join("/x", "/a"), "/x//a");
    EXPECT_EQ(Locations::join("x/.", "a"), "x/./a");
}

TEST(Locations, FindPrefersTheUsersFileAndFilePathFallsBackToTheFirstFolder)
{
    // The process id keeps the name apart from files left by other runs, since the installed
    // folder lies next to the test program.
    const QString name = QString("find-%1.denoise").arg(getpid());
    const QStringList presets = Locations::dirs(Dir::Presets);
    const QString user = Locations::join(presets.first(), name);
    const QString installed = Locations::join(presets.last(), name);
    // The installed copy is created first and alone, which shows that find goes on to the last
    // folder; the user's copy must then win.
    touch(installed);
    EXPECT_EQ(Locations::find(Dir::Presets, name), installed);
    touch(user);
    EXPECT_EQ(Locations::find(Dir::Presets, name), user);
    EXPECT_EQ(Locations::filePath(Dir::Presets, name), user);
    // Removes the copy next to the test program, which would otherwise outlive the run.
    QFile::remove(installed);

    // For a missing file find returns a null string, while filePath returns the path in the first
    // folder, where the file could be written, without creating it.
    EXPECT_TRUE(Locations::find(Dir::Presets, "missing.denoise").isNull());
    EXPECT_EQ(Locations::filePath(Dir::Presets, "missing.denoise"), presets.first() + "/missing.denoise");
    EXPECT_FALSE(QFileInfo::exists(presets.first() + "/missing.denoise"));
}

// Matching ignores case, so *.icm finds a.ICM. Files with a leading dot and folders whose names
// match, such as dir.icc, are left out.
TEST(Locations, FilesMatchPatternsFolderByFolder)
{
    const QStringList folders = Locations::dirs(Dir::ColorProfiles);
    touch(folders[0] + "/b.icc");
    touch(folders[0] + "/a.ICM");
    touch(folders[0] + "/notes.txt");
    touch(folders[0] + "/.hidden.icc");
    touch(folders[1] + "/c.icc");
    QDir().mkpath(folders[1] + "/dir.icc");

    const QStringList found = Locations::files(Dir::ColorProfiles, L"*.icc;*.icm");
    QStringList first, second;
    for (const QString& p : found) {
        if (p.startsWith(folders[0] + "/")) first << p;
        else if (p.startsWith(folders[1] + "/")) second << p;
    }
    // The system folders may hold profiles of their own; ours come first, in order.
    ASSERT_GE(found.size(), 3);
    EXPECT_EQ(found.mid(0, 3).size(), 3);
    // The order within one folder is not part of what is checked, so the names are sorted first;
    // the order between folders is checked further down.
    first.sort();
    EXPECT_EQ(first, QStringList({folders[0] + "/a.ICM", folders[0] + "/b.icc"}));
    EXPECT_EQ(second, QStringList({folders[1] + "/c.icc"}));
    EXPECT_TRUE(found.indexOf(second[0]) > found.indexOf(first[0]) &&
                found.indexOf(second[0]) > found.indexOf(first[1]));

    // Empty pieces and the same pattern twice add nothing.
    EXPECT_EQ(Locations::files(Dir::ColorProfiles, L",*.icc;;*.icc,").mid(0, 2).size(), 2);
    // The two patterns differ only in case, so both match b.icc, which must still be listed once.
    const QStringList twice = Locations::files(Dir::ColorProfiles, L"b.icc;B.ICC");
    EXPECT_EQ(twice.count(folders[0] + "/b.icc"), 1);
}

// A double star stands for any number of folder levels, including none, so x.atn is found in the
// root, in one and in one/two. Folders with a leading dot are not entered.
TEST(Locations, DoubleStarMatchesAtEveryDepth)
{
    const QString root = Locations::dirs(Dir::UserActions).first();
    touch(root + "/x.atn");
    touch(root + "/one/x.atn");
    touch(root + "/one/two/x.atn");
    touch(root + "/one/two/y.atn");
    touch(root + "/.secret/x.atn");
    QStringList found = Locations::files(Dir::UserActions, L"**/x.atn");
    EXPECT_EQ(found.first(), root + "/x.atn");   // the folder itself first
    found.sort();
    EXPECT_EQ(found, QStringList({root + "/one/two/x.atn", root + "/one/x.atn", root + "/x.atn"}));
    // A single star stands for exactly one folder level, and a leading slash in the pattern is
    // accepted. The case-insensitive match below returns the path as spelled on disk.
    EXPECT_EQ(Locations::files(Dir::UserActions, L"/one/*/y.atn"), QStringList({root + "/one/two/y.atn"}));
    EXPECT_EQ(Locations::files(Dir::UserActions, L"ONE/TWO/Y.ATN"), QStringList({root + "/one/two/y.atn"}));
}

// The same file name lies in both user preset folders. KeepFirst returns the copy from the folder
// that comes first in the list, KeepAll returns both in list order, and the other values throw.
TEST(Locations, DuplicatePolicies)
{
    const QStringList folders = Locations::dirs(Dir::UserPresets);
    touch(folders[0] + "/same.denoise");
    touch(folders[1] + "/same.denoise");
    EXPECT_EQ(Locations::files(Dir::UserPresets, L"same.denoise", Locations::Duplicates::KeepFirst),
              QStringList({folders[0] + "/same.denoise"}));
    EXPECT_EQ(Locations::files(Dir::UserPresets, L"same.denoise", Locations::Duplicates::KeepAll),
              QStringList({folders[0] + "/same.denoise", folders[1] + "/same.denoise"}));
    try {
        Locations::files(Dir::UserPresets, L"same.denoise", Locations::Duplicates::KeepNewer);
        ADD_FAILURE() << "KeepNewer accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Duplicates::KeepNewer -- not implemented yet");
    }
    try {
        // Nothing named x is created by these tests, so an unknown policy is rejected even when
        // there is no duplicate to decide on.
        Locations::files(Dir::UserPresets, L"x", Locations::Duplicates(7));
        ADD_FAILURE() << "unknown policy accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unexpected Locations::Duplicates value");
    }
}

TEST(Locations, WritableAndErrors)
{
    const QString log = Locations::dirs(Dir::Log).first();
    // The folder must not exist yet, otherwise the check below would not show that writable()
    // creates it. No earlier test in the same process may therefore ask for a writable log folder.
    ASSERT_FALSE(QFileInfo::exists(log));
    EXPECT_EQ(Locations::writable(Dir::Log), log);
    EXPECT_TRUE(QFileInfo(log).isDir());

    for (Dir ro : {Dir::InstalledData, Dir::Binaries}) {
        try {
            Locations::writable(ro);
            ADD_FAILURE() << "read-only kind accepted";
        } catch (const std::logic_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Locations::writable(") + Locations::dirName(ro) + ") called; it's RO");
        }
    }
    try {
        Locations::dirs(Dir(99));
        ADD_FAILURE() << "unknown kind accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Locations::dirs(): unhandled value");
    }
    // find looks the kind up as well, so a value below the valid range fails there too.
    EXPECT_THROW(Locations::find(Dir(-1), "x"), std::runtime_error);
}

TEST(Locations, PathConversionsKeepUnicode)
{
    // Mixes a Latin letter with an umlaut and Chinese characters, so a conversion through a narrow
    // local encoding that lacks either would change the text.
    const QString text = QString::fromUtf8("/tmp/Prüfung/模型.ox");
    EXPECT_EQ(wstringToQString(qstringToWString(text)), text);
}
