#pragma once
// The history brush: paints an earlier state of the image back into the
// result. With "Restore Original" on (source one, the default) it paints
// the unfiltered image as the host gave it, from its pyramid; with it off
// it paints the filter's result as it was before any brush work, which
// takes other brushes' work away where the user paints. The stroke's
// coverage accumulates through the shared coverage stroke; each commit
// blends the chosen source into the working plane with w = strength x
// coverage / 65535.
//
// A source with a partly transparent alpha channel is blended weighted by
// the two layers' alphas, and its alpha blended too; otherwise only the
// colour channels are blended.
//
// The owner sets the two sources and keeps them unchanged while a stroke
// runs: before it rewrites one it waits until the job thread is idle
// (waitIdle). "Restore Original" may change at any time; the next commit
// uses the new choice.

#include "dataview/CoverageBrush.h"

#include <QPointer>

#include <atomic>

class QCheckBox;

namespace Vorla {

namespace DataStorage {
class DataPyramid;
}

class HistoryTool : public CoverageBrush {
    Q_OBJECT
public:
    explicit HistoryTool(int viewportIndex, QObject* parent = nullptr);
    ~HistoryTool() override;

    // Source one: the unfiltered image (its edit level). Not owned.
    DataStorage::DataPyramid* sourceImage = nullptr;
    // Source two: the filter's result before any brush work. Not owned.
    DataStorage::PixelPlane* result = nullptr;

    bool isSourceOne() const { return sourceOne.load(); }
    // Whether the running (or last) stroke blends by the layers' alphas.
    bool isPartialAlpha() const { return partialAlpha; }

public slots:
    // "Restore Original": takes effect at the next commit.
    void setSourceOne(bool set);

protected slots:
    void Retranslate() override;
    void setDefaults() override;

protected:
    QWidget* GetContextUI() override;
    void SaveContextValues() override;
    void RestoreContextValues() override;
    void ShowValuesInPanel() override;
    void OnStrokeStarted() override;
    void CommitStroke(bool final) override;

    // Set at stroke start when the chosen source's alpha is partly
    // transparent; read by the stroke's commits.
    bool partialAlpha = false;

private:
    // The GUI thread writes it, the commits read it.
    std::atomic<bool> sourceOne{true};
    bool savedSourceOne = true;
    QPointer<QCheckBox> restoreBox;
};

} // namespace Vorla
