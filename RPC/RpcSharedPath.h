#pragma once
// Where the shared file of a run lives: "<dir>/vorla-%08X" with the host
// process id, in the first usable of VORLA_RPC_DIR, the temporary folder,
// "/var/tmp", "/tmp" and "~".

#include <string>

// The shared path of this process: chosen at the first call, then kept.
std::string sharedFilePath();

// Chooses a path for process `pid` now, without caching.
std::string chooseSharedPath(int pid);

// The first of TMPDIR, TEMPDIR, TMP, TEMP that is set, else "/tmp".
std::string temporaryDirectory();

// The shared file's name: the text after the last "/", then after the last
// backslash. Semaphore names are "/" + base + "_m" and "_s".
std::string semaphoreBaseName(const std::string& path);
std::string masterSemaphoreName(const std::string& path);
std::string slaveSemaphoreName(const std::string& path);
