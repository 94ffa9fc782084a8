#pragma once
// The filter code's only way to the host's procs: every call is made under
// one process-wide mutex, because two threads (the entry's and the filter
// window's loader) talk to the host over one channel. Also the services of a
// filter run: the document title, the application object around one entry
// call, and the "RPC Error" alert.

#include "platform/PIFilter.h"

#include <QLoggingCategory>
#include <QString>

#include <boost/property_tree/ptree_fwd.hpp>

#include <mutex>

// Held for exactly one proc call.
extern std::mutex hostCallMutex;

// The record of the running selector; the filter entry sets it at the start of every call.
void setCurrentFilterRecord(FilterRecord* record);
FilterRecord* currentFilterRecord();

int hostAdvanceState();
Handle hostNewHandle(int32 size);
void hostDisposeHandle(Handle handle);
int32 hostGetHandleSize(Handle handle);
Ptr hostLockHandle(Handle handle, Boolean moveHigh);
void hostUnlockHandle(Handle handle);

// The parameters the host recorded for this filter (a scripted or replayed
// run), as a tree; false when the host's text could not be read (the tree is
// then empty). An empty tree means nothing was recorded.
bool hostReadParameters(boost::property_tree::ptree& tree);
// Hands the host the parameters to record for this run. False when the tree
// could not be written as text; a failing channel throws.
bool hostWriteParameters(const boost::property_tree::ptree& tree);

// The host document's title, or an empty text.
QString hostDocumentTitle();

// The application object for one About or Start call; failures are shown
// and swallowed.
void createPluginApplication();
void destroyPluginApplication();

// The modal "RPC Error" alert with one "Ok" button; writes no log.
void showRpcError(const char* message);

const QLoggingCategory& lib_adobeplugin();
