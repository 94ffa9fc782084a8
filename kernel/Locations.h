#pragma once

#include <QString>
#include <QStringList>

#include <boost/filesystem/path.hpp>

#include <string>

// Directory kinds, in declaration order; each has a printable name equal to
// its identifier (Locations::dirName).
enum class Dir : int {
    InstalledData,
    UserData,
    CommonData,
    CommonDoc,
    Log,
    Binaries,
    Help,
    Config,
    NN,
    Cache,
    Textures,
    Presets,
    UserPresets,
    VorlaPresets,
    FramePacks,
    VorlaActions,
    UserActions,
    Plugins,
    ColorProfiles,
    UserDesktop,
    UserDocuments,
    UserDownloads,
};

// Where files of each kind live, user folders before installed ones so that a
// user's file of the same name wins.
class Locations {
public:
    static constexpr int DirCount = int(Dir::UserDownloads) + 1;

    enum class Duplicates : int {
        KeepAll,     // every distinct path
        KeepNewer,   // declared; refused with an error
        KeepFirst,   // of several files with one file name, the first found
    };

    // The kind's identifier ("InstalledData", ...); null for a value outside
    // the enumeration.
    static const char* dirName(Dir kind);

    // The name alone for an empty folder; direct concatenation when the
    // folder ends with "/"; otherwise one "/" between. Nothing else is
    // normalised.
    static QString join(const QString& dir, const QString& name);

    // Candidate folders in order; they need not exist.
    static QStringList dirs(Dir kind);
    // The first folder, created with its parents when missing (returned even
    // when that fails). Throws std::logic_error for the read-only kinds.
    static QString writable(Dir kind);
    // The first existing candidate path of name; a null text when none.
    static QString find(Dir kind, const QString& name);
    // find, else the name joined to the first folder. Creates nothing.
    static QString filePath(Dir kind, const QString& name);
    // Files matching patterns (separated by "," or ";"; components by "/";
    // "**" for any number of folder levels) in every folder of the kind.
    static QStringList files(Dir kind, const std::wstring& patterns, Duplicates policy = Duplicates::KeepAll);

    // The base folders (fixed at first use).
    static QString homeDir();
    static QString bundlePath();
    static QString resourcesDir();
};

QString wstringToQString(const boost::filesystem::path& path);
boost::filesystem::path qstringToWString(const QString& text);
