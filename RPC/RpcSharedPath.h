#pragma once
// Where the shared file of a run lives: "<dir>/vorla-%08X" with the host
// process id, in the first usable of VORLA_RPC_DIR, the temporary folder,
// "/var/tmp", "/tmp" and the user's home folder.

#include <string>

// The shared path of this process: chosen at the first call, then kept.
std::string sharedFilePath();

// Chooses a path for process `pid` now, without caching.
std::string chooseSharedPath(int pid);

// The first of TMPDIR, TEMPDIR, TMP, TEMP that is set, else "/tmp".
std::string temporaryDirectory();

// HOME when it is an absolute path, else the user's entry in the password
// database; empty when neither names one.
std::string homeDirectory();

// The shared file's name: the text after the last "/", then after the last
// backslash. Semaphore names are "/" + base + "_m" and "_s".
std::string semaphoreBaseName(const std::string& path);
std::string masterSemaphoreName(const std::string& path);
std::string slaveSemaphoreName(const std::string& path);

// The process id of a channel name of ours ("vorla-" and eight hexadecimal
// digits, then nothing or a semaphore's "_m" or "_s"); 0 for any other name.
int channelProcessId(const std::string& name);

// Removes what channels of hosts that have ended left behind: the files in
// `folder` named like ours, owned by this user, whose process id belongs to
// no process, with their two semaphores (when this user's). Returns how many
// names went.
int removeDeadChannels(const std::string& folder);
