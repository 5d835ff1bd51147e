#include "halyx/halyx_mux.h"

#include <algorithm>

#include "halyx/halyx_ctl.h"
#include "halyx/halyx_mux_state.h"
#include "platform/immortal.h"
#include "platform/trace.h"

namespace geolumen {

// Never destroyed: the reader and slot threads that the static teardown stops still pass through it.
HalyxMuxState& HalyxMux() { return Immortal<HalyxMuxState>(); }

void halyx_usb_port_attach(HalyxUsbPort& port) {
    HalyxMuxState& s = HalyxMux();
    std::unique_lock lock(s.usb_port_lock);
    s.usb_port = &port;
}

void halyx_usb_port_detach(const HalyxUsbPort& port) {
    HalyxMuxState& s = HalyxMux();
    std::unique_lock lock(s.usb_port_lock);
    if (s.usb_port == &port) s.usb_port = nullptr;
}

HalyxLinkResult halyx_usb_port_send(std::span<const std::uint8_t> frame) {
    HalyxMuxState& s = HalyxMux();
    std::shared_lock lock(s.usb_port_lock);
    if (s.usb_port == nullptr) {
        GEOLUMEN_TRACE(TRACE_LEVEL_ERROR, TRACE_HALYX, "frame not sent: no port");
        return HalyxLinkResult::kNoPort;
    }
    return s.usb_port->Send(frame) == HalyxLinkResult::kOk ? HalyxLinkResult::kOk
                                                           : HalyxLinkResult::kTransferFailed;
}

HalyxLinkResult halyx_usb_port_receive(std::span<std::uint8_t> buffer, std::size_t& transferred) {
    transferred = 0;
    HalyxMuxState& s = HalyxMux();
    std::shared_lock lock(s.usb_port_lock);
    if (s.usb_port == nullptr) return HalyxLinkResult::kNoPort;
    std::size_t n = 0;
    if (s.usb_port->Receive(buffer, n) != HalyxLinkResult::kOk) return HalyxLinkResult::kTransferFailed;
    // A port that claims more than the buffer holds is not believed beyond it.
    transferred = std::min(n, buffer.size());
    return HalyxLinkResult::kOk;
}

void halyx_mux_header::Write(std::uint8_t* out) const {
    out[0] = interface_type;
    out[1] = static_cast<std::uint8_t>(length & 0xFF);
    out[2] = static_cast<std::uint8_t>(length >> 8);
    out[3] = control_flags;
    out[4] = service;
    out[5] = client_id;
}

std::optional<halyx_mux_header> halyx_mux_header::Read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHalyxMuxHeaderSize) return std::nullopt;
    halyx_mux_header h;
    h.interface_type = bytes[0];
    h.length = static_cast<std::uint16_t>(bytes[1] | (bytes[2] << 8));
    h.control_flags = bytes[3];
    h.service = bytes[4];
    h.client_id = bytes[5];
    return h;
}

namespace {

bool ValidInstance(int index) { return index >= 0 && index < kHalyxMuxInstanceCount; }

// Binds the instance's receive buffer to the port: only instance 0, once, with a handler registered.
HalyxLinkResult BindPort(int index) {
    HalyxMuxState& s = HalyxMux();
    std::lock_guard lock(s.port_lock);
    if (index != 0) return HalyxLinkResult::kNotBindable;
    if (s.handler == nullptr) return HalyxLinkResult::kNotOpen;
    if (s.bound) return HalyxLinkResult::kPortBound;
    s.bound_buffer.assign(kHalyxMaxReceive, 0);
    s.bound = true;
    return HalyxLinkResult::kOk;
}

void halyx_mux_init() {
    HalyxMuxState& s = HalyxMux();
    for (HalyxMuxInstance& inst : s.instances) inst.open = false;
    halyx_ctl_reset();
    std::lock_guard lock(s.port_lock);
    s.handler = &halyx_mux_receive;
}

}  // namespace

HalyxLinkResult halyx_mux_start() {
    halyx_mux_init();
    const HalyxLinkResult r = halyx_mux_open_instance(0);
    if (r != HalyxLinkResult::kOk)
        GEOLUMEN_TRACE(TRACE_LEVEL_ERROR, TRACE_HALYX, "multiplexer instance 0 not opened (%s)",
                       halyx_link_text(r));
    return r;
}

HalyxLinkResult halyx_mux_open_instance(int index) {
    if (!ValidInstance(index)) return HalyxLinkResult::kBadArgument;
    HalyxMuxInstance& inst = HalyxMux().instances[static_cast<std::size_t>(index)];
    HalyxLinkResult result = HalyxLinkResult::kOk;
    {
        std::lock_guard lock(inst.receive_lock);
        if (inst.open) return HalyxLinkResult::kAlreadyOpen;
        inst.open = true;
        result = BindPort(index);
        if (result != HalyxLinkResult::kOk) inst.open = false;
    }
    if (inst.open) {
        const int r = halyx_ctl_send_sync_ind(index);
        if (r < 0) GEOLUMEN_TRACE(TRACE_LEVEL_WARNING, TRACE_HALYX, "sync message not sent (%d)", r);
    }
    return result;
}

void halyx_mux_stop() {
    HalyxMuxState& s = HalyxMux();
    for (HalyxMuxInstance& inst : s.instances) {
        std::scoped_lock lock(inst.receive_lock, inst.send_lock);
        inst.open = false;
    }
    // Waiters of control exchanges end now instead of at their time-out.
    halyx_ctl_cancel_pending(kHalyxErrSend);
    halyx_ctl_reset();
    std::lock_guard lock(s.port_lock);
    s.bound = false;
    ReleaseAll(s.bound_buffer);
    s.current_buffer = nullptr;
}

bool halyx_mux_is_open(int index) { return ValidInstance(index) && HalyxMux().instances[index].open; }

HalyxLinkResult halyx_mux_send(int instance, std::uint8_t service, std::uint8_t client_id,
                               std::uint8_t* message, std::size_t length) {
    if (!ValidInstance(instance) || message == nullptr) return HalyxLinkResult::kBadArgument;
    // The length field counts the 5 header bytes after the interface byte and must fit 16 bits.
    if (length > 0xFFFF - 5) return HalyxLinkResult::kBadArgument;
    std::uint8_t* frame = message - kHalyxMuxHeaderSize;
    halyx_mux_header h;
    h.length = static_cast<std::uint16_t>(length + 5);
    h.service = service;
    h.client_id = client_id;
    h.Write(frame);

    HalyxMuxInstance& inst = HalyxMux().instances[static_cast<std::size_t>(instance)];
    std::lock_guard lock(inst.send_lock);
    if (!inst.open) return HalyxLinkResult::kNotOpen;
    return halyx_usb_port_send({frame, length + kHalyxMuxHeaderSize});
}

HalyxLinkResult halyx_mux_receive(int instance, std::uint8_t* buffer, std::size_t count) {
    if (!ValidInstance(instance) || buffer == nullptr) return HalyxLinkResult::kBadArgument;
    HalyxMuxInstance& inst = HalyxMux().instances[static_cast<std::size_t>(instance)];
    if (!inst.open) return HalyxLinkResult::kNotOpen;
    const auto header = halyx_mux_header::Read({buffer, count});
    if (!header) {
        GEOLUMEN_TRACE(TRACE_LEVEL_WARNING, TRACE_HALYX,
                       "frame of %zu bytes dropped: shorter than its header", count);
        return HalyxLinkResult::kShortFrame;
    }
    if (header->interface_type != 0x01 || header->length != count - 1) {
        GEOLUMEN_TRACE(TRACE_LEVEL_WARNING, TRACE_HALYX, "frame dropped: type %u, length %u for %zu bytes",
                       header->interface_type, header->length, count);
        return HalyxLinkResult::kBadFrameHeader;
    }
    if (header->service >= kHalyxServiceCount) return HalyxLinkResult::kUnknownService;

    std::lock_guard lock(inst.receive_lock);
    if (header->client_id == kHalyxBroadcastClient) return HalyxLinkResult::kBroadcast;
    if (header->service != kHalyxControlService) return HalyxLinkResult::kOk;
    halyx_ctl_receive(
        instance, std::span<const std::uint8_t>(buffer + kHalyxMuxHeaderSize, count - kHalyxMuxHeaderSize));
    return HalyxLinkResult::kControlMessage;
}

HalyxLinkResult halyx_port_receive(std::uint8_t* buffer, std::size_t count, int index) {
    if (index != 0) return HalyxLinkResult::kOtherInstance;
    HalyxMuxState& s = HalyxMux();
    halyx_port_receive_handler handler = nullptr;
    {
        std::lock_guard lock(s.port_lock);
        s.current_buffer = buffer;
        handler = s.handler;
    }
    if (handler == nullptr) return HalyxLinkResult::kNotOpen;
    return handler(index, buffer, count);
}

}  // namespace geolumen
