/*
 * Implements the core of the development backend: it loads or creates the demo JSON world in _d,
 * routes HTTP requests to handlers, wraps answers in the client's envelopes and shapes records
 * from that world. Exact paths are registered directly on the backend fake. Paths containing "*"
 * go into _patterns and are tried by fallback for any request that no exact route took. Both kinds
 * pass through dispatch, which parses the body, resolves the bearer token against _d["tokens"],
 * enforces sign-in and turns handler exceptions into 500 answers. start must run before any
 * request, because it fills _d and registers the routes. Every change calls changed, which
 * schedules a delayed save.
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


// Trims the value before parsing it, so " 3 " gives 3; a missing key or text that is not a number,
// such as "abc", gives the fallback.
std::int64_t DevBackend::Call::qInt(const QString &key, std::int64_t fallback) const
{
    bool ok = false;
    const qint64 n = q(key).trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

DevBackend::DevBackend(DevBackendOptions options, QObject *parent) : QObject(parent), _options(std::move(options))
{
    _fake.recording = false;
    // Realtime frames go to onFrame, and a closed connection loses its signed-in user, so a reused
    // connection number starts unauthenticated.
    _fake.frameHandler = [this](int connection, const Json &frame) { return onFrame(connection, frame); };
    connect(&_fake, &test::BackendFake::connectionClosed, this, [this](int n) { _authenticated.remove(n); });
    _fake.fallback([this](const RecordedRequest &r) { return fallback(r); });
    // A single-shot one-second timer that save hangs off, so a burst of changes ends in one write
    // instead of one write per change.
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(1000);
    connect(&_saveTimer, &QTimer::timeout, this, [this] { save(); });
    connect(&_pushTimer, &QTimer::timeout, this, &DevBackend::periodicPush);
    // Without a configured code, a random six-digit code from 100000 to 999999 is chosen once per
    // run.
    if (_options.smsCode.isEmpty()) {
        std::random_device seed;
        _options.smsCode = QString::number(std::uniform_int_distribution<int>(100000, 999999)(seed));
    }
}

DevBackend::~DevBackend()
{
    // The fake outlives nothing of ours: its sockets close as it goes.
    QObject::disconnect(&_fake, nullptr, this, nullptr);
    // The fake is a member that is destroyed after this body, so its handler must no longer call
    // back into this object.
    _fake.frameHandler = nullptr;
}

bool DevBackend::start()
{
    // Cleared first, so _d stays null (and a fresh world is created below) when no data file is
    // set or the file does not exist yet.
    _d = Json();
    if (!_options.dataFile.isEmpty() && QFileInfo::exists(_options.dataFile)) {
        QFile f(_options.dataFile);
        if (!f.open(QIODevice::ReadOnly)) {
            _error = QStringLiteral("cannot read %1").arg(_options.dataFile);
            return false;
        }
        const QByteArray bytes = f.readAll();
        // Parsing without exceptions gives a discarded value on invalid JSON; that value is not an
        // object, so the check below rejects it.
        _d = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!_d.is_object() || !_d.contains("users") || !_d.contains("me")) {
            _error = QStringLiteral("%1 is not a demo data file (move it away to start afresh)").arg(_options.dataFile);
            return false;
        }
        // Files of earlier builds carry a notice's sender in userId and the user in targetUserId: turned round,
        // userId being the addressee.
        const std::int64_t me = idOf(_d["me"]);
        // The swap happens only when targetUserId is the user and userId is not, so notices that
        // were already turned round stay as they are, and loading a file again changes nothing
        // more.
        if (_d.contains("notices") && _d["notices"].is_array())
            for (Json &n : _d["notices"])
                if (n.is_object() && idOf(n.value("targetUserId", Json())) == me && idOf(n.value("userId", Json())) != me)
                    std::swap(n["userId"], n["targetUserId"]);
    }
    if (!_d.is_object())
        _d = createDemoData(nowMs());
    // Routes are registered after _d is filled, since handlers read the world directly.
    addRoutes();
    const quint16 p = _options.port;
    // A non-zero port p uses p, p + 1 and p + 2; port 0 passes 0 for all three, so the system
    // picks each one.
    if (!_fake.start(p, p ? quint16(p + 1) : 0, p ? quint16(p + 2) : 0)) {
        _error = QStringLiteral("cannot listen on 127.0.0.1 ports %1-%2 (in use?)").arg(p).arg(p + 2);
        return false;
    }
    // A zero or negative interval leaves the push timer stopped.
    if (_options.pushIntervalMs > 0)
        _pushTimer.start(_options.pushIntervalMs);
    return true;
}

bool DevBackend::save()
{
    // With no data file set, saving does nothing and counts as success.
    if (_options.dataFile.isEmpty())
        return true;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile f(_options.dataFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QByteArray::fromStdString(_d.dump(1)));
    // It holds the sessions the backend handed out.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.commit();
}

void DevBackend::changed()
{
    // A timer that is already running is not restarted, so the save comes one second after the
    // first change of a burst, not after the last.
    if (!_options.dataFile.isEmpty() && !_saveTimer.isActive())
        _saveTimer.start();
}

std::int64_t DevBackend::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

std::int64_t DevBackend::newId()
{
    // The counter lives inside the world itself, so ids stay unique across saves and reloads; a
    // world without it starts at 100001.
    const std::int64_t n = _d.value("nextId", std::int64_t(100000)) + 1;
    _d["nextId"] = n;
    return n;
}

// ---------------------------------------------------------------- answers

QByteArray DevBackend::expand(QByteArray text) const
{
    // Puts the backend's current base address in place of every marker, in any answer body that
    // passes through reply.
    return text.replace(kBaseMarker, _fake.baseUrl().toUtf8());
}

FakeReply DevBackend::reply(const Json &body, int status) const
{
    return FakeReply::json(expand(QByteArray::fromStdString(body.dump())), status);
}

FakeReply DevBackend::appOk(const Json &data, const char *msg) const
{
    Json body = Json::object({{"code", 200}, {"msg", msg}});
    // A null data value leaves the "data" key out of the body entirely.
    if (!data.is_null())
        body["data"] = data;
    return reply(body);
}

FakeReply DevBackend::appRows(const Json &rows, std::int64_t total) const
{
    // total is passed separately from rows, so a caller can send one page of rows with the count
    // of all rows.
    return reply(Json::object({{"code", 200}, {"msg", "查询成功"}, {"total", total}, {"rows", rows}}));
}

FakeReply DevBackend::imOk(const Json &data) const
{
    Json body = Json::object({{"code", 200}, {"msg", "success"}});
    body["data"] = data;
    return reply(body);
}

FakeReply DevBackend::imPage(const Json &all, std::int64_t page, std::int64_t size) const
{
    // Pages are zero-based; a negative page becomes 0 and the size is kept between 1 and 200. With
    // 45 items and size 20, page 1 returns indices 20 to 39 with hasMore true (40 < 45), page 2
    // returns 40 to 44 with hasMore false, and page 3 returns an empty list.
    page = std::max<std::int64_t>(page, 0);
    size = std::clamp<std::int64_t>(size, 1, 200);
    Json list = Json::array();
    const std::int64_t total = std::int64_t(all.size());
    for (std::int64_t i = page * size; i < std::min(total, (page + 1) * size); ++i)
        list.push_back(all[std::size_t(i)]);
    return imOk(Json::object({{"list", list}, {"total", total}, {"page", page}, {"size", size},
                              {"hasMore", (page + 1) * size < total}}));
}

FakeReply DevBackend::failure(int code, const QString &msg, int status) const
{
    // The HTTP status defaults to 200, so most failures carry their error code only in the body.
    return reply(Json::object({{"code", code}, {"msg", msg.toStdString()}}), status);
}

// ---------------------------------------------------------------- routing

void DevBackend::on(const QByteArray &method, const QString &path, bool auth, Fn fn)
{
    // The path is split on "/", so its leading slash yields an empty first segment, just as a
    // request path split the same way does.
    if (path.contains(QLatin1Char('*'))) {
        _patterns.append({method, path.split(QLatin1Char('/')), auth, std::move(fn)});
        return;
    }
    // auth and fn are captured by value, so the handler outlives this call.
    _fake.route(method, path, [this, auth, fn](const RecordedRequest &r) { return dispatch(r, auth, {}, fn); });
}

FakeReply DevBackend::fallback(const RecordedRequest &r)
{
    if (r.storage) {
        // The object-storage host: PUT stores the bytes under the name of the presigned address.
        if (r.method == "PUT" && r.path.startsWith(QLatin1String("/oss/"))) {
            // Only the last path segment, passed through safeName, becomes the stored name.
            const QString name = safeName(r.path.section(QLatin1Char('/'), -1));
            _files.insert(name, r.body);
            // Uploading the same name again replaces the bytes and moves the name to the newest
            // end.
            _fileOrder.removeAll(name);
            _fileOrder << name;
            // Keeps at most 200 stored files and evicts the oldest upload first.
            while (_fileOrder.size() > 200)
                _files.remove(_fileOrder.takeFirst());
            if (_options.log)
                std::printf("[dev-backend] PUT (object storage) %s → 200\n", qPrintable(name));
            return FakeReply::raw({}, {}, 200);
        }
        return FakeReply::raw("not found", "text/plain", 404);
    }
    const QStringList segments = r.path.split(QLatin1Char('/'));
    // Patterns are tried in registration order and the first match wins; the segment counts must
    // be equal, and each "*" segment is collected into params in order.
    for (const PatternRoute &p : std::as_const(_patterns)) {
        if (p.method != r.method || p.segments.size() != segments.size())
            continue;
        QStringList params;
        bool match = true;
        for (int i = 0; i < segments.size() && match; ++i) {
            if (p.segments[i] == QLatin1String("*"))
                params << segments[i];
            else
                match = p.segments[i] == segments[i];
        }
        if (match)
            return dispatch(r, p.auth, params, p.fn);
    }
    if (_options.log)
        std::printf("[dev-backend] %s %s → 404\n", r.method.constData(), qPrintable(r.path));
    // Requests under /__dev/ are spared from forced failures, so the control routes keep working
    // while every other call fails.
    if (_options.failAllHttp500 && !r.path.startsWith(QLatin1String("/__dev/")))
        return failure(500, QStringLiteral("服务器内部错误"), 500);
    return failure(404, QStringLiteral("接口不存在: ") + r.path, 404);
}

FakeReply DevBackend::dispatch(const RecordedRequest &r, bool auth, const QStringList &params, const Fn &fn)
{
    FakeReply out;
    // Applies the same forced-failure rule as fallback, for both exact and pattern routes.
    if (_options.failAllHttp500 && !r.path.startsWith(QLatin1String("/__dev/"))) {
        out = failure(500, QStringLiteral("服务器内部错误"), 500);
    } else {
        // Call holds a reference to the request and is used only within this dispatch.
        Call call{r, QUrlQuery(r.query), Json(), 0, params};
        if (!r.body.isEmpty())
            call.body = Json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
        const QByteArray authz = r.header("Authorization");
        // An unknown or empty token leaves userId at 0. Routes that do not require sign-in still
        // learn the user when a valid token is sent.
        if (authz.startsWith("Bearer ")) {
            const std::string token = authz.mid(7).trimmed().toStdString();
            const Json &tokens = _d["tokens"];
            if (!token.empty() && tokens.contains(token))
                call.userId = idOf(tokens[token]);
        }
        // Rejected calls carry 401 both as the HTTP status and as the body code.
        if (auth && call.userId == 0) {
            out = failure(401, QStringLiteral("登录已过期，请重新登录"), 401);
        } else {
            try {
                // Exceptions from handlers, such as user() on an unknown id, become a 500 answer
                // that carries the exception text.
                out = fn(call);
            } catch (const std::exception &e) {
                out = failure(500, QStringLiteral("服务器内部错误: ") + QString::fromUtf8(e.what()), 500);
            }
        }
    }
    if (_options.log) {
        // The query is logged percent-decoded and prefixed with "?" only when present.
        const QString query = r.query.isEmpty() ? QString() : QLatin1Char('?') + QUrl::fromPercentEncoding(r.query.toUtf8());
        std::printf("[dev-backend] %s %s%s → %d\n", r.method.constData(), qPrintable(r.path), qPrintable(query), out.status);
        std::fflush(stdout);
    }
    return out;
}

void DevBackend::addRoutes()
{
    addAccountRoutes();
    addImRoutes();
    addSocialRoutes();
    addFeedRoutes();
    addMallRoutes();
    addDevRoutes();
}

// ---------------------------------------------------------------- the world

bool DevBackend::hasUser(std::int64_t id) { return _d["users"].contains(std::to_string(id)); }

// Users are keyed by the decimal text of their id; an unknown id throws, and dispatch turns that
// into a 500 answer.
Json &DevBackend::user(std::int64_t id)
{
    Json &users = _d["users"];
    const std::string key = std::to_string(id);
    if (!users.contains(key))
        throw std::runtime_error("no user " + key);
    return users[key];
}

bool DevBackend::inList(const char *list, std::int64_t id)
{
    Json &l = _d[list];
    // Matches through idOf, so an id counts as present whatever JSON form it is stored in.
    return std::any_of(l.begin(), l.end(), [id](const Json &v) { return idOf(v) == id; });
}

void DevBackend::setInList(const char *list, std::int64_t id, bool present)
{
    Json &l = _d[list];
    // Adding skips an id that is already present; removing rebuilds the list without every entry
    // equal to the id. changed() runs even when the list did not change.
    if (present && !inList(list, id))
        l.push_back(id);
    if (!present) {
        Json kept = Json::array();
        for (Json &v : l)
            if (idOf(v) != id)
                kept.push_back(v);
        l = kept;
    }
    changed();
}

Json DevBackend::contact(std::int64_t id)
{
    // Maps the stored field names to the ones the client expects (for example "nickname" to
    // nickName and "online" to isOnline), with empty frame and title ids.
    Json &u = _d["users"][std::to_string(id)];
    Json c = Json::object();
    c["userId"] = id;
    c["nickName"] = u["nickname"];
    c["avatar"] = u["avatar"];
    c["slogan"] = u["slogan"];
    c["isOnline"] = u["online"];
    c["userStatus"] = u["userStatus"];
    c["equippedFrameId"] = "";
    c["equippedTitleId"] = "";
    return c;
}

std::string DevBackend::oneToOneId(std::int64_t other)
{
    const std::int64_t me = idOf(_d["me"]);
    // Puts the smaller id first, so both sides get the same id: with me 10001, partner 10042 gives
    // "10001_10042" and partner 5 gives "5_10001".
    return std::to_string(std::min(me, other)) + "_" + std::to_string(std::max(me, other));
}

Json *DevBackend::conversation(const std::string &cid)
{
    // A linear search; the returned pointer points into _d and stays valid only until the
    // conversations array is next changed.
    for (Json &c : _d["conversations"])
        if (c["conversationId"] == cid)
            return &c;
    return nullptr;
}

Json &DevBackend::ensureOneToOne(std::int64_t partner)
{
    const std::string cid = oneToOneId(partner);
    // An existing conversation is shown again and returned unchanged.
    if (Json *c = conversation(cid)) {
        (*c)["hidden"] = false;
        return *c;
    }
    Json conv = Json::object({{"conversationId", cid}, {"type", 1},
                              {"participants", Json::array({idOf(_d["me"]), partner})}, {"unreadCount", 0},
                              {"mentionCount", 0}, {"isPinned", false}, {"isMuted", false}});
    _d["conversations"].push_back(conv);
    // An existing message list for this id is kept, so a conversation made again shows its earlier
    // messages.
    if (!_d["messages"].contains(cid))
        _d["messages"][cid] = Json::array();
    changed();
    // Returns the element that was just appended; the reference holds only until the array next
    // grows.
    return _d["conversations"].back();
}

Json DevBackend::conversationRecord(Json conv)
{
    const std::string cid = conv["conversationId"].get<std::string>();
    const std::int64_t me = idOf(_d["me"]);
    Json c = Json::object();
    c["conversationId"] = cid;
    c["type"] = conv["type"];
    c["participants"] = conv["participants"];
    std::int64_t updated = 0;
    Json &messages = _d["messages"][cid];
    // Without messages, lastMessage is left out and updatedAt falls back to the current time.
    if (messages.is_array() && !messages.empty()) {
        Json &last = messages.back();
        updated = idOf(last["createdAt"]);
        c["lastMessage"] = Json::object({{"messageId", last["messageId"]}, {"senderId", last["senderId"]},
                                         {"content", previewOf(last)}, {"type", last["type"]},
                                         {"createdAt", last["createdAt"]}});
    }
    c["unreadCount"] = conv["unreadCount"];
    c["mentionCount"] = conv["mentionCount"];
    c["isPinned"] = conv["isPinned"];
    c["isMuted"] = conv["isMuted"];
    c["updatedAt"] = updated ? updated : nowMs();
    c["equippedFrameId"] = "";
    c["equippedTitleId"] = "";
    // Type 2 is a group: its record shows at most nine member avatars, with a parallel list of
    // empty frame ids. memberCount still counts every member.
    if (idOf(conv["type"]) == 2) {
        const std::string gid = conv["groupId"].get<std::string>();
        Json &g = _d["groups"][gid];
        Json avatars = Json::array(), frames = Json::array();
        for (Json &m : g["members"]) {
            if (avatars.size() >= 9)
                break;
            avatars.push_back(_d["users"][std::to_string(idOf(m))]["avatar"]);
            frames.push_back("");
        }
        c["groupId"] = gid;
        c["groupName"] = g["groupName"];
        // The group avatar is a local drawn-image address kept behind the marker, so expand fills
        // in the real base address.
        c["groupAvatar"] = std::string(kBaseMarker) + "/__dev/avatar/g" + gid + ".png";
        c["memberAvatars"] = avatars;
        c["memberFrameIds"] = frames;
        c["memberCount"] = g["members"].size();
    } else {
        // The partner is the last participant who is neither the user nor a non-positive id, and 0
        // when there is none.
        std::int64_t partner = 0;
        for (Json &p : conv["participants"])
            if (idOf(p) != me && idOf(p) > 0)
                partner = idOf(p);
        Json &u = _d["users"][std::to_string(partner)];
        c["targetUserId"] = partner;
        c["targetName"] = u["nickname"];
        c["targetAvatar"] = u["avatar"];
        c["userStatus"] = u["userStatus"];
        c["targetIsOnline"] = u["online"];
    }
    return c;
}

Json *DevBackend::post(std::int64_t id)
{
    for (Json &p : _d["posts"])
        if (idOf(p["id"]) == id)
            return &p;
    return nullptr;
}

Json DevBackend::postRecord(Json stored)
{
    Json p = stored;
    p["isFollow"] = inList("following", idOf(stored["userId"]));
    p["isSelf"] = idOf(stored["userId"]) == idOf(_d["me"]);
    // Counts each top-level comment and its direct children, one level deep: two comments with 3
    // and 0 replies give 5.
    std::int64_t comments = 0;
    const std::string key = std::to_string(idOf(stored["id"]));
    if (_d["comments"].contains(key))
        for (Json &c : _d["comments"][key])
            comments += 1 + std::int64_t(c["children"].size());
    p["commentCount"] = comments;
    return p;
}

Json DevBackend::profileRecord(std::int64_t id)
{
    Json &u = _d["users"][std::to_string(id)];
    Json p = Json::object();
    p["userId"] = id;
    p["nickname"] = u["nickname"];
    p["avatar"] = u["avatar"];
    p["background"] = u["background"];
    p["slogan"] = u["slogan"];
    p["sex"] = u["sex"];
    p["age"] = u["age"];
    p["birthday"] = u["birthday"];
    p["ip"] = u["ip"];
    p["labels"] = u["labels"];
    p["vipBg"] = "";
    p["isVip"] = u["isVip"];
    // The VIP end date is set only for VIP users; everyone else gets an empty string.
    p["vipEndDate"] = u["isVip"].get<bool>() ? "2026-12-31" : "";
    p["isAuth"] = u["isAuth"];
    p["inviteCode"] = u["inviteCode"];
    p["equippedFrameId"] = "";
    p["equippedTitleId"] = "";
    p["followCount"] = u["followCount"];
    p["fansCount"] = u["fansCount"];
    p["giftCount"] = u["giftCount"];
    p["visitNewCount"] = 3;
    p["visitOldCount"] = 120;
    p["registerDays"] = u["registerDays"];
    p["userStatus"] = u["userStatus"];
    // A user without teenagerMode reads as 0.
    p["teenagerMode"] = u.value("teenagerMode", 0);
    p["isOnline"] = u["online"];
    p["isFollowByCurrentUser"] = inList("following", id);
    p["lastSeenMillis"] = u["lastSeenMillis"];
    return p;
}

QString DevBackend::issueToken(std::int64_t userId)
{
    // The token is "dev-" followed by 32 hex digits. It is stored in the world mapped to the user,
    // which is why save limits the file to its owner.
    const QString token = QStringLiteral("dev-") + QUuid::createUuid().toString(QUuid::Id128);
    _d["tokens"][token.toStdString()] = userId;
    changed();
    return token;
}

} // namespace qvl::dev
