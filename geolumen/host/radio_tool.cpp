#include "host/radio_tool.h"

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "driver/queue.h"
#include "host/errand.h"
#include "host/run_dir.h"
#include "host/stop_signals.h"
#include "platform/driver_host.h"

namespace geolumen::host {
namespace {

// How often `watch` reads the radio state, to see switches made through other managers (other
// processes): often enough to look immediate to a person, rare enough to cost the driver nothing.
constexpr std::chrono::milliseconds kWatchPoll{250};
// One entry per host sharing the run directory: far more than any machine runs, few enough to list at once.
constexpr size_t kMaxInterfaceEntries = 256;

std::mutex outputLock;

std::string StateName(DEVICE_RADIO_STATE state) {
    switch (state) {
        case DRS_RADIO_ON:
            return "on";
        case DRS_SW_RADIO_OFF:
            return "off";
        case DRS_HW_RADIO_OFF:
            return "off (hardware)";
        case DRS_SW_HW_RADIO_OFF:
            return "off (software and hardware)";
        case DRS_HW_RADIO_ON_UNCONTROLLABLE:
            return "on, not controllable";
        case DRS_HW_RADIO_OFF_UNCONTROLLABLE:
            return "off, not controllable";
        default:
            return "invalid (" + std::to_string(state) + ")";
    }
}

std::string Text(BSTR text) {
    std::string out = text ? text : "";
    SysFreeString(text);
    return out;
}

// Prints every notification of the manager's connection point.
class PrintingSink final : public ComObject<IMediaRadioManagerNotifySink> {
  public:
    HRESULT OnInstanceAdd(IRadioInstance* instance) override {
        BSTR name = nullptr;
        (void)instance->GetFriendlyName(0, &name);
        RadioSay("notification: radio added: " + Text(name));
        return S_OK;
    }
    HRESULT OnInstanceRemove(BSTR signature) override {
        RadioSay(std::string("notification: radio removed: ") + (signature ? signature : ""));
        return S_OK;
    }
    HRESULT OnInstanceRadioChange(BSTR signature, DEVICE_RADIO_STATE state) override {
        {
            std::lock_guard lock(mutex_);
            last_ = state;
        }
        RadioSay(std::string("notification: ") + (signature ? signature : "") + " radio " + StateName(state));
        return S_OK;
    }
    // The state the watch starts from: nothing to announce.
    void Seed(DEVICE_RADIO_STATE state) {
        std::lock_guard lock(mutex_);
        last_ = state;
    }
    // A state read from the device; announced when it differs from the last one announced.
    void Observed(DEVICE_RADIO_STATE state) {
        {
            std::lock_guard lock(mutex_);
            if (last_ == state) return;
            last_ = state;
        }
        RadioSay(std::string("notification: ") + kRadioInstanceSignature + " radio " + StateName(state) +
                 " (switched elsewhere)");
    }

  private:
    std::mutex mutex_;
    std::optional<DEVICE_RADIO_STATE> last_;
};

// A read of the radio's state on an errand. The state lives as long as the errand, which may outlast the
// tool's wait for it.
class StateRead {
  public:
    StateRead(ComPtr<IRadioInstance> radio, bool previous)
        : state_(std::make_shared<DEVICE_RADIO_STATE>(DRS_RADIO_INVALID)),
          errand_([radio, previous, state = state_] {
              return previous ? radio->GetPreviousRadioState(state.get()) : radio->GetRadioState(state.get());
          }) {}

    [[nodiscard]] WaitOutcome Wait(std::optional<RadioTool::Clock::time_point> deadline) {
        return errand_.Wait(deadline);
    }
    // Once Wait said kReady: the state, or nothing when no device could be opened.
    [[nodiscard]] std::optional<DEVICE_RADIO_STATE> State() const {
        if (errand_.Result() != S_OK) return std::nullopt;
        return *state_;
    }

  private:
    std::shared_ptr<DEVICE_RADIO_STATE> state_;
    Errand errand_;
};

}  // namespace

void RadioSay(const std::string& line) {
    std::lock_guard lock(outputLock);
    std::printf("geolumen-radio: %s\n", line.c_str());
    std::fflush(stdout);
}

int RadioFail(int code, const std::string& message) {
    std::lock_guard lock(outputLock);
    std::fprintf(stderr, "geolumen-radio: error: %s\n", message.c_str());
    std::fflush(stderr);
    return code;
}

bool LookAtInterfaces(const std::filesystem::path& runDir, PublishedInterfaces* out, std::string* refusal) {
    out->entries.clear();
    const CheckedFolder folder = OpenInterfaceFolder(runDir, kRadioDeviceInterface);
    if (!folder.Valid()) {
        if (folder.error == -ENOENT) return true;
        if (refusal) *refusal = folder.text;
        return false;
    }
    // Listed through the checked descriptor: whatever the path names by now, this is the folder checked.
    const int listing = ::openat(folder.fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (refusal) *refusal = folder.path.string() + " cannot be read: " + ::strerror(errno);
        if (listing >= 0) ::close(listing);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (out->entries.size() >= kMaxInterfaceEntries) break;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        out->entries.push_back({entry->d_name, st.st_dev, st.st_ino,
                                int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec});
    }
    ::closedir(dir);
    std::sort(out->entries.begin(), out->entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return true;
}

int RadioTool::Run() {
    ComPtr<IRadioInstanceCollection> collection;
    if (FAILED(manager_->GetRadioInstances(collection.ReleaseAndGetAddressOf())) || !collection) {
        return RadioFail(kRadioExitLibrary, "the radio manager lists no radios");
    }
    uint32_t count = 0;
    (void)collection->GetCount(&count);
    for (uint32_t i = 0; i < count; ++i) {
        ComPtr<IRadioInstance> instance;
        if (SUCCEEDED(collection->GetAt(i, instance.ReleaseAndGetAddressOf()))) radios_.push_back(instance);
    }
    if (radios_.empty()) return RadioFail(kRadioExitLibrary, "the radio manager has no radio");
    // The library refuses an interface folder that another user could have laid out; the tool says why.
    // A missing folder is no host, which the command reports.
    std::string refusal;
    if (!LookAtInterfaces(runDir_, &published_, &refusal)) return RadioFail(kRadioExitNoDevice, refusal);
    if (options_.waitSeconds > 0) {
        if (const auto end = AwaitHost()) return *end;
    }
    deadline_ = Clock::now() + std::chrono::seconds(options_.timeoutSeconds);
    switch (options_.command) {
        case RadioCommand::kList:
            return List();
        case RadioCommand::kGet:
            return Get();
        case RadioCommand::kSet:
            return Set();
        case RadioCommand::kSystem:
            return System();
        case RadioCommand::kWatch:
            return Watch();
    }
    return kRadioExitUsage;
}

std::optional<int> RadioTool::AwaitHost() {
    const auto until = Clock::now() + std::chrono::seconds(options_.waitSeconds);
    BackOff backOff;
    for (;;) {
        std::string refusal;
        if (!LookAtInterfaces(runDir_, &published_, &refusal)) return RadioFail(kRadioExitNoDevice, refusal);
        // Only a published interface is worth a connection; the read that answers is the command's own.
        if (!published_.entries.empty()) {
            const Reading reading = Read(false, Clock::now() + std::chrono::seconds(options_.timeoutSeconds));
            if (reading.end) return reading.end;
            if (reading.state) {
                awaited_ = reading.state;
                return std::nullopt;
            }
        }
        const auto now = Clock::now();
        // Out of time: the command finds no device and says so.
        if (now >= until) return std::nullopt;
        const WaitOutcome rest = WaitReadyOrStop(-1, std::min(now + backOff.Next(), until));
        if (rest.end == WaitEnd::kStopped) return Stopped(rest.signal);
    }
}

RadioTool::Reading RadioTool::Read(bool previous, Clock::time_point deadline) {
    StateRead read(radios_[0], previous);
    const WaitOutcome outcome = read.Wait(deadline);
    if (outcome.end == WaitEnd::kStopped) return {std::nullopt, Stopped(outcome.signal)};
    if (outcome.end == WaitEnd::kTimeUp) return {std::nullopt, RadioFail(kRadioExitTimeout, NoAnswer())};
    return {read.State(), std::nullopt};
}

RadioTool::Reading RadioTool::ReadCurrent() {
    if (const auto state = std::exchange(awaited_, std::nullopt)) return {state, std::nullopt};
    return Read(false, deadline_);
}

RadioTool::Answer RadioTool::Call(std::function<HRESULT()> call, const std::string& late) {
    Errand errand(std::move(call));
    const WaitOutcome outcome = errand.Wait(deadline_);
    if (outcome.end == WaitEnd::kStopped) return {E_FAIL, Stopped(outcome.signal)};
    if (outcome.end == WaitEnd::kTimeUp) return {E_FAIL, RadioFail(kRadioExitTimeout, late)};
    return {errand.Result(), std::nullopt};
}

int RadioTool::NoDevice() {
    return RadioFail(kRadioExitNoDevice,
                     "no GNSS device: no running geolumen-host publishes its interface under " +
                         (runDir_ / "interfaces").string());
}

int RadioTool::Stopped(int signal) {
    stopSignal_ = signal;
    const char* name = ::sigabbrev_np(signal);
    std::lock_guard lock(outputLock);
    std::fprintf(stderr, "geolumen-radio: stopped by SIG%s%s\n", name ? name : "?",
                 switching_ ? "; whether the switch takes effect is not known" : "");
    std::fflush(stderr);
    return 128 + signal;
}

std::string RadioTool::NoAnswer() const {
    return "the host did not answer within " + std::to_string(options_.timeoutSeconds) + " s";
}

std::string RadioTool::SwitchLate() const {
    return "the switch did not finish within " + std::to_string(options_.timeoutSeconds) +
           " s; whether it takes effect is not known";
}

int RadioTool::List() {
    for (size_t i = 0; i < radios_.size(); ++i) {
        BSTR name = nullptr, signature = nullptr;
        (void)radios_[i]->GetFriendlyName(0, &name);
        (void)radios_[i]->GetInstanceSignature(&signature);
        std::optional<DEVICE_RADIO_STATE> state;
        // Every radio of the manager is the one device's: nothing published, nothing to ask.
        if (!published_.entries.empty()) {
            const Reading reading = i == 0 ? ReadCurrent() : Read(false, deadline_);
            if (reading.end) return *reading.end;
            state = reading.state;
        }
        RadioSay(Text(name) + " (" + Text(signature) + "): " + (state ? StateName(*state) : "no device"));
    }
    return kRadioExitOk;
}

int RadioTool::Get() {
    if (published_.entries.empty()) return NoDevice();
    const Reading current = ReadCurrent();
    if (current.end) return *current.end;
    if (!current.state) return NoDevice();
    const Reading previous = Read(true, deadline_);
    if (previous.end) return *previous.end;
    RadioSay("GNSS radio: " + StateName(*current.state) +
             "; previous: " + (previous.state ? StateName(*previous.state) : "unknown"));
    return kRadioExitOk;
}

int RadioTool::Set() {
    if (published_.entries.empty()) return NoDevice();
    const DEVICE_RADIO_STATE target = options_.on ? DRS_RADIO_ON : DRS_SW_RADIO_OFF;
    RadioSay("switching the GNSS radio " + StateName(target));
    const ComPtr<IRadioInstance> radio = radios_[0];
    const uint32_t seconds = options_.timeoutSeconds;
    switching_ = true;
    // The library reads the state before it switches (and leaves a radio already as asked alone), so the
    // tool reads nothing first: each of its operations is one connection to the host.
    const Answer answer =
        Call([radio, target, seconds] { return radio->SetRadioState(target, seconds); }, SwitchLate());
    if (answer.end) return *answer.end;
    return FinishSwitch(answer.hr, "GNSS radio " + StateName(target));
}

int RadioTool::System() {
    if (published_.entries.empty()) return NoDevice();
    const SYSTEM_RADIO_STATE target = options_.on ? SRS_RADIO_ENABLED : SRS_RADIO_DISABLED;
    RadioSay(std::string("passing the system radio switch: ") + (options_.on ? "enabled" : "disabled"));
    const ComPtr<IMediaRadioManager> manager = manager_;
    const uint32_t seconds = options_.timeoutSeconds;
    switching_ = true;
    const Answer answer =
        Call([manager, target, seconds] { return manager->OnSystemRadioStateChange(target, seconds); },
             SwitchLate());
    if (answer.end) return *answer.end;
    const int code = FinishSwitch(answer.hr, "system radio switch passed");
    if (code != kRadioExitOk) return code;
    switching_ = false;
    const Reading reading = Read(false, deadline_);
    if (reading.end) return *reading.end;
    RadioSay("GNSS radio: " + (reading.state ? StateName(*reading.state) : std::string("unknown")));
    return kRadioExitOk;
}

int RadioTool::FinishSwitch(HRESULT hr, const std::string& done) {
    if (hr == S_OK) {
        RadioSay(done);
        return kRadioExitOk;
    }
    if (hr == RPC_S_CALLPENDING) return RadioFail(kRadioExitTimeout, SwitchLate());
    // The library's answers say little: E_FAIL when no device could be opened for the read before the
    // switch and when the radio is not controllable, S_FALSE for any send that failed, whether the device
    // refused it or went away before it answered. What the host shows now tells them apart.
    if (hr != E_FAIL) {
        PublishedInterfaces now;
        if (!LookAtInterfaces(runDir_, &now, nullptr) || now != published_) {
            return RadioFail(kRadioExitUnknown,
                             "the device went away before it answered: whether the switch took effect is not "
                             "known");
        }
    }
    switching_ = false;
    const Reading look = Read(false, deadline_);
    if (look.end) return *look.end;
    if (!look.state) return NoDevice();
    if (hr == E_FAIL)
        return RadioFail(kRadioExitRefused, "the switch was refused: the radio is not controllable");
    if (hr == S_FALSE) return RadioFail(kRadioExitRefused, "the device refused the switch");
    return RadioFail(kRadioExitRefused, "the device refused the switch (" + DescribeHresult(hr) + ")");
}

int RadioTool::Watch() {
    auto sink = MakeCom<PrintingSink>();
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    if (FAILED(manager_.As(container)) ||
        FAILED(container->FindConnectionPoint(IMediaRadioManagerNotifySink::kIid,
                                              point.ReleaseAndGetAddressOf())) ||
        FAILED(point->Advise(static_cast<IMediaRadioManagerNotifySink*>(sink.Get()), &cookie))) {
        return RadioFail(kRadioExitLibrary, "the radio manager takes no notification sink");
    }
    // One reading of the watch; false when a stop signal ended it. A host that does not answer within
    // --timeout is said once and still waited for: a watch runs until it is stopped.
    auto read = [&](std::optional<DEVICE_RADIO_STATE>* state) {
        StateRead reading(radios_[0], false);
        std::optional<Clock::time_point> deadline =
            Clock::now() + std::chrono::seconds(options_.timeoutSeconds);
        for (;;) {
            const WaitOutcome outcome = reading.Wait(deadline);
            if (outcome.end == WaitEnd::kStopped) return false;
            if (outcome.end == WaitEnd::kReady) break;
            RadioSay(NoAnswer() + "; still waiting");
            deadline.reset();
        }
        *state = reading.State();
        return true;
    };
    std::optional<DEVICE_RADIO_STATE> state = std::exchange(awaited_, std::nullopt);
    bool watching = state || read(&state);
    if (watching) {
        RadioSay("watching the GNSS radio (" + (state ? StateName(*state) : std::string("no device")) +
                 "); Ctrl-C ends");
        if (state) sink->Seed(*state);
    }
    while (watching && WaitReadyOrStop(-1, Clock::now() + kWatchPoll).end != WaitEnd::kStopped) {
        watching = read(&state);
        if (watching && state) sink->Observed(*state);
    }
    (void)point->Unadvise(cookie);
    RadioSay("watch ended");
    return kRadioExitOk;
}

}  // namespace geolumen::host
