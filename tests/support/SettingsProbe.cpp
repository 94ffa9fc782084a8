// Writes one value into the program's user settings and prints the file it
// went to.
#include <QCoreApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QSettings settings("VORLA", "Calmora");
    settings.setValue("probe", 1);
    settings.sync();
    std::printf("%s\n", qPrintable(settings.fileName()));
    return settings.status() == QSettings::NoError ? 0 : 1;
}
