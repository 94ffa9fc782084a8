#pragma once
// The filter code's only way to the host's procs: every call is made under
// one process-wide mutex, because two threads (the entry's and the filter
// window's loader) talk to the host over one channel. Also the services of a
// filter run: the document title, the application object around one entry
// call, and the "RPC Error" alert.

#include "platform/PIFilter.h"

#include <QLoggingCategory>
#include <QString>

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

// The host document's title, or an empty text.
QString hostDocumentTitle();

// The application object for one About or Start call; failures are shown
// and swallowed.
void createPluginApplication();
void destroyPluginApplication();

// The modal "RPC Error" alert with one "Ok" button; writes no log.
void showRpcError(const char* message);

const QLoggingCategory& lib_adobeplugin();
