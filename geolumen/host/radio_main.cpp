// The radio tool: plays radio management in a process of its own. It loads libgeolumen.so, creates the
// radio manager through the library's class object, and lists, reads and switches the GNSS radio of a
// running host, which it reaches only through the device interface the host publishes.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/errand.h"
#include "host/library_path.h"
#include "host/radio_options.h"
#include "host/radio_tool.h"
#include "host/run_dir.h"
#include "host/stop_signals.h"
#include "platform/driver_host.h"
#include "radio/radio_interfaces.h"

namespace {

using namespace geolumen;

// The radio manager from the library's class object, as radio management creates it.
ComPtr<IMediaRadioManager> CreateManager(const DriverLibrary& library) {
    ComPtr<IClassFactory> factory;
    ComPtr<IMediaRadioManager> manager;
    if (FAILED(library.Entry().getClassObject(&CLSID_GeolumenRadioManager, &IClassFactory::kIid,
                                              reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()))) ||
        !factory) {
        return manager;
    }
    (void)factory->CreateInstance(nullptr, IMediaRadioManager::kIid,
                                  reinterpret_cast<void**>(manager.ReleaseAndGetAddressOf()));
    return manager;
}

// Ends the process by the stop signal that ended the command, so that a shell or a service manager sees
// what it sent (the shell's 128 + the signal's number); nothing is unloaded under a call still running.
[[noreturn]] void EndBy(int signal) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::_exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    int exit = host::kRadioExitOk;
    const auto options =
        host::CommandLineOrExit("geolumen-radio",
                                host::ParseRadioOptions(std::vector<std::string>(argv + 1, argv + argc),
                                                        host::DefaultLibraryPath(), &error),
                                error, host::RadioUsage(), &exit);
    if (!options) return exit;
    // Blocked before the library starts any thread, so that only the tool's own waits take them.
    host::BlockStopSignals();
    // The library finds the host's interfaces through the environment, as every radio manager does; the
    // tool's own choice goes there, found the way the host and geolumen-client find the run directory.
    const auto runDir = host::ResolveRunDir(options->runDir);
    setenv(host::kRunDirVariable, runDir.c_str(), 1);

    auto library = DriverLibrary::Open(options->library, &error);
    if (!library) return host::RadioFail(host::kRadioExitLibrary, error);
    int code = host::kRadioExitOk;
    int signal = 0;
    {
        ComPtr<IMediaRadioManager> manager = CreateManager(*library);
        if (!manager) return host::RadioFail(host::kRadioExitLibrary, "the library has no radio manager");
        host::RadioTool tool(*options, runDir, std::move(manager));
        code = tool.Run();
        signal = tool.StopSignal();
    }
    if (signal != 0) EndBy(signal);
    // A call the tool stopped waiting for, or a switch's work item past its time-out, still runs inside the
    // library: the process ends without unloading it under that thread.
    if (host::Errand::AnyRunning() || library->Entry().canUnloadNow() != S_OK) {
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }
    return code;
}
