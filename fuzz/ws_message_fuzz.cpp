// Realtime frames from the network: parsing never crashes, a parsed frame always gets one decision, and
// writing it back gives a frame that parses to the same message (or, for a frame at the nesting limit, one
// too deep to read).
#include "shared/services/ws_message.h"
#include "shared/utils/json_reader.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace qvl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Frames arrive as text: the socket hands over a QString.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    WsMessage m;
    try {
        m = WsMessage::fromJson(text);
    } catch (const WsParseError &) {
        return 0;
    }
    const WsFrameAction a = WsFrameAction::of(m, 3);
    switch (a.kind) {
    case WsFrameAction::onlineCountKind:
    case WsFrameAction::publishKind:
        if (!a.alsoPublish)
            std::abort();
        break;
    case WsFrameAction::forceLogoutKind:
        if (a.reasonCode && (a.reasonCode->isEmpty() || a.reasonCode->trimmed() != *a.reasonCode))
            std::abort();
        [[fallthrough]];
    default:
        if (a.alsoPublish)
            std::abort();
    }
    (void)m.toString();
    const QString written = m.toJson();
    WsMessage again;
    try {
        again = WsMessage::fromJson(written);
    } catch (const WsParseError &) {
        // Data that is not an object is kept with the frame's other keys, one level deeper than it came: a
        // frame at the nesting limit writes back beyond it, and only that may be refused.
        if (!JsonValue::tooDeep(written.toStdString()))
            std::abort();
        return 0;
    }
    if (!(again == m) || again.toJson() != written)
        std::abort();
    return 0;
}
