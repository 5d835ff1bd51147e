// The program on a real X server (Xvfb with the xcb platform), with a window manager and without, at the
// desktop sizes and fonts technicians use: at start and as each window of the catalog opens from the
// menu, every control shows its whole box on every page and every frame lies in the visible MDI area
// (on a desktop too small for the start-up windows, within reach of its scroll bars); the main window's
// title is its caption alone.
//
// Each configuration runs in a child process of its own (one application object per process, made after
// its server is up), on a server of its own; the faults it finds come back as lines on a pipe.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "DesktopRun.h"
#include "TestDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

// A loaded machine tours the whole catalog in well under this; ctest's own limit lies above it.
constexpr auto kRunDeadline = std::chrono::seconds(100);
constexpr char kDoneLine[] = "-- done";

const DesktopConfig kDesktops[] = {
    {"Openbox1366x768", 1366, 768, true, 0, true},
    {"Openbox1920x1080", 1920, 1080, true, 0, true},
    {"Openbox1366x768Fonts120dpi", 1366, 768, true, 120, true},
    {"Bare1024x768", 1024, 768, false, 0, false},
};

// In the child: the tour's faults, one a line, then the done line; never returns.
[[noreturn]] void RunChild(const DesktopConfig& config, const TestDisplay& display, int out) {
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("XAUTHORITY", display.Authority().c_str(), 1);
    std::string text;
    for (std::string fault : RunProgramOnDesktop(config)) {
        for (char& c : fault)
            if (c == '\n') c = ' ';
        text += fault + "\n";
    }
    text += std::string(kDoneLine) + "\n";
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t n = write(out, text.data() + sent, text.size() - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    _exit(0);
}

// Everything the child writes until it closes the pipe; past the deadline, what came and a line saying so.
std::string ReadAll(int fd, pid_t child) {
    std::string text;
    const auto deadline = Clock::now() + kRunDeadline;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            kill(child, SIGKILL);
            return text + "(the run did not end within " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kRunDeadline).count()) +
                   " s)\n";
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return text + "(poll: " + std::strerror(errno) + ")\n";
        if (ready <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

class RealDesktop : public ::testing::TestWithParam<DesktopConfig> {};

TEST_P(RealDesktop, EveryWindowOpensWholeAndInView) {
    if (!TestDisplay::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it)";
    const DesktopConfig& config = GetParam();
    TestDisplay display;
    const std::string started = display.Start(config.width, config.height, config.windowManager);
    ASSERT_EQ(started, "");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        RunChild(config, display, fds[1]);
    }
    close(fds[1]);
    const std::string text = ReadAll(fds[0], child);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    bool done = false;
    size_t from = 0;
    while (from < text.size()) {
        const size_t to = text.find('\n', from);
        const std::string line = text.substr(from, to - from);
        from = to == std::string::npos ? text.size() : to + 1;
        if (line == kDoneLine)
            done = true;
        else
            ADD_FAILURE() << line;
    }
    EXPECT_TRUE(done) << "the run ended early: "
                      << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                              : "exit " + std::to_string(WEXITSTATUS(status)));
}

INSTANTIATE_TEST_SUITE_P(Desktops, RealDesktop, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<DesktopConfig>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// gtest names a configuration by its name in its messages.
void PrintTo(const DesktopConfig& config, std::ostream* out) { *out << config.name; }
