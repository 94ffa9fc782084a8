/*
 * Keeps one viewport's draw items and decorations sorted in drawing order and turns changes to its
 * sources, its monitor profile and its effect scheme into repaint requests. A pyramid's signal
 * reaches a slot here, senderItem finds the item that shows it, the item refreshes its textures,
 * and Repaint then schedules a frame. Setting m_fullRepaint makes that frame redraw the whole
 * viewport and not only the changed parts. GL objects are released between makeCurrent and
 * DoneCurrent, before their owner is deleted or detached. ViewGeometry reads sizes, offsets and
 * visibility back through the host methods, so the item list must be up to date before
 * UpdateBaseImage is called.
 */
#include "gpu/FastViewport.h"

#include "datastorage/DataPyramid.h"
#include "datastorage/DsLog.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProfileManager.h"
#include "gpu/Decoration.h"
#include "gpu/DvLog.h"
#include "gpu/GPUWidget.h"
#include "gpu/SelectionDI.h"
#include "gpu/VirtualImage.h"
#include "styles/Palette.h"

#include <algorithm>

namespace Vorla {
namespace GPU {

namespace {

// Items of blend modes 3 to 6 share one place in the drawing order; every
// other mode is a class of its own.
int modeClass(int mode)
{
    // Mode 5 gives 3 and mode 7 stays 7. Classes 4 to 6 therefore do not occur, and a search for
    // the first class of at least 4 skips the whole shared group.
    return mode >= 3 && mode <= 6 ? 3 : mode;
}

} // namespace

FastViewport::FastViewport()
    : QObject(nullptr), m_geometry(*this)
{
    setObjectName(QStringLiteral("FastViewport"));
    restartRepaintClock();

    // The patterns are assigned directly and not through the setters, so no signal is emitted and
    // no frame requested. Their valid flags start out false, which makes the first
    // UpdatePatternTextures build all three textures.
    m_hatch.pattern = FillPattern{QColor(255, 255, 255, 255), QColor(0, 0, 0, 255), 4};
    m_checkerB.pattern = FillPattern{QColor(240, 240, 200, 255), QColor(15, 15, 15, 255), 4};
    m_checkerA.pattern = FillPattern{QColor(214, 214, 214, 255), QColor(255, 255, 255, 255), 8};

    if (DataStorage::cManagerCMM_Profile* manager = DataStorage::cManagerCMM_Profile::instance())
        connect(manager, &DataStorage::cManagerCMM_Profile::ProfileChanged, this,
                &FastViewport::MonitorProfileChanged);

    // The caption: its colour from the style, one empty picture, hidden and
    // not connected until a text comes.
    m_captionStyle.color = Style::extendedColor(Style::ExtendedColorRole::ViewportTilteScheme,
                                                QColor(255, 255, 255, 160));
    m_caption.Reset(2, false, 1, 1.0f);
    m_caption.AddImage(DataStorage::PixelPlane(), IRect(), DPoint(0.0, 0.0), true, 1);
    m_caption.UpdateBounds();
}

// The order matters: items and decorations lose their connections to this object before their
// lists are cleared, and GL objects are released while the context is current, before the items
// holding them are deleted.
FastViewport::~FastViewport()
{
    // The caption is a member and dies after this body has run. If it were still connected then,
    // its destroyed signal could reach DecorationDestroyed, which ends the process.
    // DisconnectDecoration also releases its GL objects.
    if (m_caption.isAttached() &&
        std::find(m_decorations.begin(), m_decorations.end(), &m_caption) != m_decorations.end())
        DisconnectDecoration(&m_caption);
    // Comes after the caption's removal, because disconnecting a visible caption requests another
    // frame and so may start the timer again.
    stopRepaintTimer();
    // GL objects go only with the widget's context current; without a
    // context they already went with it.
    const bool current = makeCurrent();
    for (DrawItemWO* item : m_items) {
        if (DataStorage::DataPyramid* source = item->source())
            source->disconnect(this);
        if (current && item->usesVRAM())
            item->releaseGPUObjects();
        delete item;
    }
    m_items.clear();
    for (Decoration* decoration : m_decorations) {
        decoration->disconnect(this);
        decoration->SetAttached(false);
    }
    m_decorations.clear();
    m_monitorProfile.reset();
    destroyPatternTextures(current);
    if (current)
        m_widget->DoneCurrent();
}

// The tests run from left to right: m_widget is a QPointer and turns null when the widget is
// destroyed, and a widget without a context is not asked to make one current. A caller that gets
// true must call DoneCurrent when finished.
bool FastViewport::makeCurrent()
{
    return m_widget && m_widget->HasContext() && m_widget->MakeCurrent();
}

// ---------------------------------------------------------------------------
// Widget and visibility

void FastViewport::SetGPUWidget(GPUWidget* widget)
{
    if (widget == m_widget.data())
        return;
    // The old widget is left completely before the new one is stored, since makeCurrent works on
    // m_widget and the GL objects belong to the old widget's context.
    if (m_widget) {
        m_widget->disconnect(this);
        if (makeCurrent()) {
            OnCleanupGPU(false);
            m_widget->DoneCurrent();
        }
        // With the profile emptied, the new widget's profile counts as a change even if both
        // screens use the same profile object. Otherwise MonitorProfileChanged would return early
        // and the items would not reload.
        m_monitorProfile.reset();
    }
    m_widget = widget;
    if (!widget)
        return;
    connect(widget, &GPUWidget::ScreenChanged, this, &FastViewport::OnScreenChanged);
    connect(widget, &GPUWidget::VisibleChanged, this, &FastViewport::OnVisibleChanged);
    connect(widget, &GPUWidget::CleanupGPU, this, &FastViewport::OnCleanupGPU);
    connect(widget, &GPUWidget::TestPaintGPU, this, &FastViewport::OnTestPaintGPU);
    connect(widget, &GPUWidget::PaintGPU, this, &FastViewport::OnPaintGPU);
    CMM::cProfile::ptr_t screen;
    if (DataStorage::cManagerCMM_Profile* manager = DataStorage::cManagerCMM_Profile::instance())
        screen = manager->profile(manager->screenProfileName(widget));
    // The current profile is passed as the old one, so the first test in MonitorProfileChanged is
    // met by construction. Both arguments are taken by value, so the assignment to
    // m_monitorProfile inside does not alter them.
    MonitorProfileChanged(screen, m_monitorProfile);
    widget->RequestUpdate();
}

bool FastViewport::isShown() const
{
    return m_widget && m_widget->isVisible() && m_visible;
}

// Hiding twice does nothing the second time, while showing an already visible viewport still
// forces a full repaint. If the widget itself is hidden, only the flag is set here, and
// OnVisibleChanged does the rest when the widget appears.
void FastViewport::setVisible(bool set)
{
    if (!set) {
        if (m_visible) {
            m_visible = false;
            // The other viewports of the widget repaint without this one.
            if (m_widget)
                m_widget->RequestUpdate();
        }
        return;
    }
    m_visible = true;
    if (m_widget && m_widget->isVisible()) {
        m_fullRepaint = true;
        // State -1 is what OnVisibleChanged stores when the widget is hidden. It means the base
        // image has to be evaluated again before the next frame relies on the geometry.
        if (m_geometry.BaseImageState() == -1)
            UpdateBaseImage();
        Repaint(1);
    }
}

void FastViewport::SetCursor(const QCursor& cursor)
{
    if (m_widget)
        m_widget->SetCursor(cursor);
}

void FastViewport::HideCursor()
{
    if (m_widget)
        m_widget->HideCursor();
}

void FastViewport::OnScreenChanged()
{
    // Marks the next frame as a full one without scheduling it.
    m_fullRepaint = true;
}

void FastViewport::OnVisibleChanged(bool show)
{
    // A viewport hidden by its own flag ignores the widget's changes; setVisible(true) catches up
    // later.
    if (!m_visible)
        return;
    if (show) {
        m_fullRepaint = true;
        if (m_geometry.BaseImageState() == -1)
            UpdateBaseImage();
    } else {
        // The -1 is picked up by whichever comes first, the widget being shown again or
        // setVisible(true). No frames are needed until then, so the timer stops.
        m_geometry.SetBaseImageState(-1);
        stopRepaintTimer();
    }
}

bool FastViewport::mapFromGlobal(const QPoint& global, QPoint& local) const
{
    if (!m_widget)
        return false;
    local = m_widget->mapFromGlobal(global);
    return true;
}

// ---------------------------------------------------------------------------
// What the geometry asks of the item list

ISize FastViewport::sourceSize(const DataStorage::DataPyramid* source) const
{
    // A null source and a pyramid without levels both give 0 x 0, so callers need no test of their
    // own. Level 0 is the one whose size counts.
    if (!source || source->levelCount() == 0)
        return ISize(0, 0);
    return source->levels()[0].size;
}

ISize FastViewport::baseImageSize() const
{
    // The first visible item of mode 0 decides. Connecting and showing items keep at most one of
    // them visible, so the order among base items does not affect the result.
    for (DrawItemWO* item : m_items)
        if (item->blendMode() == 0 && item->isVisible())
            return sourceSize(item->source());
    return ISize(0, 0);
}

DPoint FastViewport::itemOffset(const DataStorage::DataPyramid* source) const
{
    DrawItemWO* item = FindItem(source);
    // Layer offsets count in relation to the base image, so a base item's own offset is ignored.
    // An unconnected or null source gets the default point.
    if (item && item->blendMode() != 0)
        return item->offset();
    return DPoint();
}

void FastViewport::selectionExtents(std::vector<SelectionExtent>& out) const
{
    // Appends to out without clearing it, and takes only visible mode 8 items, which
    // ConnectDataSource creates as SelectionDI.
    for (DrawItemWO* item : m_items) {
        if (item->blendMode() != 8 || !item->isVisible())
            continue;
        if (auto* selection = dynamic_cast<SelectionDI*>(item))
            out.push_back(SelectionExtent{selection->bounds(), selection->offset()});
    }
}

// ---------------------------------------------------------------------------
// Data sources

int FastViewport::indexOf(const QObject* source) const
{
    // Compares addresses as QObject pointers, which also works for a pointer delivered by
    // QObject::destroyed, when the derived part of the object is already gone. A null argument
    // could match an item without a source, so callers test for null first.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (static_cast<const QObject*>(m_items[i]->source()) == source)
            return int(i);
    return -1;
}

DrawItemWO* FastViewport::FindItem(const DataStorage::DataPyramid* source) const
{
    const int i = source ? indexOf(source) : -1;
    return i < 0 ? nullptr : m_items[size_t(i)];
}

bool FastViewport::IsConnected(DataStorage::DataPyramid* source)
{
    if (!source) {
        qCWarning(dvLogCategory(), "FastViewport::IsConnected(DataPyramid==nullptr)\n");
        return false;
    }
    return indexOf(source) >= 0;
}

void FastViewport::ConnectDataSource(DataStorage::DataPyramid* source, DPoint offset, int mode, int where,
                                     DataStorage::DataPyramid* relativeTo, float opacity)
{
    if (IsConnected(source)) {
        qCWarning(dvLogCategory(), "Attempt connect data source twice\n");
        return;
    }
    // Nothing to show; IsConnected has said so.
    if (!source)
        return;

    // Base images are exclusive: a second one waits hidden.
    bool startHidden = false;
    // Only a visible base item forces the new one to start hidden. SetDataSourceVisible swaps them
    // later, and DisconnectDataSource promotes a hidden one when the visible one goes.
    if (mode == 0)
        for (DrawItemWO* item : m_items)
            if (item->blendMode() == 0 && item->isVisible())
                startHidden = true;

    // The list stays sorted by modeClass, and both ways of choosing a position below preserve
    // that.
    const int d = modeClass(mode);
    int position = -1;
    if (const int r = relativeTo ? indexOf(relativeTo) : -1; r >= 0) {
        // A neighbour of the same class gives the exact place, before or after it. With a
        // neighbour of another class the new item stays in its own class but moves to the end
        // nearest that neighbour: last if the neighbour's class is higher, first if it is lower.
        const int other = modeClass(m_items[size_t(r)]->blendMode());
        if (other == d)
            position = where == 1 ? r + 1 : r;
        else
            where = d < other ? 1 : 0;
    }
    if (position < 0) {
        // Inserting before the first class that reaches the bound puts the item last in its class
        // for where = 1 and first otherwise. With classes 0, 3, 3, 8 and a new mode 5, the bound
        // is 4 and the position 3 for where = 1; otherwise the bound is 3 and the position 1.
        const int bound = where == 1 ? d + 1 : d;
        position = int(m_items.size());
        for (size_t i = 0; i < m_items.size(); ++i)
            if (modeClass(m_items[i]->blendMode()) >= bound) {
                position = int(i);
                break;
            }
    }

    DrawItemWO* item = nullptr;
    if (mode == 8)
        item = new SelectionDI(*this, source, offset);
    else
        item = new VirtualImage(*this, source, offset, mode, opacity);
    if (startHidden)
        item->setVisible(false);
    m_items.insert(m_items.begin() + position, item);

    connect(source, &DataStorage::DataPyramid::Updated, this, &FastViewport::SourceUpdated);
    connect(source, &DataStorage::DataPyramid::Recreated, this, &FastViewport::SourceRecreated);
    connect(source, &DataStorage::DataPyramid::PaletteChanged, this, &FastViewport::SourceFullRepaint);
    connect(source, &DataStorage::DataPyramid::ProfileChanged, this, &FastViewport::SourceFullRepaint);
    connect(source, &QObject::destroyed, this, &FastViewport::SourceDestroyed);

    // A base item that starts hidden changes neither the geometry nor the picture, so it causes no
    // update and no frame.
    if (mode == 0 && item->isVisible())
        UpdateBaseImage();
    if (item->isVisible()) {
        m_fullRepaint = true;
        Repaint(1);
    }
}

void FastViewport::DisconnectDataSource(DataStorage::DataPyramid* source)
{
    int i = source ? indexOf(source) : -1;
    if (i < 0) {
        qCWarning(dvLogCategory(), "Data source not connected to this viewport\n");
        return;
    }
    DrawItemWO* item = m_items[size_t(i)];
    // Read before the hand-over below, which makes this item invisible.
    const bool wasVisible = item->isVisible();
    const bool base = item->blendMode() == 0;
    // Another base item takes over before this one goes.
    if (wasVisible && base)
        SetDataSourceVisible(source, false, false);

    // Dropping the signals first lets the owner destroy the pyramid afterwards without
    // SourceDestroyed being called.
    source->disconnect(this);
    m_items.erase(std::find(m_items.begin(), m_items.end(), item));
    if (item->usesVRAM() && makeCurrent()) {
        item->releaseGPUObjects();
        m_widget->DoneCurrent();
    }
    if (wasVisible) {
        // Runs once the item is out of the list, so the geometry sees the base item that took
        // over, or 0 x 0 if there is none.
        if (base)
            UpdateBaseImage();
        delete item;
        m_fullRepaint = true;
        Repaint(1);
    } else {
        delete item;
    }
}

// With repaint false, UpdateBaseImage is left out as well as the frame, and the caller has to do
// both. DisconnectDataSource relies on this to do them once, after the item is removed.
void FastViewport::SetDataSourceVisible(DataStorage::DataPyramid* source, bool visible, bool repaint)
{
    DrawItemWO* item = FindItem(source);
    if (!item) {
        if (repaint)
            Repaint(1);
        return;
    }
    if (item->isVisible() == visible) {
        if (visible && repaint)
            Repaint(1);
        return;
    }
    const bool base = item->blendMode() == 0;
    if (visible) {
        if (base)
            for (DrawItemWO* other : m_items)
                if (other->blendMode() == 0 && other->isVisible()) {
                    // At most one base item is visible, so the search can stop at the first. It is
                    // hidden before the new one is shown, which keeps that rule.
                    other->setVisible(false);
                    break;
                }
        m_fullRepaint = true;
        item->setVisible(true);
    } else {
        m_fullRepaint = true;
        item->setVisible(false);
        if (base)
            for (DrawItemWO* other : m_items)
                if (other != item && other->blendMode() == 0) {
                    // The first other base item in drawing order takes over. Without one, the
                    // viewport has no visible base image.
                    other->setVisible(true);
                    break;
                }
    }
    if (repaint) {
        if (base)
            UpdateBaseImage();
        Repaint(1);
    }
}

void FastViewport::DisconnectAll()
{
    bool usesVRAM = false;
    for (DrawItemWO* item : m_items)
        usesVRAM = usesVRAM || item->usesVRAM();
    for (Decoration* decoration : m_decorations)
        usesVRAM = usesVRAM || decoration->usesVRAM();
    // The context is made current once for all items and decorations, and only if one of them
    // holds textures.
    const bool current = usesVRAM && makeCurrent();

    bool visibleBaseRemoved = false;
    std::vector<DrawItemWO*> items;
    // Emptying the member list before the teardown means a call back into the viewport sees no
    // item that is about to be deleted. The decorations are handled the same way.
    items.swap(m_items);
    for (DrawItemWO* item : items) {
        if (DataStorage::DataPyramid* source = item->source())
            source->disconnect(this);
        if (current && item->usesVRAM())
            item->releaseGPUObjects();
        visibleBaseRemoved = visibleBaseRemoved || (item->isVisible() && item->blendMode() == 0);
        delete item;
    }
    std::vector<Decoration*> decorations;
    decorations.swap(m_decorations);
    bool captionConnected = false;
    bool captionShown = false;
    for (Decoration* decoration : decorations) {
        if (decoration == &m_caption) {
            captionConnected = true;
            // Remembered here so that the caption can be shown or hidden as before once it is
            // attached again.
            captionShown = (decoration->flags() & Decoration::Shown) != 0;
        }
        decoration->disconnect(this);
        if (current && decoration->usesVRAM())
            decoration->releaseGPUObjects();
        decoration->SetAttached(false);
    }
    if (current)
        m_widget->DoneCurrent();
    // The caption stays.
    if (captionConnected) {
        // The list is empty at this point, so appending cannot break the layer order. The loop
        // above cut the caption's signals, and attachDecoration connects them again.
        m_decorations.push_back(&m_caption);
        attachDecoration(&m_caption);
        m_caption.Show(captionShown);
    }

    m_fullRepaint = true;
    Repaint(1);
    if (visibleBaseRemoved)
        UpdateBaseImage();
}

// ---------------------------------------------------------------------------
// Decorations

bool FastViewport::IsConnected(Decoration* decoration)
{
    if (!decoration) {
        qCWarning(dvLogCategory(), "FastViewport::IsConnected(Decoration==nullptr)\n");
        return false;
    }
    // The attached flag alone is not enough, since the decoration may be attached to another
    // viewport; the lists of this one decide.
    if (!decoration->isAttached())
        return false;
    if (std::find(m_decorations.begin(), m_decorations.end(), decoration) != m_decorations.end())
        return true;
    return indexOf(decoration) >= 0;
}

void FastViewport::ConnectDecoration(Decoration* decoration, int where, Decoration* relativeTo)
{
    if (IsConnected(decoration)) {
        qCWarning(dvLogCategory(), "Attempt connect decoration twice\n");
        return;
    }
    if (!decoration)
        return;

    const int d = decoration->layer();
    const size_t end = m_decorations.size();
    // The value end stands for no usable neighbour: none was given, it is not in this list, or the
    // place after it is the end of the list. The search by layer then chooses the position.
    size_t p = end;
    if (relativeTo)
        p = size_t(std::find(m_decorations.begin(), m_decorations.end(), relativeTo) - m_decorations.begin());
    if (where == 1 && p != end)
        ++p;
    size_t position = end + 1; // not yet chosen
    if (p != end) {
        // The layer compared is that of the decoration now at the insertion point, which for where
        // = 1 is the one after the neighbour. With layers 1, 2 and a new layer 1 placed after the
        // first, p is 1 and the layer there is 2, so the search runs with bound 2 and also gives
        // position 1.
        const int other = m_decorations[p]->layer();
        if (other == d)
            position = p;
        else
            where = d < other ? 1 : 0;
    }
    if (position > end) {
        // The default where = 1 inserts after the last decoration of the same layer, which gives
        // connection order within a layer.
        const int bound = where == 1 ? d + 1 : d;
        position = end;
        for (size_t i = 0; i < end; ++i)
            if (m_decorations[i]->layer() >= bound) {
                position = i;
                break;
            }
    }
    m_decorations.insert(m_decorations.begin() + std::ptrdiff_t(position), decoration);

    attachDecoration(decoration);

    if (decoration->hasVisibleShapes()) {
        m_fullRepaint = true;
        Repaint(1);
    }
}

void FastViewport::attachDecoration(Decoration* decoration)
{
    // DisconnectDecoration and DisconnectAll undo these connections with disconnect(this), so a
    // connection added here is covered by them too.
    connect(decoration, &QObject::destroyed, this, &FastViewport::DecorationDestroyed);
    connect(decoration, &Decoration::Repaint, this, &FastViewport::DecorationUpdated);
    decoration->SetAttached(true);
}

void FastViewport::DisconnectDecoration(Decoration* decoration)
{
    const auto it = std::find(m_decorations.begin(), m_decorations.end(), decoration);
    if (it != m_decorations.end()) {
        m_decorations.erase(it);
    } else if (const int i = decoration ? indexOf(decoration) : -1; i >= 0) {
        DrawItemWO* item = m_items[size_t(i)];
        m_items.erase(m_items.begin() + i);
        if (item->usesVRAM() && makeCurrent()) {
            item->releaseGPUObjects();
            m_widget->DoneCurrent();
        }
        delete item;
    } else {
        qCWarning(dvLogCategory(), "Decoration not connected to this viewport\n");
        return;
    }

    decoration->disconnect(this);
    if (decoration->usesVRAM() && makeCurrent()) {
        decoration->releaseGPUObjects();
        m_widget->DoneCurrent();
    }
    decoration->SetAttached(false);
    if (decoration->hasVisibleShapes()) {
        m_fullRepaint = true;
        Repaint(1);
    }
}

void FastViewport::DecorationUpdated(bool fullRepaint)
{
    if (fullRepaint)
        m_fullRepaint = true;
    Repaint(1);
}

// An owner that destroys what is still connected leaves the viewport with a
// dangling pointer: that is a programming error the process does not
// survive.
void FastViewport::SourceDestroyed(QObject* pObject)
{
    if (indexOf(pObject) >= 0)
        qFatal("Data source destroyed before disconnect from viewport\n");
}

void FastViewport::DecorationDestroyed(QObject* pObject)
{
    for (Decoration* decoration : m_decorations)
        if (static_cast<QObject*>(decoration) == pObject)
            qFatal("Decoration destroyed before disconnect from viewport\n");
    if (indexOf(pObject) >= 0)
        qFatal("Decoration destroyed before disconnect from viewport\n");
}

// ---------------------------------------------------------------------------
// Reactions to the sources and to the monitor profile

DrawItemWO* FastViewport::senderItem(const char* noPyramidWarning, bool dataStorageCategory)
{
    // sender() is valid only while a slot runs in response to a signal, so a direct call ends in
    // the warning and a null result. Callers must stop on null.
    auto* source = qobject_cast<DataStorage::DataPyramid*>(sender());
    if (!source) {
        qCWarning(dvLogCategory(), "%s", noPyramidWarning);
        return nullptr;
    }
    DrawItemWO* item = FindItem(source);
    if (!item) {
        if (dataStorageCategory)
            qCWarning(DataStorage::dsLogCategory(), "Data source not connected to this viewport\n");
        else
            qCWarning(dvLogCategory(), "Data source not connected to this viewport\n");
    }
    return item;
}

void FastViewport::SourceUpdated(int transaction)
{
    DrawItemWO* item = senderItem("Can't determine updated source sender\n", false);
    if (!item)
        return;
    // Hidden items are refreshed too, so they are up to date when shown. m_fullRepaint stays
    // untouched, because the item itself adds its changed rectangles to the update region when it
    // prepares.
    item->invalidate(transaction);
    // A viewport named NavigatorViewport waits up to 500 ms, so a run of quick updates is gathered
    // into few frames; the others ask for one after 1 ms.
    if (item->isVisible())
        Repaint(objectName() == QLatin1String("NavigatorViewport") ? 500 : 1);
}

void FastViewport::SourceRecreated(int transaction)
{
    DrawItemWO* item = senderItem("Can't determine recreated source sender\n", false);
    if (!item)
        return;
    item->updateTextures(transaction);
    if (item->isVisible()) {
        m_fullRepaint = true;
        // A recreated pyramid may have a new size, so the geometry is evaluated again.
        // SourceFullRepaint serves palette and profile changes, which leave the size alone, and
        // omits this step.
        if (item->blendMode() == 0)
            UpdateBaseImage();
        Repaint(1);
    }
}

void FastViewport::SourceFullRepaint(int transaction)
{
    DrawItemWO* item = senderItem("Can't determine recreated source sender\n", true);
    if (!item)
        return;
    item->updateTextures(transaction);
    if (item->isVisible()) {
        m_fullRepaint = true;
        Repaint(1);
    }
}

void FastViewport::MonitorProfileChanged(CMM::cProfile::ptr_t rNewProfile, CMM::cProfile::ptr_t rOldProfile)
{
    // The manager's signal may concern another screen. With profile A in use here, a change from B
    // to C is ignored and one from A to B is taken. Profiles are compared by object.
    if (m_monitorProfile != rOldProfile || m_monitorProfile == rNewProfile)
        return;
    m_monitorProfile = rNewProfile;
    int count = 0;
    for (DrawItemWO* item : m_items)
        if (!item->isProfileIndependent()) {
            // Every item that depends on the profile reloads, hidden ones included, but only
            // visible ones count towards a repaint.
            item->updateTextures(0);
            if (item->isVisible())
                ++count;
        }
    // UpdateTextures stands first in the condition on purpose: it has to run for hidden
    // decorations as well, and the other order would skip them.
    for (Decoration* decoration : m_decorations)
        if (decoration->UpdateTextures() && decoration->hasVisibleShapes())
            ++count;
    if (count > 0) {
        m_fullRepaint = true;
        Repaint(1);
    }
}

// ---------------------------------------------------------------------------
// Effect scheme

void FastViewport::effectChanged(int effect)
{
    // A viewport that is not shown needs no frame now, since becoming visible forces a full
    // repaint. The signal is emitted either way.
    if (isShown()) {
        m_fullRepaint = true;
        Repaint(1);
    }
    emit EffectSchemeChanged(effect);
}

void FastViewport::setPattern(PatternTexture& slot, const FillPattern& pattern, int effect)
{
    if (pattern == slot.pattern)
        return;
    slot.pattern = pattern;
    // Only marks the texture as outdated. It is rebuilt in UpdatePatternTextures, where the GL
    // context is current, which a setter cannot count on.
    slot.valid = false;
    effectChanged(effect);
}

void FastViewport::SetBackgroundColor(const QColor& colour)
{
    if (colour == m_backgroundColor)
        return;
    m_backgroundColor = colour;
    effectChanged(EffectBackgroundColor);
}

void FastViewport::SetCheckerPatternA(const FillPattern& pattern)
{
    setPattern(m_checkerA, pattern, EffectCheckerPatternA);
}

void FastViewport::SetCheckerPatternB(const FillPattern& pattern)
{
    setPattern(m_checkerB, pattern, EffectCheckerPatternB);
}

void FastViewport::SetEffectColor(const QColor& colour)
{
    if (colour == m_effectColor)
        return;
    m_effectColor = colour;
    effectChanged(EffectColor);
}

void FastViewport::SetHatchPattern(const FillPattern& pattern)
{
    setPattern(m_hatch, pattern, EffectHatchPattern);
}

// Several changes to one pattern between two calls cost a single rebuild, because only the valid
// flag is tested.
void FastViewport::UpdatePatternTextures()
{
    if (!m_hatch.valid) {
        fillHatchTexture(m_hatch.texture, m_hatch.pattern.size, m_hatch.pattern.color1, m_hatch.pattern.color2);
        m_hatch.valid = true;
    }
    if (!m_checkerB.valid) {
        fillCheckerTexture(m_checkerB.texture, m_checkerB.pattern.size, m_checkerB.pattern.color1,
                           m_checkerB.pattern.color2);
        m_checkerB.valid = true;
    }
    if (!m_checkerA.valid) {
        fillCheckerTexture(m_checkerA.texture, m_checkerA.pattern.size, m_checkerA.pattern.color1,
                           m_checkerA.pattern.color2);
        m_checkerA.valid = true;
    }
}

void FastViewport::destroyPatternTextures(bool deleteGL)
{
    // Clearing valid along with the name makes the next UpdatePatternTextures build the textures
    // again, for example in the context of a new widget. Pass true only while the owning context
    // is current.
    for (PatternTexture* slot : {&m_hatch, &m_checkerB, &m_checkerA}) {
        slot->texture.ReleaseName(deleteGL);
        slot->valid = false;
    }
}

} // namespace GPU
} // namespace Vorla
