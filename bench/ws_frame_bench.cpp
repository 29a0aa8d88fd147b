// Throughput of the realtime frame path (parse into WsMessage, decide, log, publish to the client's three
// subscribers) over recorded frames, as a ratio against parsing the same frames with the JSON library alone.
// The client's own log path is on, as in the shipped client: its lines go to stderr, which this program
// points at a file.
// Each run takes the three passes in turn, round by round, and keeps each one's best round; min / median /
// max of the runs' ratios are printed (run it pinned to two cores: taskset -c N,M).
//   ws_frame_bench [size...] [--runs N] [--log FILE]   sizes 1k / 10k / 100k or a number (default 100k); N runs
//   (default 5); FILE is where stderr goes (default a temporary file, whose lines are counted; /dev/null is
//   taken as given, uncounted)
#include "shared/services/netty_web_socket_service.h"
#include "shared/utils/log.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace qvl;

namespace {

// The kinds' order in recordedFrames: ONLINE_COUNT logs a second line, HEARTBEAT_ACK is not published.
constexpr int kOnlineCountKind = 3, kHeartbeatAckKind = 4;
int kindOf(int i) { return (i * 7 + i / 13) % 8; }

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
        const int k = kindOf(i);
        std::snprintf(buf, sizeof buf, kinds[k], i, 20000 + i % 500, 20000 + i % 500, i % 1000, i % 1000);
        out.emplace_back(buf);
    }
    return out;
}

// Milliseconds one call of f takes.
template <class F> double timed(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

int parseSize(const char *arg)
{
    const QByteArray a = QByteArray(arg).toLower();
    bool ok = false;
    const int n = a.endsWith('k') ? a.chopped(1).toInt(&ok) * 1000 : a.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// The log file's lines, counted in one pass.
qint64 lineCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(1 << 20);
        lines += chunk.count('\n');
    }
    return lines;
}

struct Result {
    bool ok = false;
    double reference = 0, ours = 0, parseOnly = 0;
};

// One run: rounds of the three passes in turn (the JSON library, the client's path, the client's parse),
// the best round of each; taken in turn, a moment of a busy machine falls on all three alike.
Result measure(const std::vector<std::string> &utf8, const std::vector<QString> &texts, qint64 published,
               qint64 logLines, const QString &logPath)
{
    Result out;
    const int n = int(texts.size());
    // Small sizes are short and noisy: more rounds, the best counts.
    const int rounds = std::clamp(500000 / n, 5, 200);

    Log::flush();
    const qint64 linesBefore = logPath.isEmpty() ? 0 : lineCount(logPath);
    NettyWebSocketService ws(QStringLiteral("ws://127.0.0.1:1/ws"));
    qint64 delivered = 0, typeChars = 0;
    // As many subscribers as the client has: the conversation list, the open conversation and the notices.
    constexpr int kSubscribers = 3;
    QObject subscribers[kSubscribers];
    for (QObject &subscriber : subscribers)
        QObject::connect(&ws, &NettyWebSocketService::messages, &subscriber, [&](const WsMessage &m) {
            ++delivered;
            typeChars += m.type.size();
        });

    size_t keys = 0, parsed = 0;
    out.reference = out.ours = out.parseOnly = 1e100;
    for (int r = 0; r < rounds; ++r) {
        out.reference = std::min(out.reference, timed([&] {
            for (const auto &s : utf8)
                keys += Json::parse(s).size();
        }));
        out.ours = std::min(out.ours, timed([&] {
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
        }));
        // What the pass logged is written out before the next pass, as the client's turn does, and not
        // charged to the JSON library's pass.
        Log::flush();
        out.parseOnly = std::min(out.parseOnly, timed([&] {
            for (const QString &t : texts)
                parsed += WsMessage::fromJson(t).type.size();
        }));
    }
    Log::flush();

    out.ok = keys > 0 && parsed > 0 && typeChars > 0;
    if (delivered != published * rounds * kSubscribers) {
        std::printf("  FAILED: %lld of %lld frames reached the subscribers\n", qlonglong(delivered),
                    qlonglong(published * rounds * kSubscribers));
        out.ok = false;
    }
    if (!logPath.isEmpty()) {
        const qint64 written = lineCount(logPath) - linesBefore;
        if (written != logLines * rounds) {
            std::printf("  FAILED: %lld of %lld log lines reached the log file\n", qlonglong(written),
                        qlonglong(logLines * rounds));
            out.ok = false;
        }
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t k = v.size();
    return k % 2 ? v[k / 2] : (v[k / 2 - 1] + v[k / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::vector<int> sizes;
    QString logTarget;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--log" && i + 1 < argc) {
            logTarget = QString::fromLocal8Bit(argv[++i]);
        } else if (QByteArray(argv[i]) == "--runs" && i + 1 < argc && QByteArray(argv[i + 1]).toInt() > 0) {
            runs = QByteArray(argv[++i]).toInt();
        } else if (const int n = parseSize(argv[i])) {
            sizes.push_back(n);
        } else {
            std::fprintf(stderr, "usage: ws_frame_bench [1k|10k|100k|N ...] [--runs N] [--log FILE]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes.push_back(100000);

    // The client's log path writes to stderr: point it at the log file before the first line.
    QTemporaryFile temporary;
    if (logTarget.isEmpty()) {
        temporary.open();
        logTarget = temporary.fileName();
    }
    if (!std::freopen(QFile::encodeName(logTarget).constData(), "w", stderr)) {
        std::printf("cannot write the log to %s\n", qPrintable(logTarget));
        return 1;
    }
    const QString counted = logTarget == QLatin1String("/dev/null") ? QString() : logTarget;

    bool ok = true;
    std::printf("ws_frame_bench: the client's log on, written to %s\n", qPrintable(logTarget));
    for (const int n : sizes) {
        const std::vector<std::string> utf8 = recordedFrames(n);
        std::vector<QString> texts; // as the socket hands them over
        texts.reserve(utf8.size());
        qint64 published = 0, logLines = 0; // what one pass must deliver and log
        for (int i = 0; i < n; ++i) {
            texts.push_back(QString::fromStdString(utf8[size_t(i)]));
            published += kindOf(i) == kHeartbeatAckKind ? 0 : 1;
            logLines += kindOf(i) == kOnlineCountKind ? 2 : 1;
        }
        std::vector<double> ratios;
        for (int run = 0; run < runs; ++run) {
            const Result r = measure(utf8, texts, published, logLines, counted);
            ok = ok && r.ok;
            ratios.push_back(r.reference / r.ours);
            std::printf("ws_frame_bench: %d frames, run %d: JSON parse alone %.1f ms; WsMessage parse+log+publish %.1f ms "
                        "(WsMessage::fromJson alone %.1f ms); ratio %.2f\n",
                        n, run + 1, r.reference, r.ours, r.parseOnly, r.reference / r.ours);
            std::fflush(stdout);
        }
        const double mid = median(ratios);
        std::printf("ws_frame_bench %d frames: ratio (throughput of parse+log+publish / JSON parse alone) min %.2f median "
                    "%.2f max %.2f over %d runs (target >= 0.50)%s\n",
                    n, *std::min_element(ratios.begin(), ratios.end()), mid, *std::max_element(ratios.begin(), ratios.end()),
                    runs, mid >= 0.5 ? "" : "; MISSED");
    }
    return ok ? 0 : 1;
}
