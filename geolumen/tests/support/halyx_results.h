#pragma once
// The message stack's results as a failing expectation prints them: by their texts.
#include <ostream>

#include "halyx/halyx_link_result.h"
#include "halyx/tlv_codec.h"

namespace geolumen {

inline void PrintTo(HalyxLinkResult result, std::ostream* os) {
    *os << '"' << halyx_link_text(result) << '"';
}

inline void PrintTo(HalyxIdlResult result, std::ostream* os) {
    *os << '"' << halyx_idl_error_text(result) << "\" (" << halyx_idl_code(result) << ')';
}

}  // namespace geolumen
