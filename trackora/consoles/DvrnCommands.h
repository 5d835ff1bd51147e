// What the vehicle-tracker console's command pages work out: the next IMEI of "AutoAdd" and the lines
// its tyre-sensor answers (reply 0x8384) give.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/PublicData.h"

// The IMEI after `imei` with its width kept (leading zeros stay); nothing when the text is not a decimal
// number whose successor fits a signed 64-bit integer.
std::optional<std::string> NextImeiText(const std::string& imei);

// A state record holds two bits for each of at most this many tyres.
inline constexpr int kMaxTyres = 24;
// "车胎状态--1:正常|2:异常..." for tyres 1..count (at most kMaxTyres), empty when count is 0.
std::string TyreStateLine(int count, const std::array<uint8_t, 6>& states);
// The memo line of a tyre-sensor answer before any tyre state line; nothing for an unknown answer kind.
std::optional<std::string> TaiYaHeadLine(const TReplyRecord& reply);
// Whether the answer carries a tyre state record (bytes 3..8, Data[2] tyres).
bool TaiYaCarriesStates(const TReplyRecord& reply);
