#pragma once

#include <QCursor>
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;
class QWidget;

// Icons of the current style: families of state files ("-normal",
// "-normal-hovered", "-checked", ...) as SVG or PNG, rendered at the
// interface scale and reloaded when the style or the scale change.
namespace Vorla::Style {

// Follows the application style: reloads its icon whenever the style's
// resource folder or the interface scale differ from those of the last load.
class StyleIconEngine : public QIconEngine {
public:
    StyleIconEngine(const QString& name, const QSize& size);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

    const QIcon& icon() const { return m_icon; }

private:
    StyleIconEngine(const StyleIconEngine& other) = default;
    void reloadIfStyleChanged();

    QString m_resourcePath;
    QString m_name;
    QIcon m_icon;
    double m_scale = 1.0;
    QSize m_size;
};

// Whether an icon name is used as it stands: it starts with "$", "/", ":" or
// "\" or has ":" second, or is empty.
bool isAbsoluteIconName(const QString& name);

// A relative name: an icon of the current style that follows style and scale
// changes (null when no folder has it); an absolute name: iconByPrefixAbs.
QIcon iconByName(const QString& name, const QSize& size = QSize());
// A relative name from the current style's folder and its fallback folders.
QIcon loadIconForEngine(const QString& name, const QSize& size);
// The icon of the state files of one prefix; with warn a failure is logged.
QIcon iconByPrefixAbs(const QString& prefix, const QSize& size, bool warn);
// A relative, non-empty name prefixed with the application style's
// "ResourcePath"; other names unchanged.
QString resourcePath(const QString& name);

// Tags a widget with its drawing shape ("vorlaShape"); a button's icon size
// becomes its icon's own size (at most 512 x 512).
void setButtonShape(QWidget* widget, const QString& shape);
// Shape, icon name and size for the style, and the icon by name.
void setButtonIcon(QWidget* button, const QString& iconName, const QString& shape, const QSize& size = QSize());

// ":/cursors/" + file name at the interface scale (a negative size counts as
// none); the hot spot is taken as given. A missing file: the arrow cursor.
QCursor cursorFromSvg(const QString& fileName, int hotX, int hotY, const QSize& size = QSize());
// The pixmap drawn at the opacity on a transparent image.
QPixmap opacityPixmap(const QPixmap& pixmap, double opacity);
// The application icon n pixels wide (n times the scale when scaled).
QPixmap appIconPixmap(int size, bool scaled);
// The same for a given icon.
QPixmap iconPixmapOfWidth(const QIcon& icon, int width);

// Calls restore() once per counted save when it goes out of scope.
class PainterRestoreGuard {
public:
    PainterRestoreGuard(QPainter* painter, int saves) : m_painter(painter), m_saves(saves) {}
    ~PainterRestoreGuard();
    PainterRestoreGuard(const PainterRestoreGuard&) = delete;
    PainterRestoreGuard& operator=(const PainterRestoreGuard&) = delete;

private:
    QPainter* m_painter;
    int m_saves;
};

} // namespace Vorla::Style
