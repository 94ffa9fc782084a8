// The demo viewer: shows an image file (or a test pattern) in a fast
// viewport. With --shot it waits until every tile is shown, writes the
// window's picture and exits.
//
//   gpu_demo_viewer [image.png | --pattern WxH] [--size WxH] [--zoom z]
//                   [--pivot x,y] [--caption text] [--align bits]
//                   [--shot file.png]
//
// --align takes Qt::Alignment bits (0x42: bottom right, the default).

#include "DemoViewer.h"

#include "gpu/OGL.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Needs exactly two parts that both parse: "1000x700" gives 1000 and 700, "1000" gives false. The
// outputs may already be overwritten when it returns false.
bool parsePair(const QString& text, QChar separator, double& a, double& b)
{
    const QStringList parts = text.split(separator);
    bool okA = false;
    bool okB = false;
    if (parts.size() == 2) {
        a = parts[0].toDouble(&okA);
        b = parts[1].toDouble(&okB);
    }
    return okA && okB;
}

int usage()
{
    std::fprintf(stderr, "usage: gpu_demo_viewer [image.png | --pattern WxH] [--size WxH] [--zoom z] "
                         "[--pivot x,y] [--caption text] [--align bits] [--shot file.png]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt wants the default surface format in place before the application object is created.
    Vorla::GPU::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();

    QString file;
    QString shot;
    QSize windowSize(1400, 900);
    QSize patternSize(1000, 700);
    // Zero means that no zoom was given, which is unambiguous because the parser refuses values of
    // zero or less.
    double zoom = 0.0;
    bool hasPivot = false;
    double px = 0.0;
    double py = 0.0;
    QString caption;
    int align = 0x42;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        double w = 0.0;
        double h = 0.0;
        // A missing or malformed value makes the condition false; no later branch accepts the
        // option then, so it ends in usage().
        if (a == QLatin1String("--size") && hasValue && parsePair(args[i + 1], QLatin1Char('x'), w, h)) {
            windowSize = QSize(int(w), int(h));
            ++i;
        } else if (a == QLatin1String("--pattern") && hasValue && parsePair(args[i + 1], QLatin1Char('x'), w, h)) {
            patternSize = QSize(int(w), int(h));
            ++i;
        } else if (a == QLatin1String("--zoom") && hasValue) {
            bool ok = false;
            zoom = args[++i].toDouble(&ok);
            if (!ok || zoom <= 0.0)
                return usage();
        } else if (a == QLatin1String("--pivot") && hasValue && parsePair(args[i + 1], QLatin1Char(','), px, py)) {
            hasPivot = true;
            ++i;
        } else if (a == QLatin1String("--caption") && hasValue) {
            caption = args[++i];
        } else if (a == QLatin1String("--align") && hasValue) {
            bool ok = false;
            // Base 0 follows the C prefixes, so 0x42 and 66 mean the same.
            align = args[++i].toInt(&ok, 0);
            if (!ok)
                return usage();
        } else if (a == QLatin1String("--shot") && hasValue) {
            shot = args[++i];
        } else if (!a.startsWith(QLatin1String("--")) && file.isEmpty()) {
            // One bare argument is taken as the image; a second one falls through to usage().
            file = a;
        } else {
            return usage();
        }
    }

    GpuDemo::DemoViewer viewer(windowSize);
    QString error;
    auto image = file.isEmpty() ? GpuDemo::fromImage(GpuDemo::testPattern(patternSize)) : GpuDemo::loadImage(file, &error);
    if (!image) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Read before the move below, which leaves image null.
    const Vorla::ISize size = image->size();
    viewer.setImage(std::move(image));
    // The default pivot is the image centre, (500, 350) for the 1000 x 700 pattern.
    const Vorla::GPU::DPoint pivot = hasPivot ? Vorla::GPU::DPoint(px, py) : Vorla::GPU::DPoint(size.width / 2.0, size.height / 2.0);
    // A given zoom is set together with the pivot before the window is shown; without one, the
    // image is fitted after show() instead.
    if (zoom > 0.0)
        viewer.viewport()->SetTargetPivotZoom(pivot, Vorla::GPU::DPoint(zoom, zoom));
    // The caption is still null unless --caption was given.
    if (!caption.isNull())
        viewer.setCaption(caption, align);
    viewer.show();
    QApplication::setActiveWindow(&viewer);
    if (zoom <= 0.0)
        viewer.viewport()->FitImage2Viewport(true);
    if (shot.isEmpty())
        return app.exec();
    // A time-out returns a null picture and ends like a failed save, with exit code 1; usage
    // errors return 2.
    const QImage picture = viewer.shot();
    if (picture.isNull() || !picture.save(shot, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(shot));
        return 1;
    }
    return 0;
}
