#include "link/ReplyTable.h"

#include <map>

#include "link/OutputLog.h"

namespace {
std::map<uint16_t, ReplyRow>& Rows() {
    static std::map<uint16_t, ReplyRow> rows;
    return rows;
}
}  // namespace

void RegisterReplyRows(std::span<const ReplyRow> rows) {
    for (const ReplyRow& row : rows) Rows()[row.type] = row;
}

const ReplyRow* FindReplyRow(uint16_t type) {
    auto it = Rows().find(type);
    return it == Rows().end() ? nullptr : &it->second;
}

void PublishReplyInOrder(ReplyLines& lines, ReplyKind kind, const TReplyRecord& reply, ReplyFields set) {
    for (const std::string& line : lines) LogLine(line);
    lines.clear();
    (void)PublishReply(kind, reply, set);  // a closed window shows nothing, and nothing else changes
}
