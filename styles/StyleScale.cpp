// Interface scale of widgets and layouts, the options dialog's choosers and
// small shared widget services.
#include "styles/Style.h"

#include "kernel/VorlaApplication.h"
#include "styles/ModernStyle.h"
#include "styles/VorlaStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLayout>
#include <QRect>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace Vorla::Style {

namespace {

// Qt's default maximum widget size, which stands for "no limit".
constexpr int kMaxSize = QWIDGETSIZE_MAX;

// Only the presence of the property counts, so a stored false would also exempt the object;
// setIgnoreScale clears it with an invalid value for that reason.
bool ignoresScale(const QObject* object) { return object->property("IgnoreScale").isValid(); }

int times(int v, double s) { return int(v * s); }
// The product is compared as a double before it becomes an int, so a huge limit cannot overflow:
// an unlimited 16777215 at 1.5 stays 16777215.
int timesCapped(int v, double s) { return int(std::min<double>(v * s, kMaxSize)); }

// An int design value kept in property name: the stored value times s;
// without it and with s != 1, the current value (when store says so) is
// stored and scaled. Returns false when nothing is to be set.
bool scaledInt(QObject* object, const char* name, int current, double s, bool storeZero, int& result)
{
    // A stored design value is used even at scale 1. That is what undoes an earlier scaling: 6
    // becomes 9 at 1.5 and 6 again at 1.0, with no rounding errors piling up.
    const QVariant stored = object->property(name);
    if (stored.isValid()) {
        result = times(stored.toInt(), s);
        return true;
    }
    // At scale 1 the current value is still the design value, so nothing needs storing yet.
    if (s == 1.0 || (!storeZero && current == 0))
        return false;
    object->setProperty(name, current);
    result = times(current, s);
    return true;
}

// Row heights or column widths of a grid from their design text.
template <typename Get, typename Set>
void scaleGridParts(QGridLayout* grid, const char* name, int count, double s, Get get, Set set)
{
    const QVariant stored = grid->property(name);
    if (stored.isValid()) {
        const QStringList parts = stored.toString().split(QLatin1Char(','));
        // The text was stored for another number of rows or columns, so its entries no longer
        // match by index and the sizes stay as they are.
        if (parts.size() != count)
            return;
        for (int i = 0; i < count; ++i)
            set(i, times(parts[i].toInt(), s));
        return;
    }
    if (s == 1.0)
        return;
    // The design sizes are collected before the loop below changes them: 0, 20, 30 at 1.5 are set
    // to 0, 30, 45, while "0,20,30" is stored.
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::number(get(i));
    for (int i = 0; i < count; ++i)
        set(i, times(get(i), s));
    grid->setProperty(name, parts.join(QLatin1Char(',')));
}

// Both spacings store a zero too, so a zero design spacing is remembered and stays zero at later
// scales.
void scaleSpacings(QLayout* layout, double s, int vertical, int horizontal,
                   const std::function<void(int)>& setVertical, const std::function<void(int)>& setHorizontal)
{
    int value = 0;
    if (scaledInt(layout, "VSpacingScaled", vertical, s, true, value))
        setVertical(value);
    if (scaledInt(layout, "HSpacingScaled", horizontal, s, true, value))
        setHorizontal(value);
}

} // namespace

// Without a QApplication, as in a console program or before start-up, there is no style to ask and
// the answer is false.
bool isModernStyle()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const auto* style = dynamic_cast<const BaseStyle*>(QApplication::style());
    return style && style->isModern();
}

// Needs both the dark shadow style class and the dark preference; either one alone gives false.
bool isDarkShadowTheme()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    return qobject_cast<const ModernDarkShadow*>(QApplication::style()) && prefersDarkTheme();
}

// Only a VorlaStyle knows a scale. Under another application style the widget keeps its current
// sizes.
void scaleWidget(QWidget* widget, bool recursive)
{
    if (!widget || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (const auto* style = qobject_cast<const VorlaStyle*>(QApplication::style()))
        scaleWidgetTree(widget, recursive, style->scale());
}

// The ignore mark exempts only this widget's own size limits; its layouts and, when recursive, its
// child widgets are still visited and check their own marks.
void scaleWidgetTree(QWidget* widget, bool recursive, double s)
{
    if (!widget)
        return;
    if (!ignoresScale(widget)) {
        const QLayout* layout = widget->layout();
        const int k = layout ? int(layout->sizeConstraint()) : -1;
        // With these constraints the layout sets the widget's minimum itself. Storing that value
        // would freeze a computed size as the design size.
        if (k != QLayout::SetMinimumSize && k != QLayout::SetMinAndMaxSize) {
            const QVariant stored = widget->property("MinSizeScaled");
            if (stored.isValid()) {
                const QSize d = stored.toSize();
                widget->setMinimumSize(timesCapped(d.width(), s), timesCapped(d.height(), s));
            } else if (s != 1.0 && widget->minimumSize() != QSize(0, 0)) {
                const QSize d = widget->minimumSize();
                widget->setProperty("MinSizeScaled", d);
                widget->setMinimumSize(timesCapped(d.width(), s), timesCapped(d.height(), s));
            }
        }
        // The same rule for the maximum, with the constraints under which the layout controls it.
        if (k != QLayout::SetMaximumSize && k != QLayout::SetMinAndMaxSize) {
            const QVariant stored = widget->property("MaxSizeScaled");
            if (stored.isValid()) {
                const QSize d = stored.toSize();
                widget->setMaximumSize(timesCapped(d.width(), s), timesCapped(d.height(), s));
            } else if (s != 1.0 && widget->maximumSize() != QSize(kMaxSize, kMaxSize)) {
                const QSize d = widget->maximumSize();
                widget->setProperty("MaxSizeScaled", d);
                widget->setMaximumSize(timesCapped(d.width(), s), timesCapped(d.height(), s));
            }
        }
    }
    // A widget's layout is one of its QObject children, so this loop reaches it as well. Without
    // recursion the layout is scaled but the child widgets are left alone.
    for (QObject* child : widget->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child)) {
            if (recursive)
                scaleWidgetTree(childWidget, recursive, s);
        } else if (auto* layout = qobject_cast<QLayout*>(child)) {
            scaleLayout(layout, s);
        }
    }
}

void scaleLayout(QLayout* layout, double s)
{
    if (!layout)
        return;
    if (!ignoresScale(layout)) {
        const QVariant margins = layout->property("MarginsScaled");
        if (margins.isValid()) {
            // The rectangle is only a container for four numbers: x is left, y top, width right
            // and height bottom. Margins 9, 6, 9, 6 at 1.5 become 13, 9, 13, 9.
            const QRect d = margins.toRect();
            layout->setContentsMargins(times(d.x(), s), times(d.y(), s), times(d.width(), s), times(d.height(), s));
        } else if (s != 1.0) {
            const QMargins m = layout->contentsMargins();
            // All-zero margins are not stored, so margins given later can still become the design
            // value.
            if (!m.isNull()) {
                QRect d;
                d.setRect(m.left(), m.top(), m.right(), m.bottom());
                layout->setProperty("MarginsScaled", d);
                layout->setContentsMargins(times(m.left(), s), times(m.top(), s), times(m.right(), s),
                                           times(m.bottom(), s));
            }
        }
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            scaleSpacings(
                grid, s, grid->verticalSpacing(), grid->horizontalSpacing(),
                [grid](int v) { grid->setVerticalSpacing(v); }, [grid](int v) { grid->setHorizontalSpacing(v); });
            scaleGridParts(
                grid, "MinRowScaled", grid->rowCount(), s, [grid](int i) { return grid->rowMinimumHeight(i); },
                [grid](int i, int v) { grid->setRowMinimumHeight(i, v); });
            scaleGridParts(
                grid, "MinColumnScaled", grid->columnCount(), s,
                [grid](int i) { return grid->columnMinimumWidth(i); },
                [grid](int i, int v) { grid->setColumnMinimumWidth(i, v); });
        } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            scaleSpacings(
                form, s, form->verticalSpacing(), form->horizontalSpacing(),
                [form](int v) { form->setVerticalSpacing(v); }, [form](int v) { form->setHorizontalSpacing(v); });
        } else {
            int value = 0;
            // A zero spacing is skipped here, unlike in grids and forms, and is not recorded as a
            // design value.
            if (scaledInt(layout, "SpacingScaled", layout->spacing(), s, false, value))
                layout->setSpacing(value);
        }
    }
    // Nested layouts are scaled even when this one is exempt, since each checks its own mark.
    for (QObject* child : layout->children())
        if (auto* nested = qobject_cast<QLayout*>(child))
            scaleLayout(nested, s);
    layout->invalidate();
}

void setIgnoreScale(QObject* object, bool ignore, bool recursive)
{
    if (!object)
        return;
    // Setting an invalid QVariant removes a dynamic property, which is the only state ignoresScale
    // takes as unmarked.
    object->setProperty("IgnoreScale", ignore ? QVariant(true) : QVariant());
    if (!recursive)
        return;
    for (QObject* child : object->children())
        if (qobject_cast<QWidget*>(child) || qobject_cast<QLayout*>(child))
            setIgnoreScale(child, ignore, recursive);
}

void updateGeometryRecursive(QWidget* widget)
{
    if (!widget)
        return;
    // Children go first, so that this widget's layout is recomputed from size hints that are
    // already refreshed.
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            updateGeometryRecursive(childWidget);
    widget->updateGeometry();
    invalidateLayoutRecursive(widget->layout());
}

void invalidateLayoutRecursive(QLayout* layout)
{
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // Items holding a layout are followed down; for the others, widgets and spacers, dropping
        // the item's cached sizes is enough.
        if (QLayout* nested = item->layout())
            invalidateLayoutRecursive(nested);
        else
            item->invalidate();
    }
    layout->invalidate();
    // Activating after the invalidation redoes the layout at once instead of waiting for the next
    // event.
    layout->activate();
}

void fillStyleCombo(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    combo->setIconSize(QSize(0, 0));
    QString current = qobject_cast<QApplication*>(QCoreApplication::instance())
                          ? QApplication::style()->objectName()
                          : QString();
    // A style name that is not allowed is resolved first, so that the search below has a name to
    // look for.
    if (!isStyleNameAllowed(current))
        current = resolveStyleName(current);
    for (const char* name : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"})
        combo->addItem(QCoreApplication::translate("StyleName", name), QString::fromLatin1(name));
    // The search is by the untranslated name kept as item data. It gives -1 when nothing matches,
    // and the first entry is then chosen.
    combo->setCurrentIndex(std::max(0, combo->findData(current, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive)));
}

void fillScaleCombo(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    combo->setIconSize(QSize(0, 0));
    // Zero stands for "Auto" and is also the result when no scale is stored or the application is
    // of another class.
    double stored = 0;
    if (auto* app = qobject_cast<VorlaApplication*>(QCoreApplication::instance()))
        stored = app->settings(QString()).value(QStringLiteral("UIScale"), 0.0).toDouble();
    combo->addItem(QApplication::tr("Auto"), 0.0);
    // The separator takes index 1, so the real scales start at index 2, where the search at the
    // end begins.
    combo->insertSeparator(1);
    const double cap = screenCap();
    auto add = [combo](double v) { combo->addItem(QStringLiteral("%1%").arg(int(v * 100)), v); };
    add(1.0);
    // Once one quarter step exceeds the cap, the larger steps are not tried: a cap of 1.5 offers
    // 100%, 125% and 150%.
    bool quarters = true;
    for (double v : {1.25, 1.5, 1.75}) {
        if (v > cap) {
            quarters = false;
            break;
        }
        add(v);
    }
    if (quarters)
        for (double v : {2.0, 2.5, 3.0}) {
            if (v > cap)
                break;
            add(v);
        }
    int selected = 0;
    // Exact comparison works because the offered scales are whole quarters, which a double holds
    // exactly. A stored 1.1 matches none and shows "Auto".
    for (int i = 2; i < combo->count(); ++i)
        if (combo->itemData(i).toDouble() == stored)
            selected = i;
    combo->setCurrentIndex(selected);
}

void makeSeparatorLine(QFrame* frame, bool ignoreScale)
{
    if (!frame)
        return;
    frame->setFrameShadow(QFrame::Plain);
    if (frame->frameShape() == QFrame::HLine)
        frame->setFixedHeight(1);
    else if (frame->frameShape() == QFrame::VLine)
        frame->setFixedWidth(1);
    if (ignoreScale)
        frame->setProperty("IgnoreScale", true);
}

void setComboEditable(QComboBox* combo, bool editable, bool keepState)
{
    if (!combo)
        return;
    // Taken before the switch, so that the selection can be put back afterwards.
    const int index = combo->currentIndex();
    combo->setEditable(editable);
    if (keepState) {
        combo->setCurrentIndex(index);
        // Unpolishing and polishing again lets the style set the combo up for its changed form.
        combo->style()->unpolish(combo);
        combo->style()->polish(combo);
        combo->update();
    }
}

} // namespace Vorla::Style
