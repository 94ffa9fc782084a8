#pragma once
// The history of brush strokes on the retouched result image. Each finished
// stroke leaves one step: the region it changed and, in a plane as large as
// the region's bounding box, the pixels of that region from before the
// stroke. Undo and redo both exchange a step's pixels with the image's, so
// a step always holds the state the image does not show.
//
// GUI thread only; the image must not be written by a brush job while undo
// or redo runs.

#include "datastorage/PixelPlane.h"
#include "datastorage/RectList.h"

#include <QObject>

#include <list>

namespace Vorla {

class BrushUndoRedo : public QObject {
    Q_OBJECT
public:
    struct Step {
        // Image coordinates.
        Detail::RectList region;
        // Pixel (x, y) of the image at (x - x0, y - y0) of the region's
        // bounds; only pixels inside the region's rectangles mean anything.
        DataStorage::PixelPlane pixels;
    };
    using Steps = std::list<Step>;

    explicit BrushUndoRedo(QObject* parent = nullptr);
    ~BrushUndoRedo() override;

    // Records a step from source, the image as it was before the stroke,
    // dropping the steps that could be redone. An empty region records
    // nothing. Stale bounds of region are brought up to date, in the
    // caller's region as well.
    void add(const DataStorage::PixelPlane& source, const Detail::RectList& region);
    // Undoes the last applied step on target and puts a copy of its region
    // into out; false (and out untouched) when there is nothing to undo.
    bool undo(DataStorage::PixelPlane& target, Detail::RectList& out);
    // Redoes the first undone step; as undo otherwise.
    bool redo(DataStorage::PixelPlane& target, Detail::RectList& out);
    // Drops every step.
    void clear();

    // Oldest first. The steps before position() are applied, the one at it
    // and those after it are undone.
    const Steps& steps() const { return m_steps; }
    Steps::const_iterator position() const { return m_position; }
    bool canUndo() const { return m_position != m_steps.begin(); }
    bool canRedo() const { return m_position != m_steps.end(); }

signals:
    // After every add, undo and redo, and after a clear that dropped steps.
    void UndoRedoChanged();

private:
    // Exchanges the pixels of the step at the position with target's over
    // the step's region.
    void swapPixels(DataStorage::PixelPlane& target);

    Steps m_steps;
    Steps::iterator m_position;
};

} // namespace Vorla
