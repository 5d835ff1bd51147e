#include "consoles/DvrnCommands.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "link/ReplyFormat.h"

namespace {

const char* const kTyreStates[] = {":未配对", ":失联", ":异常", ":正常"};

}  // namespace

std::optional<std::string> NextImeiText(const std::string& imei) {
    if (imei.empty() || !std::all_of(imei.begin(), imei.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(imei.data(), imei.data() + imei.size(), value);
    if (error != std::errc{} || end != imei.data() + imei.size() || value == INT64_MAX) return std::nullopt;
    std::string next = std::to_string(value + 1);
    if (next.size() < imei.size()) next.insert(0, imei.size() - next.size(), '0');
    return next;
}

std::string TyreStateLine(int count, const std::array<uint8_t, 6>& states) {
    count = std::min(count, kMaxTyres);
    if (count <= 0) return {};
    std::string line = "车胎状态--";
    for (int n = 1; n <= count; ++n) {
        const int state = (states[static_cast<size_t>((n - 1) / 4)] >> (2 * ((n - 1) % 4))) & 3;
        if (n > 1) line += "|";
        line += std::to_string(n) + kTyreStates[state];
    }
    return line;
}

std::optional<std::string> TaiYaHeadLine(const TReplyRecord& reply) {
    const ReplyBytes b(reply);
    auto d = [&](int n) { return Dec(b.At(n)); };
    switch (b.At(0)) {
        case 0x81:
            return "握手应答--MCU版本：" + LogText(b.Raw(1, 4)) + " 车胎总数：" + d(5) + " 已配对：" + d(6);
        case 0x82:
            return "状态查询应答--车胎总数：" + d(1) + " 已配对：" + d(2);
        case 0x83:
            return "配对确认--当前车胎编号:" + d(1);
        case 0x84:
            return std::string("配对消息--") + (b.At(1) == 1 ? "结果：成功! " : "结果：失败! ") +
                   "当前编号:" + d(2) + " 已配对总数：" + d(3);
        case 0x85:
            return "开始配对确认--车胎数：" + d(1);
        case 0x8F:
            return "进入工作模式应答--车胎总数：" + d(1) + " 已配对：" + d(2);
        case 0x94:
            return "当前车胎配对完毕消息--已配对：" + d(1) + " 当前编号：" + d(2) + " 传感器编码：" +
                   Dec(b.At(3) * 65536u + b.At(4) * 256u + b.At(5));
        default:
            return std::nullopt;
    }
}

bool TaiYaCarriesStates(const TReplyRecord& reply) {
    const uint8_t kind = ReplyBytes(reply).At(0);
    return kind == 0x82 || kind == 0x8F;
}
