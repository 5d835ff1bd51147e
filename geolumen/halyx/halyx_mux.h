#pragma once
// The multiplexer at the bottom of the message stack: every message on the USB control channel travels
// behind a 6-byte multiplex header that names the service and the client. Only instance 0 is ever opened;
// messages of the control service (service 0) are handled by halyx_ctl, messages of a user service are
// handed to the open client's slot thread (halyx_usb_transport).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "halyx/halyx_link_result.h"
#include "halyx/halyx_services.h"
#include "halyx/halyx_status.h"
#include "platform/cdc_wdm_stream_framer.h"

namespace geolumen {

inline constexpr std::size_t kHalyxMuxHeaderSize = 6;
inline constexpr int kHalyxMuxInstanceCount = 13;
inline constexpr int kHalyxServiceCount = 100;  // service numbers 0..99 are accepted on receipt
inline constexpr std::uint8_t kHalyxBroadcastClient = 0xFF;
// Largest message the stack receives. The location service's satellite report reaches 2248 payload bytes
// (7 + 6 header bytes on top), so the 2048 bytes of the interrupt transfers are not enough here.
inline constexpr std::size_t kHalyxMaxReceive = 4096;

// Byte 0 interface type (0x01), bytes 1-2 length of what follows byte 0, byte 3 control flags,
// byte 4 service number, byte 5 client id; little-endian.
struct halyx_mux_header {
    std::uint8_t interface_type = 0x01;
    std::uint16_t length = 0;
    std::uint8_t control_flags = 0;
    std::uint8_t service = 0;
    std::uint8_t client_id = 0;

    void Write(std::uint8_t* out) const;
    // Reads the first 6 bytes; nothing when fewer are given.
    [[nodiscard]] static std::optional<halyx_mux_header> Read(std::span<const std::uint8_t> bytes);
};

// The multiplex frame layout as a stream rule; finds frame boundaries in what a character device hands
// out as a stream. Plainly, a frame starts with interface type 0x01, runs for 1 + its length field, holds
// at least its header and at most what the stack receives, and names a service it accepts. With strong
// evidence it also comes from the module (a response or an indication), to a service this driver serves
// and a client of it, its inner header's length agrees with the multiplex length, and its TLVs fill the
// body exactly.
[[nodiscard]] StreamFrameCheck halyx_mux_frame_check(std::span<const std::uint8_t> bytes,
                                                     StreamFrameEvidence evidence);

using halyx_port_receive_handler = HalyxLinkResult (*)(int instance, std::uint8_t* buffer, std::size_t count);

// The USB channel the stack talks through. The driver's USB transport implements it and attaches it while
// its device is configured, so that the stack never reaches up into the driver. Sends come one at a time
// (the multiplexer's send lock), fetches from the reader thread; a send and a fetch may run at once.
class HalyxUsbPort {
  public:
    // Puts one whole frame out: kOk when it went, else kTransferFailed.
    virtual HalyxLinkResult Send(std::span<const std::uint8_t> frame) = 0;
    // Fetches one response into `buffer`: kOk with `transferred` its byte count (0 when nothing was
    // waiting), else kTransferFailed with `transferred` 0.
    virtual HalyxLinkResult Receive(std::span<std::uint8_t> buffer, std::size_t& transferred) = 0;

  protected:
    HalyxUsbPort() = default;
    HalyxUsbPort(const HalyxUsbPort&) = default;
    HalyxUsbPort& operator=(const HalyxUsbPort&) = default;
    ~HalyxUsbPort() = default;
};

// Makes `port` the stack's channel, in place of any other. The stack holds it until it is detached; the
// owner keeps it alive until then. Neither call may be made from inside the port's own operations.
void halyx_usb_port_attach(HalyxUsbPort& port);
// Detaches `port` when it is the attached one (another one stays). Once this returns no transfer runs on
// it any more, so that its owner may let it go; until another port is attached a send gives kNoPort and a
// fetch brings nothing.
void halyx_usb_port_detach(const HalyxUsbPort& port);
// Sends one frame through the attached port.
[[nodiscard]] HalyxLinkResult halyx_usb_port_send(std::span<const std::uint8_t> frame);
// Fetches one response through the attached port into `buffer`: kOk with `transferred` its byte count
// (0 when nothing was waiting), else why nothing could be fetched (kNoPort, kTransferFailed).
[[nodiscard]] HalyxLinkResult halyx_usb_port_receive(std::span<std::uint8_t> buffer,
                                                     std::size_t& transferred);

// halyx_mux_init + halyx_mux_open_instance(0).
[[nodiscard]] HalyxLinkResult halyx_mux_start();
// Opens an instance and sends the control sync message: kBadArgument (instance above 12), kAlreadyOpen,
// kNotBindable (only instance 0 binds the port) or kPortBound (started twice without a stop).
[[nodiscard]] HalyxLinkResult halyx_mux_open_instance(int index);
// Closes every instance and forgets client ids, owners and pending control transactions, failing their
// waiters, so that a later halyx_mux_start finds the stack as new. The port stays attached: it is the
// device's. After the stop every send gives kNotOpen and every received frame is dropped.
void halyx_mux_stop();
[[nodiscard]] bool halyx_mux_is_open(int index);

// Sends `length` message bytes at `message`; the 6 bytes in front of it belong to the caller and receive
// the multiplex header. kBadArgument (instance above 12, no message, longer than the length field holds),
// kNotOpen, or what the port said (kNoPort, kTransferFailed).
[[nodiscard]] HalyxLinkResult halyx_mux_send(int instance, std::uint8_t service, std::uint8_t client_id,
                                             std::uint8_t* message, std::size_t length);
// Routes one received frame: kOk when it is a user-service message for the slot thread; kControlMessage
// when it was handled here; else why it was dropped.
[[nodiscard]] HalyxLinkResult halyx_mux_receive(int instance, std::uint8_t* buffer, std::size_t count);
// The port's entry for a received frame: the receive handler's result for instance 0, kOtherInstance for
// another one, kNotOpen before the first start.
[[nodiscard]] HalyxLinkResult halyx_port_receive(std::uint8_t* buffer, std::size_t count, int index);

}  // namespace geolumen
