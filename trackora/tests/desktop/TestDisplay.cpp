#include "TestDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A loaded machine may take seconds to start a server; nothing here waits on a clock otherwise.
constexpr auto kStartDeadline = std::chrono::seconds(30);
constexpr auto kStopDeadline = std::chrono::seconds(10);
// Between two looks at whether the window manager runs yet.
constexpr auto kManagerPoll = std::chrono::milliseconds(20);
// The descriptor Xvfb writes its display number on.
constexpr int kDisplayFd = 3;
constexpr char kCookieProtocol[] = "MIT-MAGIC-COOKIE-1";

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs = path;
    size_t from = 0;
    while (from <= dirs.size()) {
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        from = to + 1;
    }
    return false;
}

// Starts `argv` with stdout and stderr on /dev/null and, if `displayFd` >= 0, that descriptor as fd 3.
pid_t Spawn(const std::vector<std::string>& args, int displayFd, char** env) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (displayFd >= 0) posix_spawn_file_actions_adddup2(&actions, displayFd, kDisplayFd);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + kStopDeadline;
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(kManagerPoll);
    }
    pid = -1;
}

// Reads the display number Xvfb writes once it takes clients; "" when it does not in time.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto deadline = Clock::now() + kStartDeadline;
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        const int ready = poll(&p, 1, std::max(left, 1));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got <= 0) break;  // the server ended
        if (c == '\n') return number;
        if (c < '0' || c > '9' || number.size() > 6) break;
        number += c;
    }
    return {};
}

// Whether a window manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK).
bool ManagerRuns(const std::string& display, std::string cookie) {
    std::string protocol = kCookieProtocol;
    xcb_auth_info_t auth{static_cast<int>(protocol.size()), protocol.data(), static_cast<int>(cookie.size()),
                         cookie.data()};
    int screenIndex = 0;
    xcb_connection_t* c = xcb_connect_to_display_with_auth_info(display.c_str(), &auth, &screenIndex);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return false;
    }
    const char check[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof check - 1, check), nullptr);
    bool runs = false;
    if (atom != nullptr && atom->atom != xcb_atom_t{XCB_ATOM_NONE}) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_get_property_reply_t* prop = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        runs = prop != nullptr && xcb_get_property_value_length(prop) == 4;
        std::free(prop);
    }
    std::free(atom);
    xcb_disconnect(c);
    return runs;
}

// One MIT-MAGIC-COOKIE-1 entry of the authority file format (big-endian lengths) for any host and any
// display: the server loads every cookie of its file, and a client takes an entry without a display
// number for whichever display it opens.
std::string AuthorityEntry(const unsigned char (&cookie)[16]) {
    constexpr unsigned kFamilyWild = 0xFFFF;
    const std::string name = kCookieProtocol;
    std::string entry;
    const auto u16 = [&entry](size_t v) {
        entry += static_cast<char>((v >> 8) & 0xFF);
        entry += static_cast<char>(v & 0xFF);
    };
    u16(kFamilyWild);
    u16(0);  // address
    u16(0);  // display number
    u16(name.size());
    entry += name;
    u16(sizeof cookie);
    entry.append(reinterpret_cast<const char*>(cookie), sizeof cookie);
    return entry;
}

// Writes the authority file with a new cookie, new, in the private folder `dir`; "" or what failed.
std::string WriteAuthority(int dir, const char* file, std::string& written) {
    unsigned char cookie[16];
    if (getrandom(cookie, sizeof cookie, 0) != static_cast<ssize_t>(sizeof cookie))
        return std::string("getrandom: ") + std::strerror(errno);
    written.assign(reinterpret_cast<const char*>(cookie), sizeof cookie);
    const int fd = openat(dir, file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::string("authority file: ") + std::strerror(errno);
    const std::string entry = AuthorityEntry(cookie);
    const bool whole = write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    close(fd);
    return whole ? std::string() : "authority file: short write";
}

}  // namespace

TestDisplay::~TestDisplay() {
    Stop(manager_);
    Stop(server_);
    if (!folder_.empty()) {
        unlink(Authority().c_str());
        rmdir(folder_.c_str());
    }
}

bool TestDisplay::XvfbInstalled() { return OnPath("Xvfb"); }

std::string TestDisplay::Start(int width, int height, bool windowManager) {
    // mkdtemp makes the folder new and ours alone (0700), so the file in it cannot be swapped or read.
    std::string folder = (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
    folder += "/trackora-display-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return std::string("mkdtemp: ") + std::strerror(errno);
    folder_ = folder;
    const int dir = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return std::string("private folder: ") + std::strerror(errno);
    const std::string failed = WriteAuthority(dir, kAuthorityFile, cookie_);
    close(dir);
    if (!failed.empty()) return failed;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-auth", Authority(), "-screen", "0",
                     screen, "-nolisten", "tcp", "-noreset"},
                    fds[1], environ);
    close(fds[1]);
    if (server_ < 0) {
        close(fds[0]);
        return "Xvfb could not be started";
    }
    const std::string number = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) return "Xvfb did not report its display";
    name_ = ":" + number;
    if (!windowManager) return {};

    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XAUTHORITY=", 11) != 0)
            envStrings.emplace_back(*e);
    envStrings.push_back("DISPLAY=" + name_);
    envStrings.push_back("XAUTHORITY=" + Authority());
    std::vector<char*> env;
    for (std::string& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);
    manager_ = Spawn({"openbox", "--sm-disable"}, -1, env.data());
    if (manager_ < 0) return "openbox could not be started (scripts/deps.sh installs it)";
    const auto deadline = Clock::now() + kStartDeadline;
    while (!ManagerRuns(name_, cookie_)) {
        if (waitpid(manager_, nullptr, WNOHANG) == manager_) {
            manager_ = -1;
            return "openbox ended at start (is it installed? scripts/deps.sh installs it)";
        }
        if (Clock::now() > deadline) return "openbox did not take the screen";
        std::this_thread::sleep_for(kManagerPoll);
    }
    return {};
}
