// Acting as a second local user: a forked child drops to a uid and gid that no account uses and runs a
// few system calls there. Only root can do this; tests skip without it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

inline constexpr uid_t kOtherUid = 64123;
inline constexpr gid_t kOtherGid = 64123;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// A third uid and gid, for the user whose files are at stake when the second one attacks them.
inline constexpr uid_t kThirdUid = 64124;
inline constexpr gid_t kThirdGid = 64124;

// Runs `body` as `uid`/`gid` in a child and returns its result (0..255), or -1 when the child could not
// become that user, died, or ran past `limit` (it is then killed). `body` runs in a forked copy of a
// threaded process: plain system calls and plain C++ only, nothing that waits on another thread.
inline int AsUser(uid_t uid, gid_t gid, const std::function<int()>& body,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(255);
        ::_exit(body() & 0xff);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

// The same as the other user (kOtherUid).
inline int AsOtherUser(const std::function<int()>& body,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return AsUser(kOtherUid, kOtherGid, body, limit);
}

// Runs `body` as `uid`/`gid` in a child, as AsUser(), and returns the text it gave (at most 4 KiB), or
// nothing when the child failed.
inline std::optional<std::string> TextAsUser(uid_t uid, gid_t gid, const std::function<std::string()>& body,
                                             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    constexpr size_t kMaxText = 4096;  // well inside a pipe's buffer: the child never blocks on it
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    const int result = AsUser(
        uid, gid,
        [&] {
            ::close(ends[0]);
            const std::string text = body().substr(0, kMaxText);
            return ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
        },
        limit);
    ::close(ends[1]);
    std::string text(kMaxText, '\0');
    const ssize_t n = result == 0 ? ::read(ends[0], text.data(), text.size()) : -1;
    ::close(ends[0]);
    if (n < 0) return std::nullopt;
    text.resize(static_cast<size_t>(n));
    return text;
}

// A child running `body` as the other user until it is stopped (or `limit` passes: it is then killed by
// its own alarm), for an attack that goes on while the test acts. Ready() waits for the body to call
// `ready` once (false when the child died or the deadline passed).
class OtherUserLoop {
  public:
    OtherUserLoop(const std::function<void(const std::function<void()>& ready)>& body,
                  unsigned limitSeconds) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ends[0]);
            ::alarm(limitSeconds);
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGid, kOtherGid, kOtherGid) != 0 ||
                ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0)
                ::_exit(255);
            const int signal = ends[1];
            body([signal] { (void)::write(signal, "r", 1); });
            ::_exit(0);
        }
        ::close(ends[1]);
        readyFd_ = ends[0];
    }
    ~OtherUserLoop() { Stop(); }
    OtherUserLoop(const OtherUserLoop&) = delete;
    OtherUserLoop& operator=(const OtherUserLoop&) = delete;

    bool Ready(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        if (readyFd_ < 0 || child_ <= 0) return false;
        struct pollfd p {
            readyFd_, POLLIN, 0
        };
        char byte = 0;
        return ::poll(&p, 1, static_cast<int>(limit.count())) == 1 && ::read(readyFd_, &byte, 1) == 1;
    }
    void Stop() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
        if (readyFd_ >= 0) ::close(readyFd_);
        readyFd_ = -1;
    }

  private:
    pid_t child_ = -1;
    int readyFd_ = -1;
};
