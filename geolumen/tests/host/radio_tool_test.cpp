// The radio tool as a program, against a fake driver published on the channel: what it prints, what it
// sends, how many connections it makes, and its exit code for each outcome.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "host/child_process.h"
#include "radio_test_support.h"

namespace geolumen::testing {
namespace {

using host::testing::ChildProcess;
using namespace std::chrono_literals;

// The longest a run of the tool may take in these tests: a bound on a hang, far above any healthy run and
// far below the library's own 35 s wait for a reply.
constexpr auto kToolBound = 15s;

struct ToolRun {
    int exitCode;
    std::string output;  // stdout and stderr together
};

std::string Output(ChildProcess& tool) {
    std::string text;
    for (const auto& line : tool.Lines()) text += line + "\n";
    return text + tool.Errors();
}

// The one radio state in a channel buffer.
uint32_t StateIn(const std::vector<uint8_t>& bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A radio driver on a bare listening socket that serves one connection at a time, as the tool makes them,
// and counts every connection made to it. A local connect is complete once it returns, so those still
// waiting in the queue when the count is taken are counted too.
class CountingRadioPeer {
  public:
    CountingRadioPeer(const std::filesystem::path& runDir, uint32_t current, uint32_t previous)
        : states_{current, previous} {
        const auto dir = DeviceInterfaceClassDir(runDir, kRadioDeviceInterface);
        EXPECT_EQ(MakeDirectories(dir), 0);
        listener_ = UnixFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (dir / "0").c_str());
        EXPECT_EQ(::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(listener_.Get(), 16), 0);
        int wake[2];
        EXPECT_EQ(::pipe2(wake, O_CLOEXEC), 0);
        wakeRead_ = UnixFd(wake[0]);
        wakeWrite_ = UnixFd(wake[1]);
        thread_ = std::thread([this] { Serve(); });
    }
    ~CountingRadioPeer() { (void)Connections(); }

    // Stops serving; every connection made to the peer.
    [[nodiscard]] int Connections() {
        if (thread_.joinable()) {
            wakeWrite_.Reset();
            thread_.join();
            ::fcntl(listener_.Get(), F_SETFL, O_NONBLOCK);
            while (UnixFd(::accept(listener_.Get(), nullptr, nullptr)).Valid()) ++connections_;
        }
        return connections_;
    }
    [[nodiscard]] std::vector<std::string> Controls() {
        (void)Connections();
        return controls_;
    }

  private:
    // True when the wake pipe ended the wait.
    bool WaitFor(int fd) {
        pollfd fds[2] = {{wakeRead_.Get(), POLLIN, 0}, {fd, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        return fds[0].revents != 0;
    }
    void Serve() {
        while (!WaitFor(listener_.Get())) {
            UnixFd client(::accept(listener_.Get(), nullptr, nullptr));
            if (!client.Valid()) continue;
            ++connections_;
            ChannelRequest request;
            while (!WaitFor(client.Get()) && ReadChannelRequest(client.Get(), &request) == 0) {
                controls_.push_back(DescribeRadioControl(request.code, request.input));
                const RadioControl* control = FindRadioControl(request.code);
                ChannelReply reply{HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), {}};
                if (control && control->set && request.input.size() == 4) {
                    states_[control->previous ? 1 : 0] = StateIn(request.input);
                    reply.status = S_OK;
                } else if (control && !control->set) {
                    const uint32_t v = states_[control->previous ? 1 : 0];
                    reply = {S_OK,
                             {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)}};
                }
                if (SendAll(client.Get(), EncodeChannelReply(reply)) != 0) break;
            }
        }
    }

    uint32_t states_[2];
    UnixFd listener_, wakeRead_, wakeWrite_;
    int connections_ = 0;
    std::vector<std::string> controls_;  // the serving thread's until it is joined
    std::thread thread_;
};

class RadioToolTest : public RadioChannelTest {
  protected:
    std::unique_ptr<ChildProcess> Start(const std::string& arguments) {
        std::vector<std::string> args = {"--run-dir", runDir_.Path().string()};
        std::istringstream words(arguments);
        for (std::string word; words >> word;) args.push_back(word);
        auto tool = std::make_unique<ChildProcess>(GEOLUMEN_RADIO_PATH, args);
        EXPECT_TRUE(tool->Started());
        return tool;
    }
    ToolRun Run(const std::string& arguments) {
        auto tool = Start(arguments);
        const auto code = tool->Wait(kToolBound);
        return {code.value_or(-1), Output(*tool)};
    }
};

TEST_F(RadioToolTest, OutcomesAndTheirExitCodes) {
    FakeRadioDriver driver(runDir_.Path());
    struct Row {
        const char* legend;
        uint32_t current, previous;
        std::string arguments;
        int exitCode;
        std::string printed;
        std::vector<std::string> controls;
    };
    // The library reads the state before a switch itself, so the tool reads nothing before it.
    const Row rows[] = {
        {"get", 0, 1, "get", 0, "GNSS radio: on; previous: off", {"G6008", "G600C"}},
        {"list", 1, 1, "list", 0, "GNSS (DornaveLocation): off", {"G6008"}},
        {"user switch-off", 0, 0, "set off", 0, "GNSS radio off", {"G6008", "S A000=1", "S A004=1"}},
        {"already on", 0, 0, "set on", 0, "GNSS radio on", {"G6008"}},
        {"not controllable: the read after the refusal tells it from no device",
         4,
         0,
         "set on",
         5,
         "error: the switch was refused: the radio is not controllable",
         {"G6008", "G6008"}},
        {"system enable after a user switch-off",
         1,
         1,
         "system on",
         0,
         "GNSS radio: off",
         {"G600C", "G6008"}},
        {"system disable",
         0,
         0,
         "system off",
         0,
         "system radio switch passed",
         {"G600C", "S A000=1", "G6008"}},
        {"unknown command", 0, 0, "toggle", 2, "error: unknown command toggle", {}},
    };
    for (const Row& row : rows) {
        driver.SetStates(row.current, row.previous);
        driver.ClearControls();
        const ToolRun run = Run(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.legend << "\n" << run.output;
        EXPECT_NE(run.output.find(row.printed), std::string::npos) << row.legend << "\n" << run.output;
        EXPECT_EQ(driver.Controls(), row.controls) << row.legend;
    }
}

// Every operation of radio management opens the device once; a look at whether the host is there before
// the real handle would meet the host's connection limit while the first connection is still let go.
TEST_F(RadioToolTest, OneConnectionPerOperation) {
    const struct {
        const char* legend;
        uint32_t current, previous;
        const char* arguments;
        int connections;
        std::vector<std::string> controls;
    } rows[] = {
        {"get: the state and the previous state", 0, 1, "get", 2, {"G6008", "G600C"}},
        {"list", 0, 0, "list", 1, {"G6008"}},
        {"a switch: the read before it and the switch",
         0,
         0,
         "set off",
         2,
         {"G6008", "S A000=1", "S A004=1"}},
        {"a switch to the state the radio has", 0, 0, "set on", 1, {"G6008"}},
        {"the system switch and the state it left", 0, 0, "system off", 3, {"G600C", "S A000=1", "G6008"}},
        {"the wait for the host reads the state get shows", 0, 0, "--wait 5 get", 2, {"G6008", "G600C"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.legend);
        CountingRadioPeer peer(runDir_.Path(), row.current, row.previous);
        const ToolRun run = Run(row.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(peer.Connections(), row.connections) << run.output;
        EXPECT_EQ(peer.Controls(), row.controls);
        std::filesystem::remove_all(runDir_.Path() / "interfaces");
    }
}

// What a failed switch is said to be: refused only when the device answered that it refused; a device
// that went away before it answered leaves the outcome unknown, and here the switch did take effect.
TEST_F(RadioToolTest, RefusedOnlyWhenTheDeviceRefused) {
    struct Row {
        const char* legend;
        bool pulled;  // else the device refuses every switch
        int exitCode;
        const char* printed;
    };
    const Row rows[] = {
        {"the device refuses", false, 5, "error: the device refused the switch\n"},
        {"the device goes away while the switch waits for its answer", true, 7,
         "error: the device went away before it answered: whether the switch took effect is not known"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        FakeRadioDriver driver(runDir_.Path());
        if (!row.pulled) {
            driver.FailSetsWith(HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
            const ToolRun run = Run("set off");
            EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
            EXPECT_NE(run.output.find(row.printed), std::string::npos) << run.output;
            continue;
        }
        driver.CloseGate();
        auto tool = Start("--timeout 30 set off");
        ASSERT_TRUE(driver.WaitHeld()) << "the switch never reached the driver\n" << Output(*tool);
        // Pulled as the host does it: the entry goes, then the connections end; the request in progress
        // still finishes once the gate opens.
        std::thread pull([&] { driver.Stop(); });
        const auto code = tool->Wait(kToolBound);
        driver.OpenGate();
        pull.join();
        EXPECT_EQ(code, row.exitCode) << Output(*tool);
        EXPECT_NE(Output(*tool).find(row.printed), std::string::npos) << Output(*tool);
        EXPECT_EQ(driver.Current(), 1u) << "the switch took effect";
        std::filesystem::remove_all(runDir_.Path() / "interfaces");
    }
}

// The switch outlasts the tool's time-out at the driver's gate: the tool reports the time-out and ends
// within it, without waiting at the gate; the request it sent is still carried out.
TEST_F(RadioToolTest, SwitchThatOutlastsItsTimeOut) {
    FakeRadioDriver driver(runDir_.Path());
    driver.CloseGate();
    auto tool = Start("--timeout 1 set off");
    EXPECT_TRUE(driver.WaitHeld()) << "the switch never reached the driver";
    const auto code = tool->Wait(kToolBound);
    driver.OpenGate();
    EXPECT_EQ(code, 6) << Output(*tool);
    EXPECT_NE(Output(*tool).find(
                  "error: the switch did not finish within 1 s; whether it takes effect is not known"),
              std::string::npos)
        << Output(*tool);
    EXPECT_TRUE(driver.WaitCurrent(1)) << "the radio is off";
}

// A time-out of zero would leave no time for any answer: refused before anything is sent. The shortest
// one still delivers the whole switch to a device that answers at once.
TEST_F(RadioToolTest, ZeroTimeOutStillDeliversTheSwitch) {
    FakeRadioDriver driver(runDir_.Path());
    const ToolRun refused = Run("--timeout 0 set off");
    EXPECT_EQ(refused.exitCode, 2) << refused.output;
    EXPECT_NE(refused.output.find("error: --timeout takes 1 to 3600 seconds"), std::string::npos);
    EXPECT_TRUE(driver.Controls().empty());
    for (const char* state : {"off", "on", "off"}) {
        const ToolRun run = Run(std::string("--timeout 1 set ") + state);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(driver.Current(), std::string(state) == "off" ? 1u : 0u) << state << "\n" << run.output;
    }
}

TEST_F(RadioToolTest, NoHostNoDevice) {
    const ToolRun run = Run("set off");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_NE(run.output.find("error: no GNSS device"), std::string::npos) << run.output;
}

// A host that takes connections and never answers (as a stopped one does): every command ends at
// --timeout, and a stop signal ends it at once, whatever it waits for, as the signal (128 + its number).
TEST_F(RadioToolTest, AHostThatNeverAnswers) {
    const auto dir = DeviceInterfaceClassDir(runDir_.Path(), kRadioDeviceInterface);
    ASSERT_EQ(MakeDirectories(dir), 0);
    UnixFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (dir / "0").c_str());
    ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener.Get(), 64), 0);
    // Takes the connections a run left, so each row sees its own.
    auto drain = [&] {
        ::fcntl(listener.Get(), F_SETFL, O_NONBLOCK);
        while (UnixFd(::accept(listener.Get(), nullptr, nullptr)).Valid()) {
        }
    };
    struct Row {
        const char* arguments;
        int signal;  // 0: none, the time-out ends it
        int exitCode;
        const char* printed;
    };
    const Row rows[] = {
        {"--timeout 1 get", 0, 6, "error: the host did not answer within 1 s"},
        {"--timeout 1 list", 0, 6, "error: the host did not answer within 1 s"},
        {"--timeout 1 set off", 0, 6, "error: the switch did not finish within 1 s"},
        {"--timeout 1 system on", 0, 6, "error: the switch did not finish within 1 s"},
        {"--timeout 600 get", SIGINT, 130, "stopped by SIGINT"},
        {"--timeout 600 set off", SIGTERM, 143,
         "stopped by SIGTERM; whether the switch takes effect is not known"},
        {"--timeout 600 list", SIGHUP, 129, "stopped by SIGHUP"},
        {"--timeout 600 system off", SIGINT, 130, "stopped by SIGINT"},
        {"--timeout 1 watch", SIGINT, 0, "the host did not answer within 1 s; still waiting"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        drain();
        auto tool = Start(row.arguments);
        if (row.signal != 0) {
            // Mid-wait: its connection waits in the queue, so it has asked and waits for the answer.
            pollfd pending{listener.Get(), POLLIN, 0};
            ASSERT_EQ(::poll(&pending, 1, std::chrono::milliseconds(kToolBound).count()), 1) << Output(*tool);
            if (row.exitCode == 0) {
                ASSERT_TRUE(tool->WaitForLine(row.printed, kToolBound)) << Output(*tool);
            }
            tool->Signal(row.signal);
        }
        EXPECT_EQ(tool->Wait(kToolBound), row.exitCode) << Output(*tool);
        EXPECT_NE(Output(*tool).find(row.printed), std::string::npos) << Output(*tool);
    }
}

}  // namespace
}  // namespace geolumen::testing
