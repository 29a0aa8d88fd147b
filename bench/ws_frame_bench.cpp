// Throughput of the realtime frame path (parse into WsMessage, decide, publish to a subscriber) over
// 100k recorded frames, as a ratio against parsing the same frames with the JSON library alone.
#include "shared/services/netty_web_socket_service.h"
#include "shared/utils/log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace qvl;

namespace {

std::vector<std::string> recordedFrames(int n)
{
    const char *kinds[] = {
        R"({"type":"CHAT","messageId":"m%d","senderId":%d,"receiverId":10001,"conversationId":"10001_%d","content":"你好，今天下午三点开会，记得带上资料 %d","timestamp":1714552200%03d,"data":{"contentType":"TEXT","mentions":[],"quotedMessageId":null}})",
        R"({"type":"CHAT_SENT","messageId":"s%d","senderId":10001,"receiverId":%d,"content":"好的 %d %d","timestamp":%d})",
        R"({"type":"FRIEND_PRESENCE","data":{"userId":%d,"online":true,"lastSeen":%d,"x":%d,"y":%d}})",
        R"({"type":"ONLINE_COUNT","count":%d,"a":%d,"b":%d,"c":%d})",
        R"({"type":"HEARTBEAT_ACK","n":%d,"a":%d,"b":%d,"c":%d})",
        R"({"type":"MESSAGE_COUNT","data":{"unreadCount":%d,"a":%d,"b":%d,"c":%d}})",
        R"({"type":"NOTICE_UNREAD","data":{"noticeCode":"LIKE","count":%d,"a":%d,"b":%d,"c":%d}})",
        R"({"type":"READ_RECEIPT","conversationId":"10001_%d","data":{"readerId":%d,"upTo":%d,"c":%d}})",
    };
    std::vector<std::string> out;
    out.reserve(size_t(n));
    char buf[1024];
    for (int i = 0; i < n; ++i) {
        const int k = (i * 7 + i / 13) % 8;
        std::snprintf(buf, sizeof buf, kinds[k], i, 20000 + i % 500, 20000 + i % 500, i % 1000, i % 1000);
        out.emplace_back(buf);
    }
    return out;
}

template <class F> double bestOf(int rounds, F f)
{
    double best = 1e100;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Log::setSink([](const QString &) {}); // the log lines are built, not printed

    const int n = 100000;
    const std::vector<std::string> utf8 = recordedFrames(n);
    std::vector<QString> texts; // as the socket hands them over
    texts.reserve(utf8.size());
    for (const auto &s : utf8)
        texts.push_back(QString::fromStdString(s));

    size_t keys = 0;
    const double reference = bestOf(5, [&] {
        for (const auto &s : utf8)
            keys += Json::parse(s).size();
    });

    NettyWebSocketService ws(QStringLiteral("ws://127.0.0.1:1/ws"));
    qint64 delivered = 0;
    QObject::connect(&ws, &NettyWebSocketService::messages, &ws, [&](const WsMessage &m) { delivered += m.type.size(); });
    const double ours = bestOf(5, [&] {
        // A socket read hands over a burst of frames; what they published is delivered in the next turn.
        int inBurst = 0;
        for (const QString &t : texts) {
            ws.handleFrame(t);
            if (++inBurst == 32) {
                QCoreApplication::processEvents();
                inBurst = 0;
            }
        }
        QCoreApplication::processEvents();
    });

    size_t parsed = 0;
    const double parseOnly = bestOf(5, [&] {
        for (const QString &t : texts)
            parsed += WsMessage::fromJson(t).type.size();
    });
    const double ratio = reference / ours;
    std::printf("(WsMessage::fromJson alone %.1f ms)\n", parseOnly);
    std::printf("ws_frame_bench: %d frames; JSON parse alone %.1f ms; WsMessage parse+publish %.1f ms\n", n, reference,
                ours);
    std::printf("ratio (throughput of parse+publish / JSON parse alone): %.2f (target >= 0.50)%s\n", ratio,
                ratio >= 0.5 ? "" : "  BELOW TARGET");
    return (keys == 0 || delivered == 0) ? 1 : 0;
}
