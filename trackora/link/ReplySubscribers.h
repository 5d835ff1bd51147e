// Who shows a reply. A window subscribes to the kinds of reply it shows; a reply row publishes its kind,
// so the link layer never names a window. A kind nobody subscribes to (its window is closed) is simply
// not shown: the row's decoding and lines happen all the same.
//
// A kind has one subscriber at a time, the last to subscribe. A window that is freed after a successor
// of its form has subscribed must not take the successor's subscription with it, so a subscription is
// removed by its owner only while that owner still holds it.
#pragma once

#include <cstdint>
#include <functional>

#include "link/PublicData.h"

// The kinds of reply a window shows; the comment gives the reply types whose rows publish each one.
enum class ReplyKind : uint8_t {
    None,          // shown by no window
    GpsStatus,     // 0x8101, 0x8104, after they are decoded into GpsInfoManage
    NetStatus,     // 0x8103
    WifiScan,      // 0x8105
    ObdData,       // 0x8107
    DebugData,     // 0x8110-0x8116, 0x8392
    Distance,      // 0x8117
    RfMonitor,     // 0x8202, after the RF receiver's items are stored into SysRunInfo.RfStatus
    GSensorStudy,  // 0x831F
    WheelLevel,    // 0x8332
    McuMonitor,    // 0x835F
    TyrePressure,  // 0x8384
    LogCount,      // 0x8387
    LogPage,       // 0x8388
    QrCode,        // 0x8392
    BtScan,        // 0x83A4
};
inline constexpr size_t kReplyKindCount = static_cast<size_t>(ReplyKind::BtScan) + 1;

// What a decoder wrote into the shared records, one bit per group of fields, so that a subscriber can
// tell a value this reply brought from one an earlier reply left.
using ReplyFields = uint32_t;
inline constexpr ReplyFields kNoFields = 0;
inline constexpr ReplyFields kRunInfoSet = 1u << 0;  // SysRunInfo's fields of reply 0x8100
// GpsInfoManage: fix, hemispheres, HDOP, speed, course, position texts, time, GpsCount, CollectTimes.
inline constexpr ReplyFields kGpsFixSet = 1u << 1;
inline constexpr ReplyFields kGpsSatellitesSet = 1u << 2;  // GpsPrn and GpsSnr, refilled and sorted
inline constexpr ReplyFields kBdCountSet = 1u << 3;        // GpsInfoManage.BdCount
inline constexpr ReplyFields kBdSatellitesSet = 1u << 4;   // BdPrn and BdSnr, refilled and sorted
inline constexpr ReplyFields kRfStatusSet = 1u << 5;       // at least one entry of SysRunInfo.RfStatus

// A subscriber: the reply as dispatched and what its decoder set.
using ReplyShow = std::function<void(const TReplyRecord& reply, ReplyFields set)>;

// Makes `show` the subscriber of `kind`, owned by `owner` (a window, or any token the caller keeps).
// Windows subscribe through SubscribeReply (ReplyInputs.h), which ties the subscription to their life.
void SetReplySubscriber(ReplyKind kind, const void* owner, ReplyShow show);
// Removes the subscriptions that `owner` holds; those a later subscriber took over stay.
void UnsubscribeReplies(const void* owner);
// Shows the reply to the subscriber of its kind; false when there is none.
[[nodiscard]] bool PublishReply(ReplyKind kind, const TReplyRecord& reply, ReplyFields set);
