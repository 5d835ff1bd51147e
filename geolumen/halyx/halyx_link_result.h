#pragma once
// The one result of the bottom layer of the message stack: the multiplexer, the USB port under it and the
// USB transport over it. kOk is success; for a received frame it means "a message for the slot thread",
// and anything else says why the frame went no further (handled here, or dropped). Each value has a
// short, lower-case text that stays the same from release to release, so that logs and tests can rely on
// it. The control service and the client layer above keep their numeric codes (halyx_status.h); a result
// that travels up is turned into one of them by halyx_link_code.
#include <cstdint>

namespace geolumen {

enum class [[nodiscard]] HalyxLinkResult : std::uint8_t{
    kOk,
    // A bad instance, handle, buffer or length.
    kBadArgument,
    // The instance is open already.
    kAlreadyOpen,
    // Only instance 0 binds the port.
    kNotBindable,
    // The port is bound to an instance already (a start without a stop before it).
    kPortBound,
    kNotOpen,
    // No port is attached: no device is configured.
    kNoPort,
    // The port tried and failed (the device's transfer failed or the device is gone).
    kTransferFailed,
    // The port had nothing waiting.
    kNothingReceived,
    // Received frames that go no further than the multiplexer.
    kShortFrame,
    kBadFrameHeader,
    kUnknownService,
    kBroadcast,
    kControlMessage,
    kModemSync,
    kNoMessageHeader,
    kOtherInstance,
    // No slot is open under that handle.
    kNoSlot,
};

// "ok", "bad argument", "not open", ...; "unknown result" for a value outside the list.
[[nodiscard]] const char* halyx_link_text(HalyxLinkResult result);
// The code of halyx_status.h the layers above use for it: 0, kHalyxErrArgument, kHalyxErrNotOpen or
// kHalyxErrSend.
[[nodiscard]] int halyx_link_code(HalyxLinkResult result);

}  // namespace geolumen
