// Reports reach the sensor once each and in order, however the workers' wake-ups fall against the
// reports: the slot thread stores a report and sets its auto-reset event afterwards, so a worker may
// take one wake-up for two reports, or wake for a report it has already converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "halyx/location_service.h"
#include "location/location_client.h"

namespace geolumen {
namespace {

// Far longer than a wake-up takes on any machine; only a lost report runs into it.
constexpr DWORD kWakeBoundMs = 30000;

halyx_loc_position_report PositionAt(uint64_t seconds) {
    halyx_loc_position_report r;
    std::memset(&r, 0, sizeof r);
    r.status = kSessionStatusFinal;
    r.session_id = 1;
    r.utc_ms_valid = 1;
    r.utc_ms = seconds * 1000;
    return r;
}

// One satellite whose PRN tells the reports apart.
std::unique_ptr<halyx_loc_satellite_report> SatellitesMarked(uint16_t prn) {
    auto r = std::make_unique<halyx_loc_satellite_report>();
    std::memset(r.get(), 0, sizeof *r);
    r->satellites_valid = 1;
    r->satellite_count = 1;
    r->satellites[0].valid_mask = 0x3;
    r->satellites[0].system = 1;
    r->satellites[0].satellite_id = prn;
    return r;
}

LocationClientConfig PinnedClock() {
    LocationClientConfig config;
    config.tickMs = [] { return uint64_t{100000}; };
    return config;
}

// The slot thread's side (OnLocationEvent, as the message stack calls it) and the two workers' side
// (the wait on each kind's event and the conversion), driven one step at a time.
class ReportRoad {
  public:
    ReportRoad() { record_.owner = &client_; }

    // A report arrives on the slot thread: stored, then its event set.
    void Position(uint64_t seconds) {
        const halyx_loc_position_report r = PositionAt(seconds);
        LocationClient::OnLocationEvent(&record_, kHalyxLocPositionReport, &r, nullptr);
    }
    void Satellites(uint16_t prn) {
        const auto r = SatellitesMarked(prn);
        LocationClient::OnLocationEvent(&record_, kHalyxLocSatelliteReport, r.get(), nullptr);
    }
    // The worker's wait returns when the event is set (and resets it); false when it would block.
    [[nodiscard]] bool Woken(bool position, DWORD waitMs = 0) {
        Event& event = position ? client_.events().positionReport : client_.events().satelliteReport;
        return event.Wait(waitMs) == WAIT_OBJECT_0;
    }
    // The worker's conversion; what it handed to the sensor, or "" when it handed nothing.
    std::string Convert(bool position) {
        if (position) {
            if (!client_.ProcessPositionReport()) return "";
            return "P" + std::to_string(client_.reports().CopyLocationFix().utcMs / 1000);
        }
        if (!client_.ProcessSatelliteReport()) return "";
        return "S" + std::to_string(client_.reports().CopySatelliteReport().prn[0]);
    }

  private:
    LocationClient client_{PinnedClock()};
    LocationServiceClient record_;
};

// Steps, separated by spaces:
//   P<n>  a position report of time n s arrives      S<n>  a satellite report marked n arrives
//   p     the position worker waits (without blocking) and converts when woken
//   p<    the position worker is woken now but converts only at the next p> (a late conversion)
//   p>    it converts on the wake-up it took before
//   s, s<, s>  the same for the satellite worker
// The result lists what each conversion handed to the sensor, in order.
std::string Drive(const std::string& steps) {
    ReportRoad road;
    std::istringstream in(steps);
    std::string out;
    std::string step;
    bool taken[2] = {false, false};
    auto convert = [&](bool position) {
        const std::string what = road.Convert(position);
        if (what.empty()) return;
        if (!out.empty()) out += ' ';
        out += what;
    };
    while (in >> step) {
        const char c = step[0];
        if (c == 'P' || c == 'S') {
            const auto n = static_cast<uint16_t>(std::stoul(step.substr(1)));
            if (c == 'P') {
                road.Position(n);
            } else {
                road.Satellites(n);
            }
            continue;
        }
        const bool position = c == 'p';
        if (step.size() == 1) {
            if (road.Woken(position)) convert(position);
        } else if (step[1] == '<') {
            taken[position] = road.Woken(position);
        } else if (taken[position]) {
            taken[position] = false;
            convert(position);
        }
    }
    return out;
}

TEST(ReportOrder, EveryReportOnceAndNoneAfterANewerOne) {
    struct Row {
        const char* legend;
        const char* steps;
        const char* converted;
    };
    const Row rows[] = {
        {"one wake-up per report", "P1 p P2 p P3 p", "P1 P2 P3"},
        {"two reports before one wake-up: the newer one counts", "P1 P2 p p", "P2"},
        {"a wake-up taken before its report came converts it; the report's own wake-up finds nothing new",
         "P1 p< P2 p> p", "P2"},
        {"the same once both buffers hold reports: the other one holds an older report",
         "P1 p P2 p P3 p< P4 p> p P5 p", "P1 P2 P4 P5"},
        {"a late wake-up on every report of a run", "P1 p< P2 p> p< P3 p> p< P4 p> p", "P2 P3 P4"},
        {"a report that lands between a late wake-up's conversion and its own", "P1 p< P2 p> P3 p p",
         "P2 P3"},
        {"satellites: one wake-up per report", "S1 s S2 s", "S1 S2"},
        {"satellites: a late wake-up converts its report once", "S1 s S2 s< S3 s> s", "S1 S3"},
        {"both kinds late at once, each in its own order", "P1 S1 p< s< P2 S2 p> s> p s P3 p", "P2 S2 P3"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Drive(row.steps), row.converted) << row.legend << ": " << row.steps;
    }
}

// The same road with real threads: the slot thread stores reports as fast as it can while the worker
// waits and converts. Whatever the interleaving, the times the worker hands on only grow, and the last
// report is handed on.
TEST(ReportOrder, AWorkerRacingTheSlotThreadNeverGoesBack) {
    constexpr uint64_t kReports = 20000;
    ReportRoad road;
    std::thread slot([&] {
        for (uint64_t n = 1; n <= kReports; ++n) {
            road.Position(n);
            std::this_thread::yield();
        }
    });
    uint64_t last = 0;
    std::string going_back;
    while (last < kReports) {
        if (!road.Woken(true, kWakeBoundMs)) break;
        const std::string what = road.Convert(true);
        if (what.empty()) continue;
        const uint64_t at = std::stoull(what.substr(1));
        if (at <= last && going_back.empty()) going_back = std::to_string(last) + " then " + what.substr(1);
        last = std::max(last, at);
    }
    slot.join();
    EXPECT_EQ(going_back, "");
    EXPECT_EQ(last, kReports);
}

}  // namespace
}  // namespace geolumen
