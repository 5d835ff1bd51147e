#pragma once
// SIGINT, SIGTERM and SIGHUP end the host and the radio tool. They are blocked in every thread (the mask is
// set before the first thread starts and inherited) and taken synchronously by the main thread, so no
// handler runs at all.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace geolumen::host {

[[nodiscard]] sigset_t StopSignals();

// Blocks both in the calling thread and in every thread it starts afterwards.
void BlockStopSignals();

// Waits for a stop signal, at most `ms` milliseconds (none: without limit); true when one came.
bool WaitForStop(std::optional<uint32_t> ms);

// How a wait for a descriptor ended; `signal` is the stop signal taken when it is kStopped.
enum class WaitEnd { kReady, kTimeUp, kStopped };
struct WaitOutcome {
    WaitEnd end = WaitEnd::kReady;
    int signal = 0;
};

// Waits until `fd` is readable (-1: no descriptor, a rest), a stop signal comes (taken) or `deadline`
// passes (none: no limit). A process that has not blocked the stop signals dies of them as usual instead.
[[nodiscard]] WaitOutcome WaitReadyOrStop(int fd,
                                          std::optional<std::chrono::steady_clock::time_point> deadline);

// The rests between looks for something another process is about to make: short at first, so what is
// nearly there is found at once, then longer, so a long wait costs nothing.
class BackOff {
  public:
    [[nodiscard]] std::chrono::milliseconds Next();

  private:
    // A host starts in well under a second; a look a second is cheap enough to wait for minutes.
    static constexpr std::chrono::milliseconds kFirst{50};
    static constexpr std::chrono::milliseconds kLongest{1000};
    std::chrono::milliseconds next_ = kFirst;
};

}  // namespace geolumen::host
