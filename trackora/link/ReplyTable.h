// The reply table: how a reply type is decoded and which kind of reply it is shown as.
//
// Each family of replies (0x81xx, 0x83xx, parameter replies, ...) keeps its rows in its own file and
// registers them through RegisterAllReplyFamilies (ReplyFamilies.h), one call per family, so adding a family
// never grows a switch. The dispatcher (the output window's NCarDataDeal) runs the common steps, then the
// row.
//
// A decoder's contract: it reads ReplyRecord.Data only below min(Len, 1024); a payload shorter than
// what a row needs prints what can be printed and never reads past the end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/PublicData.h"
#include "link/ReplySubscribers.h"

// Lines a decoder adds to the output log, in order, as UTF-8.
using ReplyLines = std::vector<std::string>;

// A decoder prints its lines and answers what it wrote into the shared records (kNoFields when it only
// prints).
using ReplyDecoder = ReplyFields (*)(const TReplyRecord& reply, ReplyLines& out);

struct ReplyRow {
    uint16_t type;
    ReplyDecoder decode;  // nullptr: known type with nothing beyond the common steps
    // The kind the dispatcher publishes after the row's lines; a row that must publish between its
    // lines, or more than one kind, does so from its decoder (PublishReplyInOrder) and leaves this None.
    ReplyKind shows = ReplyKind::None;
};

// Adds rows; a later row for a type already present replaces the earlier one.
void RegisterReplyRows(std::span<const ReplyRow> rows);
// The row of a type, or nullptr when no family knows it.
const ReplyRow* FindReplyRow(uint16_t type);

// For a decoder whose subscriber must see the reply between two groups of lines (0x8202, 0x835F) or that
// publishes two kinds (0x8392): the lines gathered so far go to the output log first, then the reply is
// published with what the decoder has set so far. The dispatcher logs the rest after the row.
void PublishReplyInOrder(ReplyLines& lines, ReplyKind kind, const TReplyRecord& reply, ReplyFields set);
