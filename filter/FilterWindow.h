#pragma once
// The filter entry's view of the interactive filter window. The window
// itself lives with the program's panels and widgets, which build on this
// library; the program hands its maker in here at start-up
// (setFilterWindowFactory) before any host call arrives. Without a maker
// (the filter library's own tests, a program without windows) the entry
// opens no window.

#include "filter/FltOption.h"

#include <cstdint>
#include <memory>

struct FilterRecord;

namespace Vorla {

class FilterWindow {
public:
    virtual ~FilterWindow();

    // Puts the settings the host's scripting parameters gave into the
    // window; before the window is shown.
    virtual void setFilterSettings(const FltOption& settings) = 0;
    // The settings the window shows now.
    virtual void getFilterSettings(FltOption* settings) = 0;
    // Shows the window; the entry then runs the event loop until the window
    // accepts its close.
    virtual void showWindow() = 0;
    // After the event loop: the host image could not be loaded. The window
    // has told the user and closed; the entry ends the run with an error.
    virtual bool loadFailed() const = 0;
};

// Makes the window for one Start: the host's record and the result word,
// which the window sets to -128 at once and to 0 only after the result was
// written back to the host.
using FilterWindowFactory = std::unique_ptr<FilterWindow> (*)(FilterRecord* record, int16_t* result);

// Process-wide; null removes the maker. GUI thread, before the first Start.
void setFilterWindowFactory(FilterWindowFactory factory);
FilterWindowFactory filterWindowFactory();

} // namespace Vorla
