/*
 * Answers a few command-line switches, shows a notice about installing the plug-in, and sets up
 * the application object with its alert presenter. parseCommandLine takes switches out of the
 * arguments by lowering the caller's own count, and returns true once an information switch has
 * been answered on standard output. The notice uses a message box only when a display is
 * configured and no application object exists yet; otherwise it goes to the alert sink.
 */
#include "kernel/Startup.h"

#include "kernel/AlertPresenter.h"
#include "kernel/UiServices.h"
#include "kernel/Locations.h"
#include "kernel/NSVorlaApplication.h"
#include "kernel/Product.h"
#include "platform/Alert.h"

#include <QApplication>
#include <QMessageBox>
#include <QLibraryInfo>

#include <fmt/core.h>

#include <cstdlib>
#include <cstring>

namespace {

// Looks for the switch among the arguments after the program; the first equal
// one is moved to the last place and the count lowered past it.
bool takeSwitch(int& argc, char** argv, const char* name)
{
    if (argc < 2 || !argv)
        return false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], name) == 0) {
            // With {prog, --qt, file} and a count of 3, the array becomes {prog, file, --qt} and
            // the count 2. No pointer is lost, since the switch then sits just past the count.
            char* taken = argv[i];
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            argv[argc - 1] = taken;
            --argc;
            return true;
        }
    }
    return false;
}

void printLocations()
{
    // Relies on the Dir values running without gaps from 0 to DirCount - 1.
    for (int k = 0; k < Locations::DirCount; ++k) {
        const Dir kind = Dir(k);
        const QStringList dirs = Locations::dirs(kind);
        const char* name = Locations::dirName(kind);
        // An empty result also takes the list form and prints as a pair of brackets with nothing
        // between them.
        if (dirs.size() == 1) {
            fmt::print("Dir::{:s} = {:s}\n", name, dirs.first().toStdString());
        } else {
            fmt::print("Dir::{:s} = [\n", name);
            for (const QString& d : dirs)
                fmt::print("  {:s}\n", d.toStdString());
            fmt::print("]\n");
        }
    }
}

void printQtPaths()
{
    struct Path {
        const char* name;
        QLibraryInfo::LibraryLocation location;
    };
    static const Path paths[] = {
        {"PrefixPath", QLibraryInfo::PrefixPath},
        {"DocumentationPath", QLibraryInfo::DocumentationPath},
        {"HeadersPath", QLibraryInfo::HeadersPath},
        {"LibrariesPath", QLibraryInfo::LibrariesPath},
        {"LibraryExecutablesPath", QLibraryInfo::LibraryExecutablesPath},
        {"BinariesPath", QLibraryInfo::BinariesPath},
        {"PluginsPath", QLibraryInfo::PluginsPath},
        {"ImportsPath", QLibraryInfo::ImportsPath},
        {"Qml2ImportsPath", QLibraryInfo::Qml2ImportsPath},
        {"ArchDataPath", QLibraryInfo::ArchDataPath},
        {"DataPath", QLibraryInfo::DataPath},
        {"TranslationsPath", QLibraryInfo::TranslationsPath},
        {"ExamplesPath", QLibraryInfo::ExamplesPath},
        {"TestsPath", QLibraryInfo::TestsPath},
        {"SettingsPath", QLibraryInfo::SettingsPath},
    };
    fmt::print("QLibraryInfo paths:\n");
    for (const Path& p : paths)
        fmt::print("{:s} => {:s}\n", p.name, QLibraryInfo::location(p.location).toStdString());
}

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as missing. QT_QPA_PLATFORM is accepted too,
        // because it can name a Qt platform that needs no display server.
        if (v && *v)
            return true;
    }
    return false;
}

} // namespace

bool parseCommandLine(int& argc, char**& argv)
{
    takeSwitch(argc, argv, "--console");   // taken out; start-up goes on
    // The order of these tests is their priority: with --qt and --version both given, only the
    // version is printed, wherever they stand.
    if (takeSwitch(argc, argv, "--version")) {
        fmt::print("{:s}\n", Vorla::Product::fullVersion().toStdString());
        // Flushed here so that the text is out even if the process then ends without the normal
        // stdio cleanup.
        std::fflush(stdout);
        return true;
    }
    if (takeSwitch(argc, argv, "--locations")) {
        printLocations();
        std::fflush(stdout);
        return true;
    }
    if (takeSwitch(argc, argv, "--qt")) {
        printQtPaths();
        std::fflush(stdout);
        return true;
    }
    return false;
}

void showPluginInstallNotice(int argc, char** argv)
{
    const QString title = QCoreApplication::translate("PluginErrorMessage", "Installation");
    const QString text = QCoreApplication::translate(
        "PluginErrorMessage", "Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.");
    if (!hasDisplay() || QCoreApplication::instance()) {
        // No display to show a box on (or an application object exists that a
        // second one must not replace): the alert sink reports it.
        Vorla::Platform::showAlert(title.toStdString(), text.toStdString(), "Ok");
        return;
    }
    // QApplication keeps a reference to the count and may lower it, so it gets a local declared
    // before it, which outlives it and leaves the caller's value alone.
    int count = argc;
    QApplication app(count, argv);
    const Vorla::UiServices& ui = Vorla::uiServices();
    if (ui.messageBox)
        ui.messageBox(int(QMessageBox::Critical), title, text, int(QMessageBox::Ok), nullptr);
    else
        QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

const char* initCocoaApplication()
{
    NSVorlaApplication::sharedApplication();
    // The program's alerts reach the user through the application: with a
    // display, in the program's message box.
    Vorla::installAlertPresenter();
    // A string literal, so the pointer stays valid for the whole run and must not be freed.
    return "NSVorlaApplication";
}
