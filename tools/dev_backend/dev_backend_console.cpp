/*
 * Interprets one line from the developer console and returns the text to show for it. The first
 * word, lowercased, picks the command, and the remaining words are its arguments. Each command
 * acts on the demo data in _d, the QR sessions or the realtime connections through the same
 * helpers the HTTP routes use, and calls changed() where it edits stored data. A command given too
 * few words falls through to the unknown-command answer.
 */
#include "dev_backend.h"

#include "dev_backend_support.h"

#include "demo_images.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace qvl::dev {

using test::FakeReply;
using test::RecordedRequest;

// ---------------------------------------------------------------- console

QString DevBackend::command(const QString &line)
{
    // Splits on single spaces, skipping empty pieces, so repeated spaces do not create empty
    // arguments.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0).toLower();
    // Returns the line from word index from onward, e.g. rest(2) of "chat 10002 hello there" gives
    // "hello there".
    auto rest = [&line](int from) { return line.section(QLatin1Char(' '), from, -1, QString::SectionSkipEmpty); };
    // A blank line gets an empty answer instead of the unknown-command text.
    if (verb.isEmpty())
        return {};
    if (verb == QLatin1String("help"))
        return QStringLiteral(
            "commands:\n"
            "  confirm | scan | reject | expire   change every QR session shown now\n"
            "  chat <userId> <text>               a message from a demo user to the signed-in user\n"
            "  presence <userId> on|off           a friend comes online or leaves\n"
            "  mention <groupId>                  a group member names the signed-in user\n"
            "  notice FOLLOW|FANS|COMMENT|LIKE|COLLECT|ORDER   a new notice of that kind\n"
            "  apply <userId>                     a new friend request\n"
            "  pay <orderId> | close <orderId>    settle an order\n"
            "  timeout next                       the next order's payment window ends 10 s after it shows\n"
            "  push <json>                        send any frame to the signed-in client\n"
            "  kick                               FORCE_LOGOUT (device_conflict)\n"
            "  save | quit");
    if (verb == QLatin1String("confirm") || verb == QLatin1String("scan") || verb == QLatin1String("reject") ||
        verb == QLatin1String("expire")) {
        const QString state = verb == QLatin1String("confirm") ? QStringLiteral("CONFIRMED")
                              : verb == QLatin1String("scan")  ? QStringLiteral("SCANNED")
                              : verb == QLatin1String("reject") ? QStringLiteral("REJECTED")
                                                                : QStringLiteral("EXPIRED");
        // The optional second word limits the change to one qrId. polledOnly is false here, so
        // unlike the dev HTTP routes, sessions never polled change too.
        return QStringLiteral("%1 QR session(s) now %2").arg(forceQr(state, words.value(1), false)).arg(state);
    }
    if (verb == QLatin1String("chat") && words.size() >= 3) {
        const std::int64_t from = words[1].toLongLong();
        // Both unknown ids and the signed-in user's own id are refused, since the message must
        // come from someone else.
        if (!hasUser(from) || from == idOf(_d["me"]))
            return QStringLiteral("no such demo user");
        // ensureOneToOne supplies the one-to-one conversation with that user, whose id the reply
        // is posted into.
        const std::string cid = ensureOneToOne(from)["conversationId"].get<std::string>();
        // replyLater is called with the reply delay set to zero, and the configured delay is put
        // back right after, so the setting stays as it was.
        const int delay = _options.replyAfterMs;
        _options.replyAfterMs = 0;
        replyLater(cid, from, rest(2).toStdString());
        _options.replyAfterMs = delay;
        return QStringLiteral("sent");
    }
    if (verb == QLatin1String("presence") && words.size() >= 3) {
        const std::int64_t id = words[1].toLongLong();
        if (!hasUser(id))
            return QStringLiteral("no such demo user");
        pushPresence(id, words[2].toLower() == QLatin1String("on"));
        return QStringLiteral("pushed");
    }
    if (verb == QLatin1String("mention") && words.size() >= 2) {
        // Group conversation ids are "g_" plus the group id, and both the conversation and the
        // group entry must exist.
        const std::string cid = "g_" + words[1].toStdString();
        if (!conversation(cid) || !_d["groups"].contains(words[1].toStdString()))
            return QStringLiteral("no such demo group");
        const Json &members = _d["groups"][words[1].toStdString()]["members"];
        // Starting from the signed-in id lets the check below detect a group with nobody else.
        // Otherwise the last other member in the list becomes the sender.
        std::int64_t from = idOf(_d["me"]);
        for (const Json &m : members)
            if (idOf(m) != idOf(_d["me"]))
                from = idOf(m);
        if (from == idOf(_d["me"]))
            return QStringLiteral("the group has no other member");
        const int delay = _options.replyAfterMs;
        _options.replyAfterMs = 0;
        replyLater(cid, from, "@你 看一下这个");
        _options.replyAfterMs = delay;
        return QStringLiteral("pushed");
    }
    if (verb == QLatin1String("notice") && words.size() >= 2) {
        const std::string code = words[1].toUpper().toStdString();
        // The kind is uppercased first, so "like" matches LIKE in kNoticeCodes.
        if (std::find(std::begin(kNoticeCodes), std::end(kNoticeCodes), code) == std::end(kNoticeCodes))
            return QStringLiteral("unknown notice kind");
        // The notice comes from user 10002. Its last argument is "2003" for COMMENT and COLLECT
        // and "10002" for the other kinds.
        addNotice(categoryOfCode(code), code, 10002, "新的通知", "这是一条 " + code + " 通知",
                  code == "COMMENT" || code == "COLLECT" ? "2003" : "10002");
        return QStringLiteral("pushed");
    }
    if (verb == QLatin1String("apply") && words.size() >= 2) {
        const std::int64_t from = words[1].toLongLong();
        if (!hasUser(from))
            return QStringLiteral("no such demo user");
        // The request is stored as pending, from the given user to the signed-in user. The push
        // afterwards lets a connected client show it without polling.
        _d["friendRequests"].push_back(Json::object({{"id", newId()}, {"senderId", from}, {"receiverId", idOf(_d["me"])},
                                                     {"status", "pending"}, {"message", "你好，加个好友吧"},
                                                     {"createTime", timeText(nowMs()).toStdString()}}));
        changed();
        pushToUser(Json::object({{"type", "FRIEND_APPLY_NOTIFY"}, {"senderId", from}}));
        return QStringLiteral("pushed");
    }
    if ((verb == QLatin1String("pay") || verb == QLatin1String("close")) && words.size() >= 2) {
        const std::int64_t id = words[1].toLongLong();
        // Only an order whose status is 3 is settled: pay sets 1 and close sets 2. Paying deducts
        // the order's points, floored at zero, e.g. a balance of 50 and an order of 80 leave 0.
        for (Json &o : _d["orders"])
            if (idOf(o["id"]) == id && idOf(o["status"]) == 3) {
                o["status"] = verb == QLatin1String("pay") ? 1 : 2;
                if (verb == QLatin1String("pay"))
                    _d["points"] = std::max<std::int64_t>(0, idOf(_d["points"]) - std::int64_t(o["points"].get<double>()));
                changed();
                std::printf("[dev-backend] 订单 %lld %s\n", static_cast<long long>(id), verb == QLatin1String("pay") ? "已支付" : "已关闭");
                std::fflush(stdout);
                return QStringLiteral("done");
            }
        // The same answer covers an unknown id and an order that is no longer in status 3.
        return QStringLiteral("no pending order %1").arg(id);
    }
    if (verb == QLatin1String("timeout") && words.value(1) == QLatin1String("next")) {
        // This only sets _backdateNextOrder; the returned text describes the effect it is meant to
        // have.
        _backdateNextOrder = true;
        return QStringLiteral("the next order times out 10 s after its dialog shows");
    }
    if (verb == QLatin1String("push") && words.size() >= 2) {
        const std::string text = rest(1).toStdString();
        // Parsing without exceptions yields a discarded value on bad input, and that value fails
        // the object check below.
        const Json frame = Json::parse(text, nullptr, false);
        if (!frame.is_object())
            return QStringLiteral("not a JSON object");
        pushToUser(frame);
        // The reported count is the size of _authenticated, not a count of the frames delivered.
        return QStringLiteral("pushed to %1 connection(s)").arg(_authenticated.size());
    }
    if (verb == QLatin1String("kick")) {
        pushToUser(Json::object({{"type", "FORCE_LOGOUT"}, {"reason", "device_conflict"}}));
        return QStringLiteral("pushed");
    }
    if (verb == QLatin1String("save"))
        return save() ? QStringLiteral("saved") : QStringLiteral("saving failed");
    // "exit" is accepted as an alias. The quitRequested signal is emitted before the reply is
    // returned.
    if (verb == QLatin1String("quit") || verb == QLatin1String("exit")) {
        emit quitRequested();
        return QStringLiteral("bye");
    }
    return QStringLiteral("unknown command (try help)");
}

} // namespace qvl::dev
