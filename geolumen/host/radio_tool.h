#pragma once
// The radio tool's commands: lists, reads and switches the GNSS radio through the radio manager the
// library made, as radio management does. Every call that waits on the host runs as an errand, so a
// command ends within --timeout and at a stop signal whatever the host does (a stopped host answers
// nothing, and the library itself waits 35 s for each reply).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/radio_options.h"
#include "radio/radio_interfaces.h"

namespace geolumen::host {

enum RadioExit : int {
    kRadioExitOk = 0,
    kRadioExitUsage = 2,
    kRadioExitLibrary = 3,
    kRadioExitNoDevice = 4,
    kRadioExitRefused = 5,
    kRadioExitTimeout = 6,
    // The device went away before it answered a switch: whether the switch took effect is not known.
    kRadioExitUnknown = 7,
};

// "geolumen-radio: <line>" on stdout, and "geolumen-radio: error: <message>" on stderr with `code`.
void RadioSay(const std::string& line);
int RadioFail(int code, const std::string& message);

// The interface entries a host has published in the class folder, each with its identity. A host
// withdraws its entry when its device goes away and publishes a new socket when the device is back, so
// two looks that differ saw the device go in between.
struct PublishedInterfaces {
    struct Entry {
        std::string name;
        dev_t device = 0;
        ino_t inode = 0;
        int64_t changedNs = 0;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries;  // sockets only, by name
    bool operator==(const PublishedInterfaces&) const = default;
};

// Looks at the class folder below `runDir` through its checked descriptor: true with `out` filled (empty
// when there is no such folder), false with `refusal` saying why the folder is not one to trust.
[[nodiscard]] bool LookAtInterfaces(const std::filesystem::path& runDir, PublishedInterfaces* out,
                                    std::string* refusal);

class RadioTool {
  public:
    using Clock = std::chrono::steady_clock;

    RadioTool(const RadioOptions& options, std::filesystem::path runDir, ComPtr<IMediaRadioManager> manager)
        : options_(options), runDir_(std::move(runDir)), manager_(std::move(manager)) {}

    // Runs the command; its exit code.
    int Run();
    // The stop signal that ended the command (the process is to end by it); 0 when none did.
    [[nodiscard]] int StopSignal() const { return stopSignal_; }

  private:
    // What a read found: the state (none: no device answered), or the exit code a wait ended it with.
    struct Reading {
        std::optional<DEVICE_RADIO_STATE> state;
        std::optional<int> end;
    };
    // A call's result, or the exit code a wait ended it with.
    struct Answer {
        HRESULT hr = E_FAIL;
        std::optional<int> end;
    };

    int List();
    int Get();
    int Set();
    int System();
    int Watch();

    // Waits up to --wait for a host that answers; an exit code when the wait ends the run.
    std::optional<int> AwaitHost();
    // The current (or previous) state, within `deadline`.
    Reading Read(bool previous, Clock::time_point deadline);
    // The state for the command: the one the wait for the host read, else a read of its own.
    Reading ReadCurrent();
    // Runs `call` on an errand and waits for it until the command's deadline; `late` says what did not
    // happen in time when it passes.
    Answer Call(std::function<HRESULT()> call, const std::string& late);
    // The end of a switch the library answered with `hr`.
    int FinishSwitch(HRESULT hr, const std::string& done);

    int NoDevice();
    int Stopped(int signal);
    [[nodiscard]] std::string NoAnswer() const;
    [[nodiscard]] std::string SwitchLate() const;

    const RadioOptions& options_;
    const std::filesystem::path runDir_;
    ComPtr<IMediaRadioManager> manager_;
    std::vector<ComPtr<IRadioInstance>> radios_;
    PublishedInterfaces published_;              // as the command found them before it talked to the host
    std::optional<DEVICE_RADIO_STATE> awaited_;  // the state the wait for the host read
    Clock::time_point deadline_;
    bool switching_ = false;
    int stopSignal_ = 0;
};

}  // namespace geolumen::host
