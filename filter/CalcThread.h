#pragma once
// Filters the whole image of a run context on a thread of its own: the AI
// cache of the chosen model (optionally sharpened), or the classic
// pipeline. It keeps the settings of its last completed run with the result
// and answers an unchanged request from them.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "filter/FltOption.h"

#include <QThread>

#include <atomic>

namespace Vorla {

namespace NN {
class DenoiseContext;
}

// The AI cache a record's curAImode names: any value outside 0-2 is model 0.
int aiCacheIndex(int curAImode);
// The sharpening that follows the AI pass when post-processing is on: the
// record's post-sharpen amount and edge refinement at radius 20.
s_denoiseSharp postAiSharpening(const FltOption& settings);

class CalcThread : public QThread {
    Q_OBJECT
public:
    // The context is not owned; the owner waits for the thread to finish
    // before destroying either.
    CalcThread(NN::DenoiseContext* context, QObject* parent = nullptr);
    ~CalcThread() override;

    // The settings of the next run.
    void setSettings(const FltOption& settings);
    // Forgets the stored result and makes the previous settings match
    // nothing, so that the next run filters.
    void resetPreviousResult();

    // True when the last run failed other than by cancellation (a stage
    // that returned false, or an exception): its result must not be used.
    bool failed() const { return m_failed.load(); }

    DataStorage::ProgressData& progress() { return m_progress; }
    const FltOption& currentSettings() const { return m_current; }
    const FltOption& previousSettings() const { return m_previous; }
    const DataStorage::PixelPlane& storedResult() const { return m_stored; }

public slots:
    void setCancel();

protected:
    void run() override;

private:
    // One run; false when it failed (the cancel byte tells a cancel apart).
    bool filter();

    NN::DenoiseContext* m_context;
    DataStorage::PixelPlane m_stored;
    FltOption m_current;
    FltOption m_previous;
    DataStorage::ProgressData m_progress;
    std::atomic<bool> m_failed{false};
};

} // namespace Vorla
