#pragma once
// A second way for the decoder to find the row of a TLV type in a message's element list, in place of the
// list's index. The driver never uses it: it lets the plain walk of the list that the index replaced
// (kept beside the codec benchmark) run through the very same decoder, so that the two can be measured
// and checked against each other.
#include <bitset>
#include <cstdint>

#include "halyx/tlv_codec.h"
#include "halyx/tlv_index.h"

namespace geolumen {

class HalyxTlvLookup {
  public:
    // The element list of the message about to be decoded (null for a message without TLVs).
    virtual void Begin(const std::uint8_t* elements) = 0;
    // The row of TLV `type` in that list; null when it has none.
    [[nodiscard]] virtual const idl::IndexedTlv* Find(std::uint8_t type) = 0;
    // The first mandatory TLV type in list order that is not in `seen`; -1 when none is missing.
    [[nodiscard]] virtual int FirstMissing(const std::bitset<256>& seen) = 0;

  protected:
    HalyxTlvLookup() = default;
    HalyxTlvLookup(const HalyxTlvLookup&) = default;
    HalyxTlvLookup& operator=(const HalyxTlvLookup&) = default;
    ~HalyxTlvLookup() = default;
};

// halyx_decode_tlvs, with `lookup` in place of the element list's index.
[[nodiscard]] HalyxIdlResult halyx_decode_tlvs_with(HalyxTlvLookup& lookup, const halyx_service_desc* desc,
                                                    std::uint32_t kind, std::uint16_t msg_id,
                                                    const std::uint8_t* payload, std::uint32_t payload_len,
                                                    void* out, std::uint32_t out_len);

}  // namespace geolumen
