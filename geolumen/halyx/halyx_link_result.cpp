#include "halyx/halyx_link_result.h"

#include "halyx/halyx_status.h"

namespace geolumen {

namespace {

struct LinkRow {
    HalyxLinkResult result;
    const char* text;
    int code;
};

// One row per result: its text and the code the layers above know it by.
constexpr LinkRow kLinkRows[] = {
    {HalyxLinkResult::kOk, "ok", kHalyxOk},
    {HalyxLinkResult::kBadArgument, "bad argument", kHalyxErrArgument},
    {HalyxLinkResult::kAlreadyOpen, "already open", kHalyxErrArgument},
    {HalyxLinkResult::kNotBindable, "instance cannot bind the port", kHalyxErrArgument},
    {HalyxLinkResult::kPortBound, "port already bound", kHalyxErrArgument},
    {HalyxLinkResult::kNotOpen, "not open", kHalyxErrNotOpen},
    {HalyxLinkResult::kNoPort, "no port", kHalyxErrSend},
    {HalyxLinkResult::kTransferFailed, "transfer failed", kHalyxErrSend},
    {HalyxLinkResult::kNothingReceived, "nothing received", kHalyxErrArgument},
    {HalyxLinkResult::kShortFrame, "frame shorter than its header", kHalyxErrArgument},
    {HalyxLinkResult::kBadFrameHeader, "bad frame header", kHalyxErrArgument},
    {HalyxLinkResult::kUnknownService, "unknown service", kHalyxErrArgument},
    {HalyxLinkResult::kBroadcast, "broadcast", kHalyxErrArgument},
    {HalyxLinkResult::kControlMessage, "control message", kHalyxErrArgument},
    {HalyxLinkResult::kModemSync, "modem sync", kHalyxErrArgument},
    {HalyxLinkResult::kNoMessageHeader, "no message header", kHalyxErrArgument},
    {HalyxLinkResult::kOtherInstance, "other instance", kHalyxErrArgument},
    {HalyxLinkResult::kNoSlot, "no such slot", kHalyxErrArgument},
};

const LinkRow* Row(HalyxLinkResult result) {
    for (const LinkRow& row : kLinkRows) {
        if (row.result == result) return &row;
    }
    return nullptr;
}

}  // namespace

const char* halyx_link_text(HalyxLinkResult result) {
    const LinkRow* row = Row(result);
    return row != nullptr ? row->text : "unknown result";
}

int halyx_link_code(HalyxLinkResult result) {
    const LinkRow* row = Row(result);
    return row != nullptr ? row->code : kHalyxErrArgument;
}

}  // namespace geolumen
