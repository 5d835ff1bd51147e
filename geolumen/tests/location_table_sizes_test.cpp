// The location client's tables against figures worked out by hand: an indication decodes, at the size the
// table gives, into the structure the client reads it as; a request goes out from a structure of the size
// the table gives; the client registers for the events it acts on. Each size is the layout of the
// client's own structure, with its padding, added up in the row's comment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "halyx/location_service.h"
#include "location/location_tables.h"
#include "support/halyx_bytes.h"
#include "support/halyx_results.h"

namespace geolumen {
namespace {

using test::HexBytes;

const halyx_service_desc* Loc() { return halyx_location_service_desc(2, 6, 4); }

// The decoded structure as the client reads it.
template <class T>
T As(const std::vector<std::uint8_t>& decoded) {
    T out;
    std::memcpy(&out, decoded.data(), sizeof out);
    return out;
}

struct IndicationRow {
    const char* legend;
    std::uint16_t id;
    std::uint32_t size;      // worked out by hand
    std::size_t structSize;  // the structure the client reads it as
    const char* wire;        // the payload, TLV by TLV
    std::function<void(const std::vector<std::uint8_t>&)> check;
};

TEST(LocationTableSizes, IndicationsDecodeAtTheTableSizeIntoTheClientsStructures) {
    const IndicationRow rows[] = {
        // u32 status @0, u8 session @4, latitude valid @5, double @8-16, longitude valid @16, double
        // @24-32, 7 x (valid + 3 padding + float) = 56 -> 88, technology mask valid + u32 -> 96, DOP valid
        // @96 + 3 floats @100-112, UTC valid @112 + u64 @120-128, 112 reserved -> 240.
        // 48.125 = 0x4048100000000000; 1700000000000 = 0x018BCFE56800.
        {"intermediate position report", kHalyxLocPositionReport, 240, sizeof(halyx_loc_position_report),
         "01 04 00 01 00 00 00 | 02 01 00 03 | 10 08 00 00 00 00 00 00 10 48 40 | "
         "25 08 00 00 68 E5 CF 8B 01 00 00",
         [](const std::vector<std::uint8_t>& d) {
             // Fields from the first to the last the client reads: the layouts agree all the way.
             const auto r = As<halyx_loc_position_report>(d);
             EXPECT_EQ(r.session_id, 3);
             EXPECT_EQ(r.latitude, 48.125);
             EXPECT_EQ(r.utc_ms, 1700000000000ull);
         }},
        // u8 @0, list valid @1, u32 count @4, 80 entries of 32 bytes from @8 (u32 mask @0, u32 system @4,
        // u16 id @8, u8 @10, u32 @12, u8 @16, 3 floats @20-32): 8 + 2560 = 2568.
        // One wire entry of 28 bytes: mask E3, system 1, id 12, u8 0, u32 0, u8 0, then 45.0f = 0x42340000,
        // 180.0f = 0x43340000, 38.5f = 0x421A0000; the list TLV holds 1 + 28 = 29 = 0x1D bytes.
        {"satellite report of one satellite", kHalyxLocSatelliteReport, 2568,
         sizeof(halyx_loc_satellite_report),
         "01 01 00 00 | 10 1D 00 01 E3 00 00 00 01 00 00 00 0C 00 00 00 00 00 00 00 00 00 34 42 00 00 34 43 "
         "00 00 1A 42",
         [](const std::vector<std::uint8_t>& d) {
             // The entry's first and last fields: the whole entry landed where the client reads it.
             const auto r = As<halyx_loc_satellite_report>(d);
             ASSERT_EQ(r.satellite_count, 1u);
             EXPECT_EQ(r.satellites[0].valid_mask, 0xE3u);
             EXPECT_EQ(r.satellites[0].snr, 38.5f);
         }},
        // 200 characters and the terminator: 201.
        {"NMEA sentence", kHalyxLocNmeaReport, 201, sizeof(halyx_loc_nmea_report),
         "01 06 00 24 47 50 47 47 41",
         [](const std::vector<std::uint8_t>& d) {
             EXPECT_STREQ(As<halyx_loc_nmea_report>(d).sentence, "$GPGGA");
         }},
        // u32 status @0, part number valid @4, u16 @6: 8.
        {"orbit part result", kHalyxLocInjectOrbitPart, 8, sizeof(halyx_loc_orbit_part_result_ind),
         "01 04 00 00 00 00 00 | 10 02 00 03 00",
         [](const std::vector<std::uint8_t>& d) {
             const auto r = As<halyx_loc_orbit_part_result_ind>(d);
             EXPECT_EQ(r.status, 0u);
             EXPECT_EQ(r.part_number_valid, 1);
             EXPECT_EQ(r.part_number, 3);
         }},
        // u32 status: 4.
        {"UTC time result", kHalyxLocInjectUtcTime, 4, sizeof(halyx_loc_result_ind), "01 04 00 05 00 00 00",
         [](const std::vector<std::uint8_t>& d) { EXPECT_EQ(As<halyx_loc_result_ind>(d).status, 5u); }},
    };
    for (const IndicationRow& row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(row.structSize, row.size);
        const std::optional<std::uint32_t> size = LocationIndicationSize(row.id);
        ASSERT_EQ(size, std::optional<std::uint32_t>(row.size));
        // As the client decodes it: into exactly the table's size; what lies behind stays untouched.
        std::vector<std::uint8_t> decoded(*size + 8, 0xAA);
        const std::vector<std::uint8_t> wire = HexBytes(row.wire);
        ASSERT_EQ(halyx_decode_tlvs(Loc(), kHalyxKindIndication, row.id, wire.data(),
                                    static_cast<std::uint32_t>(wire.size()), decoded.data(), *size),
                  HalyxIdlResult::kOk);
        EXPECT_EQ(std::vector<std::uint8_t>(decoded.end() - 8, decoded.end()),
                  std::vector<std::uint8_t>(8, 0xAA));
        row.check(decoded);
    }
    EXPECT_FALSE(LocationIndicationSize(0x99).has_value()) << "no such indication";
}

struct RequestRow {
    const char* legend;
    std::uint16_t id;
    std::optional<std::uint32_t> size;  // worked out by hand; nothing: never sent
    std::size_t structSize;             // the structure the client sends it from (0: none)
};

TEST(LocationTableSizes, RequestsGoOutFromStructuresOfTheTableSize) {
    const RequestRow rows[] = {
        {"register events: u64", kHalyxLocRegisterEvents, 8, sizeof(halyx_loc_register_events_req)},
        // u8 session, u8 valid, 2 padding, u32 -> 8; three more (valid + 3 padding + u32) -> 32; 72 reserved.
        {"start session", kHalyxLocStartSession, 104, sizeof(halyx_loc_start_session_req)},
        {"stop session: u8", kHalyxLocStopSession, 1, sizeof(halyx_loc_stop_session_req)},
        // u32 total, u16 parts, u16 part -> 8, u32 count -> 12, 1024 bytes -> 1036, valid + 3 padding + u32.
        {"orbit part", kHalyxLocInjectOrbitPart, 1044, sizeof(halyx_loc_orbit_part_req)},
        // u64, u32 -> 12, padded to the u64's 8 -> 16.
        {"UTC time", kHalyxLocInjectUtcTime, 16, sizeof(halyx_loc_utc_time_req)},
        // 2 x (valid + 7 padding + double) -> 32, valid + 3 + float -> 40, 2 x u8 -> 42, 2 padding + float
        // -> 48, 76 reserved -> 124, padded to 8 -> 128.
        {"position", kHalyxLocInjectPosition, 128, sizeof(halyx_loc_inject_position_req)},
        // u8, u8, 2 padding, u32 count -> 8, 128 entries of 12 (u16, 2 padding, u32, u8, 3 padding) -> 1544,
        // valid + 7 + u64 -> 1560, 2 x (valid + 3 + u32) -> 1576.
        {"delete assistance", kHalyxLocDeleteAssistData, 1576, sizeof(halyx_loc_delete_assist_req)},
        {"request 0x4A: u32", kHalyxLocRequest4A, 4, sizeof(halyx_loc_request_4a)},
        {"request 0x54: 2 x u8 + 14 reserved", kHalyxLocRequest54, 16, sizeof(halyx_loc_request_54)},
        {"request 0x55: u64", kHalyxLocRequest55, 8, sizeof(halyx_loc_request_55)},
        {"a request without TLVs", 0x32, 0, 0},
        {"below the service's requests", 0x1F, std::nullopt, 0},
        {"first indication id", kHalyxLocPositionReport, std::nullopt, 0},
        {"last indication id", 0x31, std::nullopt, 0},
        {"above the service's requests", 0x60, std::nullopt, 0},
    };
    for (const RequestRow& row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(LocationRequestPayloadSize(row.id), row.size);
        if (row.size) {
            EXPECT_EQ(row.structSize, *row.size);
        }
    }
}

TEST(LocationTableSizes, TheClientRegistersForTheEventsItActsOn) {
    // The module numbers its events from bit 0 for 0x24 upwards. 0x73 = 0x40 | 0x20 | 0x10 | 0x02 | 0x01:
    // position and satellite reports, and the time, orbit and position requests.
    const struct {
        std::uint16_t id;
        std::uint64_t bit;
        bool registered;
    } rows[] = {
        {0x24, 0x1, true},     {0x25, 0x2, true},     {0x26, 0x4, false},   {0x27, 0x8, false},
        {0x28, 0x10, true},    {0x29, 0x20, true},    {0x2A, 0x40, true},   {0x2B, 0x80, false},
        {0x2C, 0x100, false},  {0x2D, 0x200, false},  {0x2E, 0x400, false}, {0x2F, 0x800, false},
        {0x30, 0x1000, false}, {0x31, 0x2000, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const LocationEventEntry* event = FindLocationEvent(row.id);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->mask, row.bit);
        EXPECT_EQ((kRegisteredEventMask & event->mask) != 0, row.registered);
        EXPECT_FALSE(IsLocationResponse(row.id));
    }
    EXPECT_EQ(FindLocationEvent(0x32), nullptr) << "the first result is no event";
    EXPECT_TRUE(IsLocationResponse(0x32));
    EXPECT_TRUE(IsLocationResponse(0x5F));
    EXPECT_FALSE(IsLocationResponse(0x60));
}

}  // namespace
}  // namespace geolumen
