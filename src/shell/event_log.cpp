#include "shell/event_log.h"

#include "core/bytes.h"

namespace vc::shell {

LogRecord BuildLogEntry(const LogContext& ctx, std::string_view text, std::int16_t code, std::int32_t subCode) {
    LogRecord e{};
    PutU16(e.data(), 0, ctx.workDate);
    PutU16(e.data(), 2, ctx.date);
    PutU16(e.data(), 4, ctx.time);
    PutI16(e.data(), 6, ctx.workstation);
    PutI16(e.data(), 8, ctx.operatorNumber);
    PutI16(e.data(), 10, ctx.company);
    PutPStr(e.data(), 14, 3, ctx.appCode);
    PutPStr(e.data(), 18, 9, ctx.version);
    PutI16(e.data(), 28, code);
    PutI32(e.data(), 30, subCode);
    PutPStr(e.data(), 34, kLogTextLength, text);
    PutPStr(e.data(), 92, 7, ctx.operatorName);
    return e;
}

LogSlot NextLogSlot(std::uint16_t last, std::uint16_t wrapped) {
    if (last >= kLogRingSize) return {1, 1};
    return {static_cast<std::uint16_t>(last + 1), static_cast<std::uint16_t>(wrapped ? 1 : 0)};
}

}  // namespace vc::shell
