#include "host/errand.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

#include "platform/unix_socket.h"

namespace geolumen::host {
namespace {

std::atomic<int> running{0};

}  // namespace

struct Errand::State {
    UnixFd done{::eventfd(0, EFD_CLOEXEC)};  // readable once the call has returned
    std::atomic<bool> returned{false};
    HRESULT result = E_FAIL;  // written before `returned`

    void Finish(HRESULT hr) {
        result = hr;
        returned.store(true);
        const uint64_t one = 1;
        (void)!::write(done.Get(), &one, sizeof one);
    }
};

Errand::Errand(std::function<HRESULT()> call) : state_(std::make_shared<State>()) {
    if (!state_->done.Valid()) {
        state_->Finish(E_OUTOFMEMORY);
        return;
    }
    ++running;
    try {
        std::thread([state = state_, call = std::move(call)]() mutable {
            HRESULT hr = E_FAIL;
            {
                // The call's references go before anyone learns it returned: the library may be unloaded
                // then.
                auto own = std::move(call);
                hr = own();
            }
            state->Finish(hr);
            --running;
        }).detach();
    } catch (const std::system_error&) {
        --running;
        state_->Finish(E_OUTOFMEMORY);
    }
}

WaitOutcome Errand::Wait(std::optional<Clock::time_point> deadline) {
    if (state_->returned.load()) return {WaitEnd::kReady, 0};
    return WaitReadyOrStop(state_->done.Get(), deadline);
}

HRESULT Errand::Result() const { return state_->returned.load() ? state_->result : E_FAIL; }

bool Errand::AnyRunning() { return running.load() > 0; }

}  // namespace geolumen::host
