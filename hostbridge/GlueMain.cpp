#include "hostbridge/GlueMain.h"

#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "hostbridge/HostWatch.h"
#include "hostbridge/SlaveLoop.h"
#include "hostbridge/StopAtMarker.h"
#include "kernel/Logger.h"
#include "kernel/Startup.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace {

// The argument list as the system reports it, before any switch is taken out.
std::vector<std::string> processArguments(int argc, char** argv)
{
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0'))
        args.push_back(arg);
    if (args.empty())
        for (int i = 0; i < argc; ++i)
            args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

// The plug-in stops its child right after writing M2S_Stop: a stop that
// arrives then ends a finished run, with status 0. Any other stop is looked
// at again shortly after, by the deadline below, because the host's death
// (the parent-death signal) may arrive while the host's other threads still
// hold its process id: by the deadline a dead host is seen, and the channel
// it left is removed before the program ends with status 1. A stop from a
// host that is still there keeps its usual meaning.
// Meanwhile the channel's wait, when the program is in it, notices the
// host's death within one slice and ends the program with its log lines and
// status.
void onTerminateDeadline(int)
{
    if (RpcSlaveBroker::stopRequested())
        _exit(0);
    if (Vorla::Glue::hostGone()) {
        Vorla::Glue::removeChannelLeftovers();
        _exit(1);
    }
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
}

void onTerminate(int)
{
    if (!Vorla::Glue::hostGone() && RpcSlaveBroker::stopRequested())
        _exit(0);
    std::signal(SIGALRM, &onTerminateDeadline);
    itimerval deadline{};
    deadline.it_value.tv_usec = 300000;
    ::setitimer(ITIMER_REAL, &deadline, nullptr);
}

} // namespace

std::string systemInfoText()
{
    int version[3] = {0, 0, 0};
    struct utsname names{};
    if (::uname(&names) == 0)
        std::sscanf(names.release, "%d.%d.%d", &version[0], &version[1], &version[2]);
    std::string text = "MacOS X " + std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
                       std::to_string(version[2]) + " (x86_64)";
    if (version[0] == 10 && version[1] >= 5) {
        long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
        unsigned long long memory =
            static_cast<unsigned long long>(::sysconf(_SC_PHYS_PAGES)) * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
        text += "  Processors:" + std::to_string(processors) + " RAM:" + std::to_string(memory >> 20) + "Mb";
    }
    return text;
}

int GlueMain(int& argc, char**& argv)
{
    // Started by a host with its three arguments: the host's end sends
    // SIGTERM from now on (its process id is checked against the parent's
    // once the channel names it).
    if (argc >= 4)
        Vorla::Glue::watchParentDeath();
    // Taken before the switches are parsed: "--console" counts here.
    const std::vector<std::string> args = processArguments(argc, argv);
    if (parseCommandLine(argc, argv))
        return 0;
    initCocoaApplication();
    if (args.size() < 4) {
        showPluginInstallNotice(argc, argv);
        return -1;
    }
    const std::string sharedName = args[1], channelLog = args[2], programLog = args[3];

    std::signal(SIGTERM, &onTerminate);
    setLogPaths(channelLog, programLog);
    Logger::setLogFilePath(programLog.c_str());
    Logger::init();
    installStopAtMarker();
    log_trace("System info:\n\t%s\n", systemInfoText().c_str());
    log_trace("[GlueMain] Start\n");
    stopIfMarker("[GlueMain] Start");
    // The filter's windows raise themselves when shown: nothing to activate.
    int status = work_as_slave(sharedName.c_str());
    log_trace("[GlueMain] Finish\n");
    return status;
}
