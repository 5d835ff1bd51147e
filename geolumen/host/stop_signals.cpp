#include "host/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/unix_socket.h"

namespace geolumen::host {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // A service manager (or a closed terminal) sends SIGHUP; the host has no configuration to re-read, so
    // it ends as on SIGTERM, with its sockets removed, rather than dying where it stands.
    sigaddset(&set, SIGHUP);
    return set;
}

void BlockStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool WaitForStop(std::optional<uint32_t> ms) {
    const sigset_t set = StopSignals();
    if (!ms) {
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(*ms);
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero()) return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        if (sigtimedwait(&set, nullptr, &timeout) >= 0) return true;
        if (errno == EAGAIN) return false;  // the time is up
        // EINTR: another signal interrupted the wait; wait for what is left.
    }
}

WaitOutcome WaitReadyOrStop(int fd, std::optional<std::chrono::steady_clock::time_point> deadline) {
    const sigset_t set = StopSignals();
    // Without a signal descriptor (out of descriptors) the wait still ends at the deadline or at `fd`; the
    // stop signal then waits in the mask for the next look.
    const UnixFd signals(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    for (;;) {
        // Past the deadline it still looks once: a stop signal or an answer already there wins.
        int timeoutMs = -1;
        bool last = false;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            last = left.count() <= 0;
            timeoutMs = last ? 0 : static_cast<int>(std::min<int64_t>(left.count(), 1 << 30));
        }
        pollfd fds[2] = {{signals.Get(), POLLIN, 0}, {fd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno != EINTR) return {WaitEnd::kTimeUp, 0};
        if (ready <= 0) {
            if (last) return {WaitEnd::kTimeUp, 0};
            continue;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(signals.Get(), &info, sizeof info) == sizeof info)
                return {WaitEnd::kStopped, static_cast<int>(info.ssi_signo)};
        }
        if (fds[1].revents != 0) return {WaitEnd::kReady, 0};
    }
}

std::chrono::milliseconds BackOff::Next() {
    const auto rest = next_;
    next_ = std::min(next_ * 2, kLongest);
    return rest;
}

}  // namespace geolumen::host
