#pragma once
// A call into the driver library that may wait on the host, run on a thread of its own, so that the radio
// tool's wait for it is bounded by the tool's own deadline and ends at a stop signal, whatever the
// library's own bounds are (its channel waits 35 s for each reply, so that the host's 30 s completion
// time-out is heard). A call still running when the tool gives up keeps the objects it uses alive; the
// process then ends without unloading the library under it (AnyRunning).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "host/stop_signals.h"
#include "platform/hresult.h"

namespace geolumen::host {

class Errand {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts `call` at once; a thread that cannot be started makes the call's result E_OUTOFMEMORY.
    explicit Errand(std::function<HRESULT()> call);

    // Waits until the call has returned (kReady), `deadline` has passed or a stop signal came. It may be
    // waited for again after a kTimeUp.
    [[nodiscard]] WaitOutcome Wait(std::optional<Clock::time_point> deadline);
    // The call's result, once Wait said kReady.
    [[nodiscard]] HRESULT Result() const;

    // Whether a call of any errand has not returned yet.
    [[nodiscard]] static bool AnyRunning();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace geolumen::host
