#pragma once
// Where the shared file of a run lives: "<dir>/vorla-%08X-%016llX" with the
// host process id and 64 random bits, in the first usable of VORLA_RPC_DIR,
// the temporary folder, "/var/tmp", "/tmp" and the user's home folder. The
// random part keeps other local users from taking our names in advance; the
// process id lets a later run remove what a killed host left behind.

#include <cstdint>
#include <string>

// The shared path of this process: chosen at the first call, then kept (a
// process forked after that call keeps it too).
std::string sharedFilePath();

// Gives up the current shared path and chooses one with a new random part,
// for a run whose names turned out to be taken.
std::string renewSharedFilePath();

// 64 bits from the system's secure random source; throws std::runtime_error
// when there is none.
uint64_t channelToken();

// "vorla-" + eight hexadecimal digits of `pid` + "-" + sixteen of `token`.
std::string channelFileName(int pid, uint64_t token);

// Chooses a path for process `pid` now, without caching.
std::string chooseSharedPath(int pid, uint64_t token);
inline std::string chooseSharedPath(int pid) { return chooseSharedPath(pid, channelToken()); }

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

// The process id of a channel name of ours ("vorla-", eight hexadecimal
// digits, optionally "-" and sixteen more, then nothing or a semaphore's "_m"
// or "_s"); 0 for any other name. Names without the random part are those of
// earlier versions.
int channelProcessId(const std::string& name);

// Removes what channels of hosts that have ended left behind: the files in
// `folder` named like ours, owned by this user, whose process id belongs to
// no process, with their two semaphores (when this user's). Returns how many
// names went.
int removeDeadChannels(const std::string& folder);
