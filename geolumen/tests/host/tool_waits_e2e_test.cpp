// The tools' waits for the host end to end: against a host that was stopped (SIGSTOP) every command ends at
// --timeout, and with --wait a tool started before its host finds it once it is up.
#include <gtest/gtest.h>
#include <signal.h>

#include "host/host_e2e_fixture.h"

namespace geolumen::host {
namespace {

// The tools' bound in these tests, and the slack a loaded machine may add to it: still far below the
// 35 s a stopped host used to cost each of the radio's reads.
constexpr uint32_t kTimeoutSeconds = 2;
constexpr auto kTimeoutSlack = 15s;

class ToolWaits : public HostEndToEnd {
  protected:
    std::unique_ptr<ChildProcess> StartTool(const char* program, std::vector<std::string> args) {
        args.insert(args.begin(), {"--run-dir", RunDir()});
        auto tool = std::make_unique<ChildProcess>(program, args);
        EXPECT_TRUE(tool->Started());
        return tool;
    }
};

TEST_F(ToolWaits, EveryCommandEndsAtItsTimeOutAgainstAStoppedHost) {
    auto host = StartHost();
    ASSERT_TRUE(host->WaitForLine("device interface: ", kStartBound)) << Dump(*host);
    host->Signal(SIGSTOP);
    const std::string timeout = std::to_string(kTimeoutSeconds);
    struct Row {
        const char* program;
        std::vector<std::string> args;
        const char* error;
    };
    const Row rows[] = {
        {GEOLUMEN_RADIO_PATH, {"--timeout", timeout, "get"}, "error: the host did not answer within 2 s"},
        {GEOLUMEN_RADIO_PATH, {"--timeout", timeout, "list"}, "error: the host did not answer within 2 s"},
        {GEOLUMEN_RADIO_PATH,
         {"--timeout", timeout, "set", "off"},
         "error: the switch did not finish within 2 s; whether it takes effect is not known"},
        {GEOLUMEN_RADIO_PATH,
         {"--timeout", timeout, "system", "on"},
         "error: the switch did not finish within 2 s; whether it takes effect is not known"},
        {GEOLUMEN_RADIO_PATH,
         {"--wait", "30", "--timeout", timeout, "get"},
         "error: the host did not answer within 2 s"},
        {GEOLUMEN_CLIENT_PATH,
         {"--timeout", timeout, "--properties"},
         "geolumen-client: error: the host did not answer within 2 s"},
    };
    for (const Row& row : rows) {
        std::string legend = row.program;
        for (const auto& arg : row.args) legend += " " + arg;
        SCOPED_TRACE(legend);
        auto tool = StartTool(row.program, row.args);
        EXPECT_EQ(tool->Wait(std::chrono::seconds(kTimeoutSeconds) + kTimeoutSlack), 6) << Dump(*tool);
        EXPECT_NE(tool->Errors().find(row.error), std::string::npos) << Dump(*tool);
    }
    host->Signal(SIGCONT);
    host->Signal(SIGTERM);
    EXPECT_EQ(host->Wait(kExitBound), 0) << Dump(*host);
}

// Started before the host, as a script or a service does; the wait ends with the host's first answer and
// the tool then goes on as it would have. Without a host the wait ends at its bound with the usual error.
TEST_F(ToolWaits, WaitFindsAHostStartedAfterTheTool) {
    struct Row {
        const char* program;
        std::vector<std::string> args;
        bool host;
        int exitCode;
        const char* printed;  // in stdout and stderr
    };
    const Row rows[] = {
        {GEOLUMEN_CLIENT_PATH, {"--wait", "60", "--properties"}, true, 0, "{\"properties\":{"},
        {GEOLUMEN_CLIENT_PATH,
         {"--wait=60", "--interval", "1000", "--count", "1"},
         true,
         0,
         "\"event\":\"DATA_UPDATED\""},
        {GEOLUMEN_RADIO_PATH, {"--wait", "60", "get"}, true, 0, "GNSS radio: on; previous: on"},
        {GEOLUMEN_RADIO_PATH, {"--wait", "60", "set", "off"}, true, 0, "GNSS radio off"},
        {GEOLUMEN_CLIENT_PATH, {"--wait", "1", "--properties"}, false, 3, "error: no sensor socket at "},
        {GEOLUMEN_RADIO_PATH, {"--wait", "1", "get"}, false, 4, "error: no GNSS device"},
    };
    for (const Row& row : rows) {
        std::string legend = row.program;
        for (const auto& arg : row.args) legend += " " + arg;
        SCOPED_TRACE(legend);
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_);
        auto tool = StartTool(row.program, row.args);
        std::unique_ptr<ChildProcess> host;
        if (row.host) host = StartHost();
        EXPECT_EQ(tool->Wait(kExitBound), row.exitCode) << Dump(*tool) << (host ? Dump(*host) : "");
        EXPECT_NE(Dump(*tool).find(row.printed), std::string::npos) << Dump(*tool);
        if (host) {
            host->Signal(SIGTERM);
            EXPECT_EQ(host->Wait(kExitBound), 0) << Dump(*host);
        }
    }
}

}  // namespace
}  // namespace geolumen::host
