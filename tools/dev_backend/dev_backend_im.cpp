/*
 * Registers the IM routes over _d["conversations"] and over _d["messages"], which is keyed by
 * conversation id and keeps messages oldest first. It also registers the two upload routes for
 * chat media. The conversation list and the message history are converted, ordered and then cut
 * into pages by imPage. The read, recall, hide, mute and pin routes edit the stored records and
 * call changed(). Uploaded bytes go into _files, with _fileOrder keeping their insertion order,
 * and the /__dev/files route serves them back.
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

// ---------------------------------------------------------------- IM

void DevBackend::addImRoutes()
{
    // Conversations hidden by the delete route are left out of the list.
    on("GET", QStringLiteral("/im/conversations"), true, [this](Call &c) {
        Json list = Json::array();
        for (Json &conv : _d["conversations"])
            if (!conv.value("hidden", false))
                list.push_back(conversationRecord(conv));
        // Pinned conversations come first, then the more recently updated. The stable sort keeps
        // the stored order for ties.
        std::stable_sort(list.begin(), list.end(), [](const Json &a, const Json &b) {
            if (a["isPinned"] != b["isPinned"])
                return a["isPinned"].get<bool>();
            return idOf(a["updatedAt"]) > idOf(b["updatedAt"]);
        });
        return imPage(list, c.qInt(QStringLiteral("page")), c.qInt(QStringLiteral("size"), 50));
    });
    on("GET", QStringLiteral("/im/messages/*"), true, [this](Call &c) {
        const std::string cid = c.params.value(0).toStdString();
        // The stored list is copied in reverse, so paging starts from the newest message.
        Json newestFirst = Json::array();
        if (_d["messages"].contains(cid)) {
            Json &all = _d["messages"][cid];
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                newestFirst.push_back(*it);
        }
        return imPage(newestFirst, c.qInt(QStringLiteral("page")), c.qInt(QStringLiteral("size"), 20));
    });
    on("PUT", QStringLiteral("/im/messages/*/read"), true, [this](Call &c) {
        Json *conv = conversation(c.params.value(0).toStdString());
        if (!conv)
            return failure(404, QStringLiteral("会话不存在"));
        (*conv)["unreadCount"] = 0;
        (*conv)["mentionCount"] = 0;
        // Only other people's messages below status 3 are raised to 3; the caller's own messages
        // are left alone.
        for (Json &m : _d["messages"][(*conv)["conversationId"].get<std::string>()])
            if (idOf(m["senderId"]) != c.userId && idOf(m["status"]) < 3)
                m["status"] = 3;
        changed();
        return imOk(true);
    });
    on("POST", QStringLiteral("/im/messages/*/recall"), true, [this](Call &c) {
        const std::string mid = c.params.value(0).toStdString();
        // Searches every conversation for the message id, and the first match decides the answer.
        for (auto &[cid, list] : _d["messages"].items()) {
            for (Json &m : list) {
                if (m["messageId"] != mid)
                    continue;
                if (idOf(m["senderId"]) != c.userId)
                    return failure(403, QStringLiteral("只能撤回自己的消息"));
                // Recall is allowed for two minutes after createdAt, in milliseconds, so a message
                // 121000 ms old is refused.
                if (nowMs() - idOf(m["createdAt"]) > 2 * 60 * 1000)
                    return failure(400, QStringLiteral("超过可撤回时间"));
                // The message is kept in place but turned into a system message with status 4.
                m["status"] = 4;
                m["type"] = "SYSTEM";
                m["contentType"] = "SYSTEM";
                m["content"] = "[消息已撤回]";
                changed();
                Json frame = Json::object({{"type", "RECALL_SENT"}, {"messageId", mid}, {"conversationId", cid}});
                // A zero-delay timer runs the push after this handler has returned its reply.
                QTimer::singleShot(0, this, [this, frame] { pushToUser(frame); });
                return imOk(true);
            }
        }
        return failure(404, QStringLiteral("消息不存在"));
    });
    on("DELETE", QStringLiteral("/im/conversations/*"), true, [this](Call &c) {
        Json *conv = conversation(c.params.value(0).toStdString());
        if (!conv)
            return failure(404, QStringLiteral("会话不存在"));
        (*conv)["hidden"] = true;
        changed();
        return imOk(true);
    });
    on("PUT", QStringLiteral("/im/conversations/*/mute"), true, [this](Call &c) {
        Json *conv = conversation(c.params.value(0).toStdString());
        // muted must be present and a real boolean; strings or numbers are refused.
        if (!conv || !c.body.is_object() || !c.body.contains("muted") || !c.body["muted"].is_boolean())
            return failure(400, QStringLiteral("参数错误"));
        (*conv)["isMuted"] = c.body["muted"];
        changed();
        return imOk(true);
    });
    on("PUT", QStringLiteral("/im/conversations/*/pin"), true, [this](Call &c) {
        Json *conv = conversation(c.params.value(0).toStdString());
        if (!conv || !c.body.is_object() || !c.body.contains("pinned") || !c.body["pinned"].is_boolean())
            return failure(400, QStringLiteral("参数错误"));
        (*conv)["isPinned"] = c.body["pinned"];
        changed();
        return imOk(true);
    });
    on("GET", QStringLiteral("/im/gifts"), true, [this](Call &) { return imOk(_d["gifts"]); });

    // Chat media.
    on("POST", QStringLiteral("/common/uploadFile"), true, [this](Call &c) {
        const QByteArray type = c.r.header("Content-Type");
        // The boundary is read from the Content-Type header, and a quoted boundary has its quotes
        // stripped.
        const int b = type.indexOf("boundary=");
        if (b < 0)
            return failure(400, QStringLiteral("缺少文件"));
        QByteArray boundary = type.mid(b + 9);
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
        const QByteArray marker = "--" + boundary;
        const QByteArray &body = c.r.body;
        // Walks the parts between boundary markers. The closing marker has no marker after it, so
        // the loop stops there.
        for (qsizetype at = body.indexOf(marker); at >= 0;) {
            const qsizetype next = body.indexOf(marker, at + marker.size());
            if (next < 0)
                break;
            const QByteArray part = body.mid(at + marker.size(), next - at - marker.size());
            // A part's headers end at the first blank line, and the content begins four bytes
            // after it.
            const qsizetype split = part.indexOf("\r\n\r\n");
            const QByteArray head = part.left(split);
            // Only the part named "file" is taken. Without a filename it is stored as upload.bin.
            if (split >= 0 && head.contains("name=\"file\"")) {
                QString name = QStringLiteral("upload.bin");
                if (const qsizetype f = head.indexOf("filename=\""); f >= 0)
                    name = QString::fromUtf8(head.mid(f + 10, head.indexOf('"', f + 10) - f - 10));
                QByteArray content = part.mid(split + 4);
                // The CRLF that precedes the next marker belongs to the framing, not to the file.
                if (content.endsWith("\r\n"))
                    content.chop(2);
                // Prefixing a fresh id keeps uploads with the same name from overwriting each
                // other.
                const QString key = QString::number(newId()) + QLatin1Char('-') + safeName(name);
                _files.insert(key, content);
                _fileOrder << key;
                // At most 200 uploads are kept, and the oldest are dropped first.
                while (_fileOrder.size() > 200)
                    _files.remove(_fileOrder.takeFirst());
                return appOk(Json::object({{"fileUrl", std::string(kBaseMarker) + "/__dev/files/" + key.toStdString()}}), "上传成功");
            }
            at = next;
        }
        return failure(400, QStringLiteral("缺少文件"));
    });
    // Nothing is stored here. The client gets an upload URL on the storage server and the
    // /__dev/files URL for the same key, plus the type guessed from the name.
    on("POST", QStringLiteral("/app/oss/presign"), true, [this](Call &c) {
        const QString name = safeName(QString::fromStdString(jText(c.body, "fileName")));
        const QString key = QString::number(newId()) + QLatin1Char('-') + name;
        return appOk(Json::object({{"uploadUrl", (_fake.storageUrl() + QStringLiteral("/oss/") + key).toStdString()},
                                   {"fileUrl", std::string(kBaseMarker) + "/__dev/files/" + key.toStdString()},
                                   {"contentType", mimeOf(name).toStdString()}}));
    });
}

} // namespace qvl::dev
