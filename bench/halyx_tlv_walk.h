#pragma once
// The decoder as it was before the element-list index: every TLV's row is found by walking the message's
// element list from its start, and the missing-TLV check walks it once more. Kept only for comparison:
// the codec benchmark measures the index against it, and the tests and the decoder's fuzzer check that
// both decode every payload alike.
#include <bitset>
#include <cstdint>

#include "halyx/idl_format.h"
#include "halyx/tlv_lookup.h"

namespace geolumen {

class WalkedTlvLookup final : public HalyxTlvLookup {
  public:
    void Begin(const std::uint8_t* elements) override { list_ = elements; }

    [[nodiscard]] const idl::IndexedTlv* Find(std::uint8_t type) override {
        // The walk stops (returns false) exactly when the entry is found.
        const bool found = !idl::ForEachTlv(list_, [&](const idl::TlvHeader& th, const idl::Element& te) {
            if (th.type != type) return true;
            found_ = {th, te};
            return false;
        });
        return found ? &found_ : nullptr;
    }

    [[nodiscard]] int FirstMissing(const std::bitset<256>& seen) override {
        int missing = -1;
        idl::ForEachTlv(list_, [&](const idl::TlvHeader& h, const idl::Element&) {
            if (h.optional || seen[h.type]) return true;
            missing = h.type;
            return false;
        });
        return missing;
    }

  private:
    const std::uint8_t* list_ = nullptr;
    idl::IndexedTlv found_;
};

// halyx_decode_tlvs with the walk in place of the index.
[[nodiscard]] inline HalyxIdlResult halyx_decode_tlvs_walk(const halyx_service_desc* desc, std::uint32_t kind,
                                                           std::uint16_t msg_id, const std::uint8_t* payload,
                                                           std::uint32_t payload_len, void* out,
                                                           std::uint32_t out_len) {
    WalkedTlvLookup walk;
    return halyx_decode_tlvs_with(walk, desc, kind, msg_id, payload, payload_len, out, out_len);
}

}  // namespace geolumen
