// Every client sees time go forward: a module that reports a hundred times a second, in bursts of three,
// each report a moment later than the one before, while four clients listen throughout and others come
// and go. No client may receive a report whose time is not later than that of the one before it.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host_e2e_fixture.h"
#include "sim/sim_demo_fix.h"

namespace geolumen::host {
namespace {

using Clock = std::chrono::steady_clock;

// Long enough for some thousands of reports to meet the clients' comings and goings (fewer in a
// sanitized build, which still sees hundreds); the fault this looks for showed about once in 700.
constexpr auto kChurnFor = 20s;
constexpr int kSteadyClients = 4;
constexpr int kChurningClients = 6;
// A hundred reports a second: a burst of three every 30 ms.
constexpr int kBurst = 3;
constexpr auto kBurstEvery = 30ms;
// The data events a churning client waits for before it leaves by itself, in turn.
constexpr const char* kChurnCounts[] = {"1", "3", "10", "40"};
// Every third churning client is stopped before it has all of them.
constexpr auto kStopChurnerAfter = 150ms;

// The time stamp of a data event line (a file time), or 0 for a line without one.
unsigned long long TimeStamp(const std::string& line) {
    static const std::string kKey = "\"SENSOR_DATA_TYPE_TIMESTAMP\":";
    const size_t at = line.find(kKey);
    if (at == std::string::npos) return 0;
    return std::strtoull(line.c_str() + at + kKey.size(), nullptr, 10);
}

// What one client received, checked: each data event carries a time later than the one before.
struct Received {
    size_t events = 0;
    std::string backwards;  // the first pair that did not go forward, "" when none
};
Received Check(ChildProcess& client) {
    Received out;
    unsigned long long last = 0;
    for (const std::string& line : client.Lines()) {
        if (line.find("\"event\":\"DATA_UPDATED\"") == std::string::npos) continue;
        ++out.events;
        const unsigned long long at = TimeStamp(line);
        if (at <= last && out.backwards.empty())
            out.backwards = std::to_string(last) + " then " + std::to_string(at);
        last = at;
    }
    return out;
}

class ReportOrderEndToEnd : public HostEndToEnd {
  protected:
    void TearDown() override {
        ::unsetenv("GEOLUMEN_HOST_ANY_DEVICE");
        HostEndToEnd::TearDown();
    }
};

TEST_F(ReportOrderEndToEnd, NoClientSeesTimeGoBackWhileOthersComeAndGo) {
    const auto link = base_ / "cdc-wdm0";
    auto pty = PtyModuleAt(link, sim::DemoFix());
    ASSERT_TRUE(pty);
    // Only the reports sent below: the periodic one always carries the same time.
    sim::SimLocationService& service = pty->LocationService();
    service.SetPeriodicPosition(std::nullopt);
    ::setenv("GEOLUMEN_HOST_ANY_DEVICE", "1", 1);
    auto host = StartHost({"--usb", link.string()});
    ASSERT_TRUE(host->Started());

    std::atomic<bool> stop{false};
    std::thread module([&] {
        sim::SimPosition fix = sim::DemoFix();
        for (uint64_t n = 1; !stop; ++n) {
            for (int i = 0; i < kBurst; ++i) {
                // One second apart, so a client's timestamp_utc counts the reports in seconds.
                fix.utcMs = sim::kDemoFixUtcMs + (n * kBurst + i) * 1000;
                service.SendPosition(fix);
            }
            std::this_thread::sleep_for(kBurstEvery);
        }
    });

    std::vector<std::unique_ptr<ChildProcess>> steady;
    for (int i = 0; i < kSteadyClients; ++i) steady.push_back(StartClient({"--interval", "1000"}));
    for (auto& client : steady) {
        EXPECT_TRUE(client->WaitForLine("\"event\":\"DATA_UPDATED\"", kReportBound))
            << Dump(*client) << Dump(*host);
    }

    // Each churning client asks for another accuracy than the one before it, so the session's criteria
    // change as they come and go.
    struct Churner {
        std::unique_ptr<ChildProcess> process;
        Clock::time_point started;
        bool stopEarly = false;
    };
    std::vector<Churner> churners(kChurningClients);
    size_t started = 0;
    size_t churnEvents = 0;
    auto check = [&](ChildProcess& client) {
        const Received received = Check(client);
        churnEvents += received.events;
        EXPECT_EQ(received.backwards, "") << Dump(client);
    };
    const auto end = Clock::now() + kChurnFor;
    while (Clock::now() < end && !HasFailure()) {
        for (Churner& churner : churners) {
            if (churner.process) {
                if (churner.stopEarly && Clock::now() - churner.started > kStopChurnerAfter) {
                    churner.process->Signal(SIGTERM);
                    churner.stopEarly = false;
                }
                if (!churner.process->Wait(0ms)) continue;
                check(*churner.process);
            }
            const char* count = kChurnCounts[started % std::size(kChurnCounts)];
            churner.process =
                StartClient({"--interval", "1000", "--accuracy", started % 2 ? "1" : "0", "--count", count});
            churner.started = Clock::now();
            churner.stopEarly = started % 3 == 0;
            ++started;
        }
        std::this_thread::sleep_for(20ms);
    }
    stop = true;
    module.join();
    for (Churner& churner : churners) {
        if (!churner.process) continue;
        churner.process->Signal(SIGTERM);
        EXPECT_TRUE(churner.process->Wait(kExitBound)) << Dump(*churner.process);
        check(*churner.process);
    }
    for (auto& client : steady) {
        client->Signal(SIGTERM);
        EXPECT_TRUE(client->Wait(kExitBound)) << Dump(*client);
        const Received received = Check(*client);
        EXPECT_EQ(received.backwards, "") << Dump(*client);
        // The road carried reports throughout, not one at the start.
        EXPECT_GT(received.events, 10U) << Dump(*client);
    }
    EXPECT_GT(started, static_cast<size_t>(kChurningClients)) << "the clients came and went";
    RecordProperty("churning clients", static_cast<int>(started));
    RecordProperty("churning clients' data events", static_cast<int>(churnEvents));

    host->Signal(SIGTERM);
    EXPECT_EQ(host->Wait(kExitBound), 0) << Dump(*host);
}

}  // namespace
}  // namespace geolumen::host
