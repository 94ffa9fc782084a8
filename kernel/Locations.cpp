/*
 * Maps each kind of folder to an ordered list of candidate directories and looks files up in them.
 * The base paths come from the environment, the password database and the main bundle, and are
 * worked out once and shared from then on. dirs() turns them into the list for a kind, and the
 * writing, finding and listing functions start from that list, so its order is the priority: the
 * first entry is the one to write to, and earlier entries win a search. files() also walks the
 * folders component by component against wildcard patterns, then removes duplicates. Two small
 * converters link Qt strings and boost paths.
 */
#include "kernel/Locations.h"

#include "kernel/Product.h"
#include "platform/Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

// dirName() indexes this table with the enumerator's integer value, so the entries must stay in
// the order of Locations::Dir.
const char* const kDirNames[Locations::DirCount] = {
    "InstalledData", "UserData",     "CommonData",   "CommonDoc",   "Log",          "Binaries",
    "Help",          "Config",       "NN",           "Cache",       "Textures",     "Presets",
    "UserPresets",   "VorlaPresets", "FramePacks",   "VorlaActions", "UserActions", "Plugins",
    "ColorProfiles", "UserDesktop",  "UserDocuments", "UserDownloads",
};

QString envDir(const char* name)
{
    const char* v = std::getenv(name);
    // Unset and empty variables both give an empty string, so callers need one isEmpty() test to
    // choose their fallback.
    return (v && *v) ? QString::fromLocal8Bit(v) : QString();
}

QString passwordHome()
{
    // The strings in entry point into this buffer, so the folder must be copied to a QString
    // before the buffer goes. A record too large for it makes the call fail and the result empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; only a null found tells that case
    // apart.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return QString::fromLocal8Bit(found->pw_dir);
    return QString();
}

// The main bundle's folder: <name>.app for an executable in
// <name>.app/Contents/MacOS, otherwise the executable's own folder.
QString mainBundle()
{
    const auto bundle = Vorla::Platform::mainBundle();
    return bundle ? QString::fromStdString(bundle->path()) : QString();
}

struct Bases {
    QString home;
    QString dataHome;
    QString cacheHome;
    QString bundle;
    QString resources;

    // home must be settled first, since the data and cache fallbacks are built on it: with
    // HOME=/home/u and XDG_DATA_HOME unset, dataHome becomes /home/u/.local/share.
    Bases()
    {
        home = envDir("HOME");
        if (home.isEmpty())
            home = passwordHome();
        dataHome = envDir("XDG_DATA_HOME");
        if (dataHome.isEmpty())
            dataHome = Locations::join(home, QStringLiteral(".local/share"));
        cacheHome = envDir("XDG_CACHE_HOME");
        if (cacheHome.isEmpty())
            cacheHome = Locations::join(home, QStringLiteral(".cache"));
        bundle = mainBundle();
        resources = Locations::join(bundle, QStringLiteral("Contents/Resources"));
    }
};

// The environment is read at the first call; later changes to HOME or the XDG variables have no
// effect in this process.
const Bases& bases()
{
    static const Bases b;   // thread-safe one-time initialisation
    return b;
}

QString userDataDir()
{
    return Locations::join(Locations::join(bases().dataHome, Vorla::Product::companyName()), Vorla::Product::name());
}

QString commonDataDir()
{
    return Locations::join(QStringLiteral("/usr/local/share/VORLA"), Vorla::Product::name());
}

// Stands in for the shared folder of all users, which Linux lacks: the user's own.
QString sharedDir()
{
    return Locations::join(bases().dataHome, QStringLiteral("VORLA/Shared"));
}

// ---- pattern matching for files() ----

void matchComponents(const QString& dir, const QStringList& comps, int index, QStringList& out, QSet<QString>& walked);

void matchAnyDepth(const QString& dir, const QStringList& comps, int index, QStringList& out, QSet<QString>& walked)
{
    // "**": the next component in this folder first, then at every depth.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty() || walked.contains(canonical))
        return;   // missing, or a folder already walked (a link loop)
    // Recorded before descending, so a link back to this folder ends the recursion.
    walked.insert(canonical);
    matchComponents(dir, comps, index + 1, out, walked);
    const QDir d(dir);
    const QStringList subdirs = d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& sub : subdirs)
        matchAnyDepth(d.filePath(sub), comps, index, out, walked);
}

void matchComponents(const QString& dir, const QStringList& comps, int index, QStringList& out, QSet<QString>& walked)
{
    const QDir d(dir);
    const QString& comp = comps[index];
    // The last component matches files only, so a closing "**" is a plain name filter for this
    // folder and does not descend.
    if (index == comps.size() - 1) {
        const QStringList names = d.entryList(QStringList{comp}, QDir::Files, QDir::Unsorted);
        for (const QString& name : names)
            out << d.filePath(name);
        return;
    }
    if (comp == QLatin1String("**")) {
        QSet<QString> localWalk;
        matchAnyDepth(dir, comps, index, out, localWalk);
        return;
    }
    // QDir::Dirs applies the name filter to folders too, which QDir::AllDirs would not. Hidden
    // folders are left out, and the filter ignores case.
    const QStringList subdirs = d.entryList(QStringList{comp}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& sub : subdirs)
        matchComponents(d.filePath(sub), comps, index + 1, out, walked);
}

QStringList applyPolicy(const QStringList& paths, Locations::Duplicates policy)
{
    switch (policy) {
    case Locations::Duplicates::KeepAll:
    case Locations::Duplicates::KeepFirst:
        break;
    case Locations::Duplicates::KeepNewer:
        throw std::runtime_error("Duplicates::KeepNewer -- not implemented yet");
    default:
        throw std::runtime_error("Unexpected Locations::Duplicates value");
    }
    QStringList result;
    QSet<QString> seenPaths, seenNames;
    for (const QString& path : paths) {
        // Identical paths are dropped under KeepAll too; that policy keeps equal file names only
        // when their paths differ.
        if (seenPaths.contains(path))
            continue;
        seenPaths.insert(path);
        if (policy == Locations::Duplicates::KeepFirst) {
            // Without a slash lastIndexOf() gives -1, so mid(0) takes the whole path as the name.
            const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            if (seenNames.contains(fileName))
                continue;
            seenNames.insert(fileName);
        }
        result << path;
    }
    return result;
}

} // namespace

const char* Locations::dirName(Dir kind)
{
    const int i = int(kind);
    return (i >= 0 && i < DirCount) ? kDirNames[i] : nullptr;
}

QString Locations::join(const QString& dir, const QString& name)
{
    // An empty dir leaves name as it is, without a leading slash that would make it point at the
    // root.
    if (dir.isEmpty())
        return name;
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

QString Locations::homeDir() { return bases().home; }
QString Locations::bundlePath() { return bases().bundle; }
QString Locations::resourcesDir() { return bases().resources; }

QStringList Locations::dirs(Dir kind)
{
    const Bases& b = bases();
    const QString& res = b.resources;
    switch (kind) {
    case Dir::InstalledData:
    case Dir::Binaries:
    case Dir::NN:
    case Dir::Textures:
        return {res};
    case Dir::UserData:
        return {userDataDir(), commonDataDir()};
    case Dir::CommonData:
        return {commonDataDir(), res};
    case Dir::CommonDoc:
        return {sharedDir()};
    case Dir::Log:
        return {join(b.dataHome, QStringLiteral("VORLA/Logs")), QStringLiteral("/usr/local/share/VORLA/Logs"), sharedDir()};
    case Dir::Help:
        return {join(res, QStringLiteral("help"))};
    case Dir::Config:
        return {b.home, QStringLiteral("/etc/xdg")};
    case Dir::Cache:
        return {join(b.cacheHome, QStringLiteral("VORLA/Calmora.x64"))};
    case Dir::Presets:
        // Gives three folders, the user's two before the installed one, so a user's preset is
        // found before an installed one of the same name.
        return dirs(Dir::UserPresets) + dirs(Dir::VorlaPresets);
    case Dir::UserPresets:
        return {join(userDataDir(), QStringLiteral("Presets")), userDataDir()};
    case Dir::VorlaPresets:
        return {join(res, QStringLiteral("Presets"))};
    case Dir::FramePacks:
        return {sharedDir(), res};
    case Dir::VorlaActions:
        return {join(res, QStringLiteral("Presets/Actions"))};
    case Dir::UserActions:
        return {join(userDataDir(), QStringLiteral("Actions"))};
    case Dir::Plugins:
        return {join(res, QStringLiteral("plugins"))};
    case Dir::ColorProfiles:
        return {join(b.home, QStringLiteral(".local/share/icc")), join(b.home, QStringLiteral(".color/icc")),
                QStringLiteral("/usr/local/share/color/icc"), QStringLiteral("/usr/share/color/icc")};
    case Dir::UserDesktop:
        return {QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)};
    case Dir::UserDocuments:
        return {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
    case Dir::UserDownloads:
        return {QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)};
    }
    // Reached by a value without a case above, so a new Dir enumerator needs its own case as well
    // as a name in kDirNames.
    throw std::runtime_error("Locations::dirs(): unhandled value");
}

QString Locations::writable(Dir kind)
{
    // Both kinds have an entry in kDirNames, so dirName() is not null in the message.
    if (kind == Dir::InstalledData || kind == Dir::Binaries)
        throw std::logic_error(std::string("Locations::writable(") + dirName(kind) + ") called; it's RO");
    const QStringList candidates = dirs(kind);
    if (candidates.isEmpty())
        return QString();
    const QString& first = candidates.first();
    QDir().mkpath(first);   // a failure shows later, when the caller writes
    return first;
}

QString Locations::find(Dir kind, const QString& name)
{
    for (const QString& dir : dirs(kind)) {
        const QString path = join(dir, name);
        if (QFileInfo::exists(path))
            return path;
    }
    // Unlike filePath(), a miss gives an empty string, so the caller can tell that nothing exists.
    return QString();
}

QString Locations::filePath(Dir kind, const QString& name)
{
    const QStringList candidates = dirs(kind);
    for (const QString& dir : candidates) {
        const QString path = join(dir, name);
        if (QFileInfo::exists(path))
            return path;
    }
    // When nothing exists, the answer is the place in the first folder where the file would go;
    // the folder itself is not created here.
    return join(candidates.isEmpty() ? QString() : candidates.first(), name);
}

QStringList Locations::files(Dir kind, const std::wstring& patterns, Duplicates policy)
{
    const QStringList candidates = dirs(kind);
    const QStringList pieces =
        QString::fromStdWString(patterns).split(QRegExp(QStringLiteral("[,;]")), Qt::SkipEmptyParts);

    QStringList result;
    for (const QString& dir : candidates) {
        QStringList found;
        for (const QString& pattern : pieces) {
            const QStringList comps = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (comps.isEmpty())
                continue;
            QSet<QString> walked;
            matchComponents(dir, comps, 0, found, walked);
        }
        result += applyPolicy(found, policy);
    }
    // The second pass compares across folders: under KeepFirst, x.png from an earlier folder hides
    // x.png from a later one.
    return applyPolicy(result, policy);
}

// Paths are bytes in UTF-8 here; converting through the native form avoids the
// locale-dependent wide conversion, which throws on non-ASCII names under "C".
QString wstringToQString(const boost::filesystem::path& path)
{
    // fromStdString() reads the bytes as UTF-8; a name that is not valid UTF-8 does not survive
    // the trip back through qstringToWString().
    return QString::fromStdString(path.native());
}

boost::filesystem::path qstringToWString(const QString& text)
{
    return boost::filesystem::path(text.toStdString());
}
