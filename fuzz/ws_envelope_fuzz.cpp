// Realtime frames read two ways: the direct reading of the envelope (WsMessage::fromJson) gives exactly
// what reading the whole frame as a tree gives, field for field, or the same refusal.
// The tree reading is internal to ws_message.cpp, so the file is compiled here as part of this target.
#include "shared/services/ws_message.cpp"

#include <cstdint>
#include <cstdlib>

using namespace qvl;

namespace {

struct Reading {
    std::optional<WsMessage> message;
    std::string refusal;
};

template <class Read> Reading readWith(Read read)
{
    Reading r;
    try {
        r.message = read();
    } catch (const WsParseError &e) {
        r.refusal = e.what();
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the socket hands frames over: a QString, read as UTF-8.
    const QByteArray utf8 = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).toUtf8();
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    const Reading direct = readWith([&] { return WsMessage::fromJson(text); });
    const Reading tree = readWith([&] { return fromTree(text); });
    if (direct.refusal != tree.refusal || direct.message.has_value() != tree.message.has_value())
        std::abort();
    if (direct.message) {
        const WsMessage &a = *direct.message, &b = *tree.message;
        // operator== compares the data trees; their order of keys and their number types as well
        if (!(a == b) || a.type.isNull() != b.type.isNull() || (a.data && a.data->dump() != b.data->dump()))
            std::abort();
    }
    return 0;
}
