#include "dev_backend.h"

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

namespace {

// Readers of what the client sends: a missing key or another type gives the fallback, never a throw.
std::int64_t jInt(const Json &j, const char *key, std::int64_t fallback = 0)
{
    if (!j.is_object() || !j.contains(key))
        return fallback;
    const Json &v = j[key];
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

std::string jText(const Json &j, const char *key)
{
    if (!j.is_object() || !j.contains(key) || !j[key].is_string())
        return {};
    return j[key].get<std::string>();
}

bool jFlag(const Json &j, const char *key)
{
    if (!j.is_object() || !j.contains(key))
        return false;
    const Json &v = j[key];
    return (v.is_boolean() && v.get<bool>()) || (v.is_number_integer() && v.get<std::int64_t>() == 1);
}

std::int64_t idOf(const Json &v) { return v.is_number_integer() ? v.get<std::int64_t>() : 0; }

// A key of a stored record without the undefined behaviour of a const look-up of a missing key.
const Json &at(const Json &o, const char *key)
{
    static const Json none;
    if (!o.is_object())
        return none;
    const auto it = o.find(key);
    return it == o.end() ? none : *it;
}

QString mimeOf(const QString &name)
{
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    if (ext == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    return QStringLiteral("application/octet-stream");
}

// A file name safe to keep as one path segment: letters, digits, dot, dash and underscore.
QString safeName(const QString &name)
{
    QString base = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString out;
    for (const QChar c : base)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') ? c : QLatin1Char('_');
    if (out.isEmpty() || out.startsWith(QLatin1Char('.')))
        out.prepend(QStringLiteral("file"));
    return out.left(80);
}

std::string previewOf(const Json &m)
{
    const std::string type = m.value("type", std::string("TEXT"));
    if (type == "IMAGE")
        return "[图片]";
    if (type == "VOICE")
        return "[语音]";
    if (type == "VIDEO")
        return "[视频]";
    if (type == "GIFT")
        return "[礼物]";
    if (type == "USER_CARD")
        return "[名片]";
    return m.value("content", std::string());
}

const char *const kNoticeCodes[] = {"FOLLOW", "FANS", "COMMENT", "LIKE", "COLLECT", "ORDER"};

int categoryOfCode(const std::string &code)
{
    if (code == "FOLLOW" || code == "FANS")
        return 2;
    if (code == "COMMENT")
        return 3;
    if (code == "LIKE")
        return 7;
    if (code == "COLLECT")
        return 4;
    return 6;
}

} // namespace

std::int64_t DevBackend::Call::qInt(const QString &key, std::int64_t fallback) const
{
    bool ok = false;
    const qint64 n = q(key).trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

DevBackend::DevBackend(DevBackendOptions options, QObject *parent) : QObject(parent), _options(std::move(options))
{
    _fake.recording = false;
    _fake.frameHandler = [this](int connection, const Json &frame) { return onFrame(connection, frame); };
    connect(&_fake, &test::BackendFake::connectionClosed, this, [this](int n) { _authenticated.remove(n); });
    _fake.fallback([this](const RecordedRequest &r) { return fallback(r); });
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(1000);
    connect(&_saveTimer, &QTimer::timeout, this, [this] { save(); });
    connect(&_pushTimer, &QTimer::timeout, this, &DevBackend::periodicPush);
    if (_options.smsCode.isEmpty()) {
        std::random_device seed;
        _options.smsCode = QString::number(std::uniform_int_distribution<int>(100000, 999999)(seed));
    }
}

DevBackend::~DevBackend()
{
    // The fake outlives nothing of ours: its sockets close as it goes.
    QObject::disconnect(&_fake, nullptr, this, nullptr);
    _fake.frameHandler = nullptr;
}

bool DevBackend::start()
{
    _d = Json();
    if (!_options.dataFile.isEmpty() && QFileInfo::exists(_options.dataFile)) {
        QFile f(_options.dataFile);
        if (!f.open(QIODevice::ReadOnly)) {
            _error = QStringLiteral("cannot read %1").arg(_options.dataFile);
            return false;
        }
        const QByteArray bytes = f.readAll();
        _d = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!_d.is_object() || !_d.contains("users") || !_d.contains("me")) {
            _error = QStringLiteral("%1 is not a demo data file (move it away to start afresh)").arg(_options.dataFile);
            return false;
        }
    }
    if (!_d.is_object())
        _d = createDemoData(nowMs());
    addRoutes();
    const quint16 p = _options.port;
    if (!_fake.start(p, p ? quint16(p + 1) : 0, p ? quint16(p + 2) : 0)) {
        _error = QStringLiteral("cannot listen on 127.0.0.1 ports %1-%2 (in use?)").arg(p).arg(p + 2);
        return false;
    }
    if (_options.pushIntervalMs > 0)
        _pushTimer.start(_options.pushIntervalMs);
    return true;
}

bool DevBackend::save()
{
    if (_options.dataFile.isEmpty())
        return true;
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
    if (!_options.dataFile.isEmpty() && !_saveTimer.isActive())
        _saveTimer.start();
}

std::int64_t DevBackend::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

std::int64_t DevBackend::newId()
{
    const std::int64_t n = _d.value("nextId", std::int64_t(100000)) + 1;
    _d["nextId"] = n;
    return n;
}

// ---------------------------------------------------------------- answers

QByteArray DevBackend::expand(QByteArray text) const
{
    return text.replace(kBaseMarker, _fake.baseUrl().toUtf8());
}

FakeReply DevBackend::reply(const Json &body, int status) const
{
    return FakeReply::json(expand(QByteArray::fromStdString(body.dump())), status);
}

FakeReply DevBackend::appOk(const Json &data, const char *msg) const
{
    Json body = Json::object({{"code", 200}, {"msg", msg}});
    if (!data.is_null())
        body["data"] = data;
    return reply(body);
}

FakeReply DevBackend::appRows(const Json &rows, std::int64_t total) const
{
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
    return reply(Json::object({{"code", code}, {"msg", msg.toStdString()}}), status);
}

// ---------------------------------------------------------------- routing

void DevBackend::on(const QByteArray &method, const QString &path, bool auth, Fn fn)
{
    if (path.contains(QLatin1Char('*'))) {
        _patterns.append({method, path.split(QLatin1Char('/')), auth, std::move(fn)});
        return;
    }
    _fake.route(method, path, [this, auth, fn](const RecordedRequest &r) { return dispatch(r, auth, {}, fn); });
}

FakeReply DevBackend::fallback(const RecordedRequest &r)
{
    if (r.storage) {
        // The object-storage host: PUT stores the bytes under the name of the presigned address.
        if (r.method == "PUT" && r.path.startsWith(QLatin1String("/oss/"))) {
            const QString name = safeName(r.path.section(QLatin1Char('/'), -1));
            _files.insert(name, r.body);
            _fileOrder.removeAll(name);
            _fileOrder << name;
            while (_fileOrder.size() > 200)
                _files.remove(_fileOrder.takeFirst());
            if (_options.log)
                std::printf("[dev-backend] PUT (object storage) %s → 200\n", qPrintable(name));
            return FakeReply::raw({}, {}, 200);
        }
        return FakeReply::raw("not found", "text/plain", 404);
    }
    const QStringList segments = r.path.split(QLatin1Char('/'));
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
    if (_options.failAllHttp500 && !r.path.startsWith(QLatin1String("/__dev/")))
        return failure(500, QStringLiteral("服务器内部错误"), 500);
    return failure(404, QStringLiteral("接口不存在: ") + r.path, 404);
}

FakeReply DevBackend::dispatch(const RecordedRequest &r, bool auth, const QStringList &params, const Fn &fn)
{
    FakeReply out;
    if (_options.failAllHttp500 && !r.path.startsWith(QLatin1String("/__dev/"))) {
        out = failure(500, QStringLiteral("服务器内部错误"), 500);
    } else {
        Call call{r, QUrlQuery(r.query), Json(), 0, params};
        if (!r.body.isEmpty())
            call.body = Json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
        const QByteArray authz = r.header("Authorization");
        if (authz.startsWith("Bearer ")) {
            const std::string token = authz.mid(7).trimmed().toStdString();
            const Json &tokens = _d["tokens"];
            if (!token.empty() && tokens.contains(token))
                call.userId = idOf(tokens[token]);
        }
        if (auth && call.userId == 0) {
            out = failure(401, QStringLiteral("登录已过期，请重新登录"), 401);
        } else {
            try {
                out = fn(call);
            } catch (const std::exception &e) {
                out = failure(500, QStringLiteral("服务器内部错误: ") + QString::fromUtf8(e.what()), 500);
            }
        }
    }
    if (_options.log) {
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
    return std::any_of(l.begin(), l.end(), [id](const Json &v) { return idOf(v) == id; });
}

void DevBackend::setInList(const char *list, std::int64_t id, bool present)
{
    Json &l = _d[list];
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
    return std::to_string(std::min(me, other)) + "_" + std::to_string(std::max(me, other));
}

Json *DevBackend::conversation(const std::string &cid)
{
    for (Json &c : _d["conversations"])
        if (c["conversationId"] == cid)
            return &c;
    return nullptr;
}

Json &DevBackend::ensureOneToOne(std::int64_t partner)
{
    const std::string cid = oneToOneId(partner);
    if (Json *c = conversation(cid)) {
        (*c)["hidden"] = false;
        return *c;
    }
    Json conv = Json::object({{"conversationId", cid}, {"type", 1},
                              {"participants", Json::array({idOf(_d["me"]), partner})}, {"unreadCount", 0},
                              {"mentionCount", 0}, {"isPinned", false}, {"isMuted", false}});
    _d["conversations"].push_back(conv);
    if (!_d["messages"].contains(cid))
        _d["messages"][cid] = Json::array();
    changed();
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
        c["groupAvatar"] = std::string(kBaseMarker) + "/__dev/avatar/g" + gid + ".png";
        c["memberAvatars"] = avatars;
        c["memberFrameIds"] = frames;
        c["memberCount"] = g["members"].size();
    } else {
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
    p["teenagerMode"] = 0;
    p["isOnline"] = u["online"];
    p["isFollowByCurrentUser"] = inList("following", id);
    p["lastSeenMillis"] = u["lastSeenMillis"];
    return p;
}

QString DevBackend::issueToken(std::int64_t userId)
{
    const QString token = QStringLiteral("dev-") + QUuid::createUuid().toString(QUuid::Id128);
    _d["tokens"][token.toStdString()] = userId;
    changed();
    return token;
}

// ---------------------------------------------------------------- account and sign-in

void DevBackend::addAccountRoutes()
{
    on("GET", QStringLiteral("/app/user/getInfo"), true, [this](Call &c) {
        Json &u = user(c.userId);
        return appOk(Json::object({{"userId", c.userId}, {"userName", u["nickname"]}, {"avatar", u["avatar"]},
                                   {"imToken", "im-" + std::to_string(c.userId)}}));
    });
    on("GET", QStringLiteral("/app/user/getUserInfo"), true, [this](Call &c) {
        std::int64_t id = c.qInt(QStringLiteral("userId"));
        if (id == 0)
            id = c.userId;
        if (!hasUser(id))
            return failure(500, QStringLiteral("用户不存在"));
        return appOk(profileRecord(id));
    });
    on("GET", QStringLiteral("/app/user/sendCode"), false, [this](Call &c) {
        const QString phone = c.q(QStringLiteral("phone")).trimmed();
        if (!QRegularExpression(QStringLiteral("^1[3-9]\\d{9}$")).match(phone).hasMatch())
            return appOk(Json::object({{"rst", false}}), "手机号格式不正确");
        std::printf("[dev-backend] 验证码已“发送”到 %s：%s\n", qPrintable(phone), qPrintable(_options.smsCode));
        std::fflush(stdout);
        return appOk(Json::object({{"rst", true}}), "发送成功");
    });
    on("POST", QStringLiteral("/app/user/login"), false, [this](Call &c) {
        const QString code = QString::fromStdString(jText(c.body, "code")).trimmed();
        const QString phone = QString::fromStdString(jText(c.body, "username")).trimmed();
        if (phone.isEmpty() || code != _options.smsCode)
            return failure(500, QStringLiteral("验证码错误或已过期"));
        return appOk(Json::object({{"token", issueToken(idOf(_d["me"])).toStdString()}}), "登录成功");
    });
    on("POST", QStringLiteral("/app/user/logout"), false, [this](Call &c) {
        const QByteArray authz = c.r.header("Authorization");
        if (authz.startsWith("Bearer "))
            _d["tokens"].erase(authz.mid(7).trimmed().toStdString());
        changed();
        return appOk(nullptr, "退出成功");
    });
    on("POST", QStringLiteral("/app/user/updateUserName"), true, [this](Call &c) {
        const std::string name = jText(c.body, "nickName");
        if (QString::fromStdString(name).trimmed().isEmpty())
            return failure(500, QStringLiteral("昵称不能为空"));
        user(c.userId)["nickname"] = name;
        changed();
        return appOk(nullptr, "修改成功");
    });
    on("POST", QStringLiteral("/app/user/perfectInfo"), true, [this](Call &c) {
        Json &u = user(c.userId);
        if (const std::string name = jText(c.body, "nickName"); !name.empty())
            u["nickname"] = name;
        if (const std::string sex = jText(c.body, "sex"); !sex.empty())
            u["sex"] = sex;
        changed();
        return appOk(nullptr, "保存成功");
    });
    on("POST", QStringLiteral("/app/user/updateSlogan"), true, [this](Call &c) {
        user(c.userId)["slogan"] = jText(c.body, "slogan");
        changed();
        return appOk(nullptr, "修改成功");
    });
    on("POST", QStringLiteral("/app/user/updateBirthday"), true, [this](Call &c) {
        user(c.userId)["birthday"] = jText(c.body, "birthday");
        changed();
        return appOk(nullptr, "修改成功");
    });

    // QR sign-in.
    on("POST", QStringLiteral("/app/qrLogin/create"), false, [this](Call &) {
        QrSession s;
        s.id = QStringLiteral("qr") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        s.age.start();
        _qr.insert(s.id, s);
        // Sessions that nobody polls any more are dropped.
        for (auto it = _qr.begin(); it != _qr.end();)
            it = it->age.elapsed() > 3600 * 1000 ? _qr.erase(it) : std::next(it);
        return appOk(Json::object({{"qrId", s.id.toStdString()}, {"qrContent", "qvl://login?qrId=" + s.id.toStdString()},
                                   {"expireSeconds", _options.qrExpireSeconds}}));
    });
    on("GET", QStringLiteral("/app/qrLogin/status"), false, [this](Call &c) {
        auto it = _qr.find(c.q(QStringLiteral("qrId")).trimmed());
        if (it == _qr.end())
            return appOk(Json::object({{"status", "EXPIRED"}}));
        it->polled = true;
        const QString status = qrStatus(*it);
        Json data = Json::object({{"status", status.toStdString()}});
        if (status == QLatin1String("CONFIRMED"))
            data["token"] = it->token.toStdString();
        return appOk(data);
    });
}

QString DevBackend::qrStatus(QrSession &s)
{
    QString status = QStringLiteral("WAITING");
    const qint64 age = s.age.elapsed();
    if (!s.forced.isEmpty())
        status = s.forced;
    else if (age >= qint64(_options.qrExpireSeconds) * 1000)
        status = QStringLiteral("EXPIRED");
    else if (_options.qrConfirmAfterMs >= 0 && age >= _options.qrConfirmAfterMs)
        status = QStringLiteral("CONFIRMED");
    else if (_options.qrScanAfterMs >= 0 && age >= _options.qrScanAfterMs)
        status = QStringLiteral("SCANNED");
    if (status == QLatin1String("CONFIRMED") && s.token.isEmpty()) {
        s.token = issueToken(idOf(_d["me"]));
        std::printf("[dev-backend] 二维码 %s 已确认登录\n", qPrintable(s.id));
    }
    return status;
}

int DevBackend::forceQr(const QString &state, const QString &onlyId, bool polledOnly)
{
    int n = 0;
    for (QrSession &s : _qr) {
        if ((!onlyId.isEmpty() && s.id != onlyId) || (polledOnly && !s.polled))
            continue;
        const QString now = qrStatus(s);
        if (now == QLatin1String("EXPIRED") || now == QLatin1String("REJECTED") ||
            (now == QLatin1String("CONFIRMED") && state != QLatin1String("EXPIRED")))
            continue;
        s.forced = state;
        qrStatus(s);
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------- IM

void DevBackend::addImRoutes()
{
    on("GET", QStringLiteral("/im/conversations"), true, [this](Call &c) {
        Json list = Json::array();
        for (Json &conv : _d["conversations"])
            if (!conv.value("hidden", false))
                list.push_back(conversationRecord(conv));
        std::stable_sort(list.begin(), list.end(), [](const Json &a, const Json &b) {
            if (a["isPinned"] != b["isPinned"])
                return a["isPinned"].get<bool>();
            return idOf(a["updatedAt"]) > idOf(b["updatedAt"]);
        });
        return imPage(list, c.qInt(QStringLiteral("page")), c.qInt(QStringLiteral("size"), 50));
    });
    on("GET", QStringLiteral("/im/messages/*"), true, [this](Call &c) {
        const std::string cid = c.params.value(0).toStdString();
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
        for (Json &m : _d["messages"][(*conv)["conversationId"].get<std::string>()])
            if (idOf(m["senderId"]) != c.userId && idOf(m["status"]) < 3)
                m["status"] = 3;
        changed();
        return imOk(true);
    });
    on("POST", QStringLiteral("/im/messages/*/recall"), true, [this](Call &c) {
        const std::string mid = c.params.value(0).toStdString();
        for (auto &[cid, list] : _d["messages"].items()) {
            for (Json &m : list) {
                if (m["messageId"] != mid)
                    continue;
                if (idOf(m["senderId"]) != c.userId)
                    return failure(403, QStringLiteral("只能撤回自己的消息"));
                if (nowMs() - idOf(m["createdAt"]) > 2 * 60 * 1000)
                    return failure(400, QStringLiteral("超过可撤回时间"));
                m["status"] = 4;
                m["type"] = "SYSTEM";
                m["contentType"] = "SYSTEM";
                m["content"] = "[消息已撤回]";
                changed();
                Json frame = Json::object({{"type", "RECALL_SENT"}, {"messageId", mid}, {"conversationId", cid}});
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
        const int b = type.indexOf("boundary=");
        if (b < 0)
            return failure(400, QStringLiteral("缺少文件"));
        QByteArray boundary = type.mid(b + 9);
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
        const QByteArray marker = "--" + boundary;
        const QByteArray &body = c.r.body;
        for (qsizetype at = body.indexOf(marker); at >= 0;) {
            const qsizetype next = body.indexOf(marker, at + marker.size());
            if (next < 0)
                break;
            const QByteArray part = body.mid(at + marker.size(), next - at - marker.size());
            const qsizetype split = part.indexOf("\r\n\r\n");
            const QByteArray head = part.left(split);
            if (split >= 0 && head.contains("name=\"file\"")) {
                QString name = QStringLiteral("upload.bin");
                if (const qsizetype f = head.indexOf("filename=\""); f >= 0)
                    name = QString::fromUtf8(head.mid(f + 10, head.indexOf('"', f + 10) - f - 10));
                QByteArray content = part.mid(split + 4);
                if (content.endsWith("\r\n"))
                    content.chop(2);
                const QString key = QString::number(newId()) + QLatin1Char('-') + safeName(name);
                _files.insert(key, content);
                _fileOrder << key;
                while (_fileOrder.size() > 200)
                    _files.remove(_fileOrder.takeFirst());
                return appOk(Json::object({{"fileUrl", std::string(kBaseMarker) + "/__dev/files/" + key.toStdString()}}), "上传成功");
            }
            at = next;
        }
        return failure(400, QStringLiteral("缺少文件"));
    });
    on("POST", QStringLiteral("/app/oss/presign"), true, [this](Call &c) {
        const QString name = safeName(QString::fromStdString(jText(c.body, "fileName")));
        const QString key = QString::number(newId()) + QLatin1Char('-') + name;
        return appOk(Json::object({{"uploadUrl", (_fake.storageUrl() + QStringLiteral("/oss/") + key).toStdString()},
                                   {"fileUrl", std::string(kBaseMarker) + "/__dev/files/" + key.toStdString()},
                                   {"contentType", mimeOf(name).toStdString()}}));
    });
}

// ---------------------------------------------------------------- contacts, notices, search

void DevBackend::addSocialRoutes()
{
    const std::vector<std::pair<const char *, const char *>> lists = {
        {"/im/friends", "friends"}, {"/im/follows/following", "following"}, {"/im/follows/followers", "followers"},
        {"/im/contacts/ai", "ai"},  {"/im/contacts/official", "official"},  {"/im/blocks", "blocks"}};
    for (const auto &[path, key] : lists) {
        const std::string list = key;
        on("GET", QString::fromLatin1(path), true, [this, list](Call &) {
            Json out = Json::array();
            for (Json &id : _d[list])
                if (hasUser(idOf(id)))
                    out.push_back(contact(idOf(id)));
            return imOk(out);
        });
    }
    auto requestRecord = [this](Json r) {
        Json &from = _d["users"][std::to_string(idOf(r["senderId"]))];
        Json &to = _d["users"][std::to_string(idOf(r["receiverId"]))];
        Json out = r;
        out["senderName"] = from["nickname"];
        out["senderAvatar"] = from["avatar"];
        out["receiverName"] = to["nickname"];
        out["receiverAvatar"] = to["avatar"];
        return out;
    };
    on("GET", QStringLiteral("/im/friend-requests"), true, [this, requestRecord](Call &c) {
        Json out = Json::array();
        for (Json &r : _d["friendRequests"])
            if (idOf(r["receiverId"]) == c.userId)
                out.push_back(requestRecord(r));
        return imOk(out);
    });
    on("GET", QStringLiteral("/im/friend-requests/sent"), true, [this, requestRecord](Call &c) {
        Json out = Json::array();
        for (Json &r : _d["friendRequests"])
            if (idOf(r["senderId"]) == c.userId)
                out.push_back(requestRecord(r));
        return imOk(out);
    });
    on("GET", QStringLiteral("/im/remarks"), true, [this](Call &) {
        Json out = Json::array();
        for (const auto &[id, remark] : _d["remarks"].items())
            out.push_back(Json::object({{"targetUserId", std::stoll(id)}, {"remark", remark}}));
        return imOk(out);
    });
    on("POST", QStringLiteral("/im/remark"), true, [this](Call &c) {
        const std::int64_t id = jInt(c.body, "targetUserId");
        if (!hasUser(id))
            return failure(400, QStringLiteral("用户不存在"));
        const std::string remark = QString::fromStdString(jText(c.body, "remark")).trimmed().toStdString();
        if (remark.empty())
            _d["remarks"].erase(std::to_string(id));
        else
            _d["remarks"][std::to_string(id)] = remark;
        changed();
        return imOk(true);
    });
    on("POST", QStringLiteral("/app/user/unBlockUser"), true, [this](Call &c) {
        const std::int64_t id = c.qInt(QStringLiteral("userId"));
        if (!inList("blocks", id))
            return failure(500, QStringLiteral("该用户不在黑名单中"));
        setInList("blocks", id, false);
        QTimer::singleShot(0, this, [this, id] { pushToUser(Json::object({{"type", "UNBLOCK_NOTIFY"}, {"data", Json::object({{"userId", id}})}})); });
        return appOk();
    });
    on("GET", QStringLiteral("/app/user/checkFollow"), true, [this](Call &c) {
        return appOk(inList("following", c.qInt(QStringLiteral("targetUserId"))));
    });
    on("GET", QStringLiteral("/app/user/follow"), true, [this](Call &c) {
        const std::int64_t id = c.qInt(QStringLiteral("targetUserId"));
        if (!hasUser(id) || id == c.userId)
            return failure(500, QStringLiteral("无法关注该用户"));
        setInList("following", id, true);
        return appOk(nullptr, "关注成功");
    });
    on("GET", QStringLiteral("/app/user/cancelFollow"), true, [this](Call &c) {
        setInList("following", c.qInt(QStringLiteral("targetUserId")), false);
        return appOk(nullptr, "已取消关注");
    });
    on("POST", QStringLiteral("/app/dynamic/report"), true, [this](Call &c) {
        std::printf("[dev-backend] 收到举报：用户 %lld，原因「%s」\n", static_cast<long long>(jInt(c.body, "targetId")),
                    jText(c.body, "reportReason").c_str());
        return appOk(nullptr, "举报成功");
    });

    // Notices.
    on("GET", QStringLiteral("/app/announcement/noticeList"), true, [this](Call &c) {
        const std::int64_t type = c.qInt(QStringLiteral("type"));
        const std::int64_t pageNum = std::max<std::int64_t>(1, c.qInt(QStringLiteral("pageNum"), 1));
        const std::int64_t pageSize = std::clamp<std::int64_t>(c.qInt(QStringLiteral("pageSize"), 20), 1, 100);
        Json all = Json::array();
        for (auto it = _d["notices"].rbegin(); it != _d["notices"].rend(); ++it)
            if (type == 0 || idOf((*it)["category"]) == type) {
                Json n = *it;
                n.erase("category");
                all.push_back(n);
            }
        Json records = Json::array();
        const std::int64_t total = std::int64_t(all.size());
        for (std::int64_t i = (pageNum - 1) * pageSize; i < std::min(total, pageNum * pageSize); ++i)
            records.push_back(all[std::size_t(i)]);
        return appOk(Json::object({{"records", records}, {"total", total}, {"size", pageSize}, {"current", pageNum},
                                   {"pages", (total + pageSize - 1) / pageSize}}), "查询成功");
    });
    on("GET", QStringLiteral("/app/announcement/readNotice"), true, [this](Call &c) {
        const std::int64_t id = c.qInt(QStringLiteral("id"));
        for (Json &n : _d["notices"])
            if (idOf(n["id"]) == id) {
                n["isRead"] = 1;
                n["readTime"] = timeText(nowMs()).toStdString();
                changed();
                return appOk();
            }
        return failure(500, QStringLiteral("通知不存在"));
    });
    on("GET", QStringLiteral("/app/announcement/readAllNotice"), true, [this](Call &c) {
        const std::int64_t type = c.qInt(QStringLiteral("type"));
        for (Json &n : _d["notices"])
            if (idOf(n["category"]) == type && idOf(n["isRead"]) == 0) {
                n["isRead"] = 1;
                n["readTime"] = timeText(nowMs()).toStdString();
            }
        changed();
        return appOk();
    });

    on("POST", QStringLiteral("/app/dynamic/search"), true, [this](Call &c) {
        const QString what = QString::fromStdString(jText(c.body, "searchType")).toUpper();
        const QString text = QString::fromStdString(jText(c.body, "searchContent")).trimmed();
        Json hits = Json::array();
        if (text.isEmpty())
            return appOk(hits, "搜索成功");
        auto has = [&text](const Json &v) {
            return v.is_string() && QString::fromStdString(v.get<std::string>()).contains(text, Qt::CaseInsensitive);
        };
        if (what == QLatin1String("ALL") || what == QLatin1String("USER"))
            for (const auto &[id, u] : _d["users"].items())
                if (idOf(u["userId"]) != c.userId && has(u["nickname"]))
                    hits.push_back(Json::object({{"name", u["nickname"]}, {"avatar", u["avatar"]}, {"refId", u["userId"]},
                                                 {"userStatus", u["userStatus"]}, {"searchType", "USER"}}));
        if (what == QLatin1String("ALL") || what == QLatin1String("TOPIC"))
            for (Json &t : _d["topics"])
                if (has(t["name"]))
                    hits.push_back(Json::object({{"name", t["name"]}, {"avatar", ""}, {"refId", t["id"]},
                                                 {"userStatus", 0}, {"searchType", "TOPIC"}}));
        if (what == QLatin1String("ALL") || what == QLatin1String("DYNAMIC"))
            for (Json &p : _d["posts"])
                if (has(p["content"]))
                    hits.push_back(Json::object({{"name", p["content"]}, {"avatar", p["userAvatar"]}, {"refId", p["id"]},
                                                 {"userStatus", 0}, {"searchType", "DYNAMIC"}, {"data", postRecord(p)}}));
        return appOk(hits, "搜索成功");
    });
}

// ---------------------------------------------------------------- feed

void DevBackend::addFeedRoutes()
{
    auto page = [this](Call &c, const std::function<bool(const Json &)> &keep) {
        const std::int64_t pageNum = std::max<std::int64_t>(1, c.qInt(QStringLiteral("pageNum"), 1));
        const std::int64_t pageSize = std::clamp<std::int64_t>(c.qInt(QStringLiteral("pageSize"), 10), 1, 100);
        Json all = Json::array();
        for (Json &p : _d["posts"])
            if (keep(p))
                all.push_back(postRecord(p));
        Json rows = Json::array();
        const std::int64_t total = std::int64_t(all.size());
        for (std::int64_t i = (pageNum - 1) * pageSize; i < std::min(total, pageNum * pageSize); ++i)
            rows.push_back(all[std::size_t(i)]);
        return appRows(rows, total);
    };
    on("GET", QStringLiteral("/app/dynamic/list"), true, [this, page](Call &c) {
        const QString type = c.q(QStringLiteral("type"));
        if (type == QLatin1String("3"))
            return page(c, [this](const Json &p) { return inList("following", idOf(at(p, "userId"))) || inList("friends", idOf(at(p, "userId"))); });
        if (type == QLatin1String("2"))
            return page(c, [](const Json &p) { return idOf(at(p, "isCity")) == 1; });
        return page(c, [](const Json &) { return true; });
    });
    on("GET", QStringLiteral("/app/dynamic/myList"), true, [this, page](Call &c) {
        const std::int64_t type = c.qInt(QStringLiteral("type"), 1);
        const std::int64_t me = c.userId;
        return page(c, [type, me](const Json &p) {
            if (type == 2)
                return p.value("isCollect", false);
            if (type == 3)
                return p.value("isLike", false);
            return idOf(at(p, "userId")) == me;
        });
    });
    on("GET", QStringLiteral("/app/dynamic/detail"), true, [this](Call &c) {
        Json *p = post(c.qInt(QStringLiteral("id")));
        if (!p)
            return failure(500, QStringLiteral("动态不存在"));
        return appOk(postRecord(*p));
    });
    auto flag = [this](const char *key, bool value, const char *count, const char *msg) {
        return [this, key, value, count, msg](Call &c) {
            Json *p = post(c.qInt(QStringLiteral("dynamicId")));
            if (!p)
                return failure(500, QStringLiteral("动态不存在"));
            if ((*p)[key].get<bool>() != value && count)
                (*p)[count] = std::max<std::int64_t>(0, idOf((*p)[count]) + (value ? 1 : -1));
            (*p)[key] = value;
            changed();
            return appOk(nullptr, msg);
        };
    };
    on("GET", QStringLiteral("/app/dynamic/likeDynamic"), true, flag("isLike", true, "likeCount", "点赞成功"));
    on("GET", QStringLiteral("/app/dynamic/cancelLikeDynamic"), true, flag("isLike", false, "likeCount", "已取消点赞"));
    on("GET", QStringLiteral("/app/dynamic/collectDynamic"), true, flag("isCollect", true, nullptr, "收藏成功"));
    on("GET", QStringLiteral("/app/dynamic/uncollectedDynamic"), true, flag("isCollect", false, nullptr, "已取消收藏"));
    on("GET", QStringLiteral("/app/dynamic/commentList"), true, [this](Call &c) {
        const std::string key = std::to_string(c.qInt(QStringLiteral("dynamicId")));
        const Json rows = _d["comments"].contains(key) ? _d["comments"][key] : Json::array();
        return appRows(rows, std::int64_t(rows.size()));
    });
    on("POST", QStringLiteral("/app/dynamic/addComment"), true, [this](Call &c) {
        const std::int64_t pid = jInt(c.body, "dynamicId");
        const std::string text = QString::fromStdString(jText(c.body, "content")).trimmed().toStdString();
        if (!post(pid) || text.empty())
            return failure(500, QStringLiteral("评论失败"));
        Json &u = user(c.userId);
        const std::int64_t parent = jInt(c.body, "parentId"), root = jInt(c.body, "rootId");
        Json cm = Json::object();
        cm["id"] = newId();
        cm["dynamicId"] = pid;
        cm["parentId"] = parent;
        cm["rootId"] = root;
        cm["userId"] = c.userId;
        cm["nickName"] = u["nickname"];
        cm["userAvatar"] = u["avatar"];
        cm["userStatus"] = 0;
        cm["content"] = text;
        cm["createTime"] = timeText(nowMs()).toStdString();
        cm["timeAgo"] = "刚刚";
        cm["likeCount"] = 0;
        cm["isLike"] = false;
        cm["replyToNickName"] = "";
        cm["replyToUserId"] = 0;
        cm["anonymous"] = false;
        cm["topWeight"] = 0;
        cm["isTop"] = false;
        cm["children"] = Json::array();
        Json &list = _d["comments"][std::to_string(pid)];
        if (!list.is_array())
            list = Json::array();
        bool placed = false;
        if (root > 0) {
            for (Json &top : list) {
                if (idOf(top["id"]) != root)
                    continue;
                for (Json &reply : top["children"]) {
                    if (idOf(at(reply, "id")) == parent) {
                        cm["replyToNickName"] = at(reply, "nickName");
                        cm["replyToUserId"] = at(reply, "userId");
                    }
                }
                if (parent == root) {
                    cm["replyToNickName"] = top["nickName"];
                    cm["replyToUserId"] = top["userId"];
                }
                top["children"].push_back(cm);
                placed = true;
            }
        }
        if (!placed) {
            cm["parentId"] = 0;
            cm["rootId"] = 0;
            list.push_back(cm);
        }
        changed();
        return appOk(nullptr, "评论成功");
    });
    on("DELETE", QStringLiteral("/app/dynamic/deleteDynamic"), true, [this](Call &c) {
        const std::int64_t id = c.qInt(QStringLiteral("id"));
        Json kept = Json::array();
        bool found = false;
        for (Json &p : _d["posts"]) {
            if (idOf(p["id"]) == id && idOf(p["userId"]) == c.userId)
                found = true;
            else
                kept.push_back(p);
        }
        if (!found)
            return failure(500, QStringLiteral("只能删除自己的动态"));
        _d["posts"] = kept;
        changed();
        return appOk(nullptr, "删除成功");
    });
    on("GET", QStringLiteral("/app/dynamic/topics"), true, [this](Call &c) {
        const QString key = c.q(QStringLiteral("searchKey")).trimmed();
        Json out = Json::array();
        for (Json &t : _d["topics"])
            if (key.isEmpty() || QString::fromStdString(t["name"].get<std::string>()).contains(key, Qt::CaseInsensitive))
                out.push_back(t);
        return appOk(out, "查询成功");
    });
    on("POST", QStringLiteral("/app/dynamic/add"), true, [this](Call &c) {
        if (!c.body.is_object())
            return failure(500, QStringLiteral("发布失败"));
        Json &u = user(c.userId);
        Json p = Json::object();
        p["id"] = newId();
        p["userId"] = c.userId;
        p["userName"] = u["nickname"];
        p["nickName"] = u["nickname"];
        p["userAvatar"] = u["avatar"];
        p["userStatus"] = 0;
        p["content"] = jText(c.body, "content");
        p["contentUrl"] = jText(c.body, "contentUrl");
        p["contentType"] = jInt(c.body, "contentType");
        p["duration"] = 0;
        p["coverUrl"] = "";
        p["createTime"] = timeText(nowMs()).toStdString();
        p["likeCount"] = 0;
        p["commentCount"] = 0;
        p["followCount"] = 0;
        p["showLocation"] = 0;
        p["locationText"] = "";
        p["distance"] = 0.0;
        p["onLine"] = 1;
        p["isCity"] = 1;
        p["anonymous"] = jInt(c.body, "anonymous") == 1 ? 1 : 0;
        p["isAi"] = 0;
        p["teenagerMode"] = 0;
        p["equippedFrameId"] = "";
        p["equippedTitleId"] = "";
        p["isLike"] = false;
        p["isCollect"] = false;
        p["isFollow"] = false;
        p["isSelf"] = true;
        Json topics = Json::array();
        if (c.body.contains("topics") && c.body["topics"].is_array())
            for (Json &t : c.body["topics"])
                if (t.is_object() && t.contains("id") && t["id"].is_number_integer())
                    topics.push_back(Json::object({{"id", t["id"]}, {"name", jText(t, "name")}, {"status", 1}}));
        p["topics"] = topics;
        _d["posts"].insert(_d["posts"].begin(), p);
        _d["comments"][std::to_string(idOf(p["id"]))] = Json::array();
        changed();
        return appOk(nullptr, "发布成功");
    });
}

// ---------------------------------------------------------------- mall, points, addresses

void DevBackend::addMallRoutes()
{
    on("GET", QStringLiteral("/app/product/category"), true, [this](Call &) { return appOk(_d["categories"], "查询成功"); });
    on("GET", QStringLiteral("/app/product/productList"), true, [this](Call &c) {
        const QString name = c.q(QStringLiteral("name")).trimmed();
        const std::int64_t category = c.qInt(QStringLiteral("categoryId"));
        const std::int64_t pageNum = std::max<std::int64_t>(1, c.qInt(QStringLiteral("pageNum"), 1));
        const std::int64_t pageSize = std::clamp<std::int64_t>(c.qInt(QStringLiteral("pageSize"), 20), 1, 100);
        Json all = Json::array();
        for (Json &p : _d["products"])
            if ((category <= 0 || idOf(p["categoryId"]) == category) &&
                (name.isEmpty() || QString::fromStdString(p["productName"].get<std::string>()).contains(name, Qt::CaseInsensitive)))
                all.push_back(p);
        Json rows = Json::array();
        const std::int64_t total = std::int64_t(all.size());
        for (std::int64_t i = (pageNum - 1) * pageSize; i < std::min(total, pageNum * pageSize); ++i)
            rows.push_back(all[std::size_t(i)]);
        return appRows(rows, total);
    });
    on("GET", QStringLiteral("/app/product/detail"), true, [this](Call &c) {
        const std::int64_t id = c.qInt(QStringLiteral("id"));
        for (Json &p : _d["products"]) {
            if (idOf(p["id"]) != id)
                continue;
            Json product = p;
            Json specs = Json::array(), images = Json::array();
            Json &skus = _d["skus"][std::to_string(id)];
            int order = 0;
            for (Json &s : skus) {
                for (const auto &[k, v] : s["specs"].items())
                    specs.push_back(Json::object({{"id", idOf(s["id"])}, {"productId", id}, {"specName", k}, {"specValue", v},
                                                  {"additionalPoints", s["pointsPrice"].get<double>() - p["pointsPrice"].get<double>()},
                                                  {"stockQuantity", s["stock"]}, {"sortOrder", ++order}, {"createdAt", p["createdAt"]}}));
            }
            for (int k = 0; k < 3; ++k)
                images.push_back(Json::object({{"id", id * 10 + k}, {"productId", id}, {"sortOrder", k}, {"isMain", k == 0 ? 1 : 0},
                                               {"imageUrl", std::string(kBaseMarker) + "/__dev/image/product-" + std::to_string(id) + (k ? "-" + std::to_string(k) : "") + ".png"},
                                               {"createdAt", p["createdAt"]}}));
            product["specs"] = specs;
            product["images"] = images;
            Json category = Json::object();
            for (Json &cat : _d["categories"])
                if (idOf(cat["id"]) == idOf(p["categoryId"]))
                    category = cat;
            return appOk(Json::object({{"product", product}, {"skuList", skus}, {"images", images}, {"category", category}}), "查询成功");
        }
        return appOk(nullptr, "商品不存在");
    });
    on("GET", QStringLiteral("/app/user/getUserBalance"), true, [this](Call &) {
        const std::int64_t points = idOf(_d["points"]);
        return appOk(Json::object({{"availablePoints", points}, {"frozenPoints", 0}, {"totalEarnedPoints", points + 3200},
                                   {"totalConsumedPoints", 3200}}));
    });
    on("POST", QStringLiteral("/app/points/createOrder"), true, [this](Call &c) {
        const std::int64_t spec = jInt(c.body, "specId");
        Json *sku = nullptr;
        for (const auto &[pid, list] : _d["skus"].items())
            for (Json &s : list)
                if (idOf(s["id"]) == spec)
                    sku = &s;
        if (!sku)
            return failure(500, QStringLiteral("规格不存在"));
        if (jText(c.body, "receiverName").empty())
            return failure(500, QStringLiteral("请填写收货地址"));
        const double points = (*sku)["pointsPrice"].get<double>();
        if (double(idOf(_d["points"])) < points)
            return failure(500, QStringLiteral("积分不足"));
        const std::int64_t id = newId();
        _d["orders"].push_back(Json::object({{"id", id}, {"status", 3}, {"createTime", nowMs()}, {"points", points},
                                             {"productName", jText(c.body, "productName")}, {"specId", spec}}));
        changed();
        if (_options.payAfterMs >= 0)
            QTimer::singleShot(_options.payAfterMs, this, [this, id] { command(QStringLiteral("pay %1").arg(id)); });
        return appOk(Json::object({{"orderId", id}}), "下单成功");
    });
    on("GET", QStringLiteral("/app/points/list"), true, [this](Call &) {
        Json rows = Json::array();
        Json &orders = _d["orders"];
        for (auto it = orders.rbegin(); it != orders.rend() && rows.size() < 20; ++it)
            rows.push_back(*it);
        return appRows(rows, std::int64_t(orders.size()));
    });
    on("POST", QStringLiteral("/app/points/cancelOrder"), true, [this](Call &c) {
        const std::int64_t id = jInt(c.body, "orderId");
        for (Json &o : _d["orders"])
            if (idOf(o["id"]) == id && idOf(o["status"]) == 3) {
                o["status"] = 2;
                changed();
                return appOk(nullptr, "订单已取消");
            }
        return failure(500, QStringLiteral("订单不可取消"));
    });
    on("GET", QStringLiteral("/app/address/list"), true, [this](Call &) { return appOk(_d["addresses"], "查询成功"); });
}

// ---------------------------------------------------------------- development controls

void DevBackend::addDevRoutes()
{
    auto control = [this](const QString &state) {
        return [this, state](Call &c) {
            const int n = forceQr(state, c.q(QStringLiteral("qrId")).trimmed(), state == QLatin1String("CONFIRMED"));
            return appOk(Json::object({{"changed", n}}));
        };
    };
    // Confirming touches only sessions the client has polled, so a caller can repeat it until it is seen.
    on("POST", QStringLiteral("/__dev/qr/confirm"), false, control(QStringLiteral("CONFIRMED")));
    on("POST", QStringLiteral("/__dev/qr/scan"), false, control(QStringLiteral("SCANNED")));
    on("POST", QStringLiteral("/__dev/qr/reject"), false, control(QStringLiteral("REJECTED")));
    on("POST", QStringLiteral("/__dev/qr/expire"), false, control(QStringLiteral("EXPIRED")));
    on("POST", QStringLiteral("/__dev/push"), false, [this](Call &c) {
        if (!c.body.is_object())
            return failure(400, QStringLiteral("body must be a JSON object"));
        pushToUser(c.body);
        return appOk(Json::object({{"connections", _authenticated.size()}}));
    });
    on("POST", QStringLiteral("/__dev/command"), false, [this](Call &c) {
        return appOk(Json::object({{"output", command(QString::fromUtf8(c.r.body).trimmed()).toStdString()}}));
    });
    on("GET", QStringLiteral("/__dev/state"), false, [this](Call &) {
        int polled = 0;
        for (const QrSession &s : std::as_const(_qr))
            polled += s.polled ? 1 : 0;
        return appOk(Json::object({{"qrSessions", _qr.size()}, {"qrPolled", polled},
                                   {"realtimeAuthenticated", _authenticated.size()}}));
    });
    on("GET", QStringLiteral("/__dev/avatar/*"), false, [this](Call &c) {
        const QString key = QStringLiteral("avatar/") + c.params.value(0);
        if (!_images.contains(key))
            _images.insert(key, avatarPng(c.params.value(0)));
        return FakeReply::raw(_images.value(key), "image/png");
    });
    on("GET", QStringLiteral("/__dev/image/*"), false, [this](Call &c) {
        const QString key = QStringLiteral("image/") + c.params.value(0);
        if (!_images.contains(key)) {
            if (_images.size() > 500)
                _images.clear();
            _images.insert(key, picturePng(c.params.value(0)));
        }
        return FakeReply::raw(_images.value(key), "image/png");
    });
    on("GET", QStringLiteral("/__dev/files/*"), false, [this](Call &c) {
        const QString name = c.params.value(0);
        if (!_files.contains(name))
            return FakeReply::raw("not found", "text/plain", 404);
        return FakeReply::raw(_files.value(name), mimeOf(name).toUtf8());
    });
}

// ---------------------------------------------------------------- realtime

bool DevBackend::onFrame(int connection, const Json &frame)
{
    const std::string type = jText(frame, "type");
    if (type == "AUTH") {
        const std::string token = jText(frame.value("data", Json::object()), "token");
        Json &tokens = _d["tokens"];
        if (!token.empty() && tokens.contains(token)) {
            _authenticated.insert(connection, idOf(tokens[token]));
            _fake.pushTo(connection, QStringLiteral(R"({"type":"AUTH_SUCCESS"})"));
            _fake.pushTo(connection, Json::object({{"type", "ONLINE_COUNT"}, {"data", Json::object({{"count", 1000 + int(_rng() % 500)}})}}));
            if (_options.log)
                std::printf("[dev-backend] realtime #%d authenticated\n", connection);
        } else {
            _authenticated.remove(connection);
            _fake.pushTo(connection, Json::object({{"type", "AUTH_FAIL"}, {"errorMsg", "登录已过期，请重新登录"}, {"reason", "token_expired"}}));
            if (_options.log)
                std::printf("[dev-backend] realtime #%d AUTH_FAIL (unknown token)\n", connection);
        }
        std::fflush(stdout);
        return true;
    }
    if (type == "HEARTBEAT") {
        _fake.pushTo(connection, QStringLiteral(R"({"type":"HEARTBEAT_ACK"})"));
        return true;
    }
    if (!_authenticated.contains(connection))
        return true; // nothing else before AUTH
    if (_options.log) {
        std::printf("[dev-backend] realtime #%d %s\n", connection, type.c_str());
        std::fflush(stdout);
    }
    if (type == "CHAT")
        onChat(connection, frame);
    else if (type == "GIFT")
        onGift(connection, frame);
    else if (type == "FRIEND_RESPONSE")
        onFriendResponse(frame);
    return true;
}

void DevBackend::pushToUser(const Json &frame)
{
    const QString text = QString::fromUtf8(expand(QByteArray::fromStdString(frame.dump())));
    for (auto it = _authenticated.cbegin(); it != _authenticated.cend(); ++it)
        _fake.pushTo(it.key(), text);
}

Json DevBackend::storeMessage(const std::string &cid, std::int64_t sender, std::int64_t receiver, const std::string &type,
                              const std::string &content, int status)
{
    Json m = Json::object();
    m["messageId"] = "m" + std::to_string(newId());
    m["conversationId"] = cid;
    m["senderId"] = sender;
    if (receiver > 0)
        m["receiverId"] = receiver;
    m["type"] = type;
    m["contentType"] = type;
    m["content"] = content;
    m["status"] = status;
    m["createdAt"] = nowMs();
    Json &list = _d["messages"][cid];
    if (!list.is_array())
        list = Json::array();
    list.push_back(m);
    changed();
    return m;
}

void DevBackend::onChat(int connection, const Json &frame)
{
    const std::int64_t me = _authenticated.value(connection);
    const Json data = frame.value("data", Json::object());
    std::string content = jText(data, "content");
    if (content.empty())
        content = jText(frame, "content");
    std::string type = QString::fromStdString(jText(data, "contentType")).toUpper().toStdString();
    if (type.empty())
        type = "TEXT";
    std::string cid = jText(frame, "conversationId");
    std::int64_t receiver = jInt(frame, "receiverId", jInt(data, "toUserId"));
    if (cid.rfind("g_", 0) != 0) {
        if (!hasUser(receiver) || receiver == me)
            return;
        if (inList("blockedMe", receiver)) {
            _fake.pushTo(connection, Json::object({{"type", "CHAT_BLOCKED"}, {"receiverId", receiver}}));
            return;
        }
        cid = ensureOneToOne(receiver)["conversationId"].get<std::string>();
    } else if (!conversation(cid)) {
        return;
    } else {
        receiver = 0;
    }
    const Json m = storeMessage(cid, me, receiver, type, content, 2);
    Json sent = Json::object({{"type", "CHAT_SENT"}, {"messageId", m["messageId"]}, {"senderId", me}});
    if (receiver > 0)
        sent["receiverId"] = receiver;
    sent["conversationId"] = cid;
    sent["content"] = content;
    sent["timestamp"] = m["createdAt"];
    sent["data"] = Json::object({{"contentType", type}, {"content", content}});
    _fake.pushTo(connection, sent);

    if (receiver > 0) {
        // The partner reads it, and a friend or the assistant answers now and then.
        const std::string mid = m["messageId"].get<std::string>();
        QTimer::singleShot(_options.readReceiptAfterMs, this, [this, cid, receiver, me] {
            for (Json &x : _d["messages"][cid])
                if (idOf(x["senderId"]) == me && idOf(x["status"]) < 3)
                    x["status"] = 3;
            changed();
            pushToUser(Json::object({{"type", "READ_RECEIPT"}, {"senderId", receiver}, {"receiverId", me}, {"conversationId", cid}}));
        });
        const bool assistant = inList("ai", receiver);
        const bool friendly = inList("friends", receiver) && _rng() % 2 == 0;
        if (assistant || friendly) {
            const std::string text = type != "TEXT" ? std::string("收到啦 👍")
                                     : assistant ? "小Q助手：关于「" + content + "」，我的建议是先休息一下，再慢慢来。"
                                                 : std::vector<std::string>{"哈哈，好的", "收到～", "嗯嗯，我也这么想", "稍等，我一会儿回你", "👍"}[_rng() % 5];
            replyLater(cid, receiver, text);
        }
    } else {
        Json &members = _d["groups"][cid.substr(2)]["members"];
        if (members.size() > 1 && _rng() % 3 == 0) {
            std::int64_t from = me;
            while (from == me)
                from = idOf(members[_rng() % members.size()]);
            replyLater(cid, from, "收到！");
        }
    }
}

void DevBackend::replyLater(const std::string &cid, std::int64_t from, const std::string &text)
{
    QTimer::singleShot(_options.replyAfterMs, this, [this, cid, from, text] {
        Json *conv = conversation(cid);
        if (!conv)
            return;
        const bool group = cid.rfind("g_", 0) == 0;
        const std::int64_t me = idOf(_d["me"]);
        const Json m = storeMessage(cid, from, group ? 0 : me, "TEXT", text, 1);
        (*conv)["unreadCount"] = idOf((*conv)["unreadCount"]) + 1;
        (*conv)["hidden"] = false;
        Json chat = Json::object({{"type", "CHAT"}, {"messageId", m["messageId"]}, {"senderId", from}});
        if (!group)
            chat["receiverId"] = me;
        chat["conversationId"] = cid;
        chat["content"] = text;
        chat["timestamp"] = m["createdAt"];
        chat["data"] = Json::object({{"contentType", "TEXT"}, {"content", text}});
        pushToUser(chat);
    });
}

void DevBackend::onGift(int connection, const Json &frame)
{
    const std::int64_t me = _authenticated.value(connection);
    const Json data = frame.value("data", Json::object());
    const std::int64_t receiver = jInt(frame, "receiverId", jInt(data, "toUserId"));
    const std::int64_t giftId = jInt(data, "giftId");
    const std::int64_t count = std::max<std::int64_t>(1, jInt(data, "count", 1));
    Json *gift = nullptr;
    for (Json &g : _d["gifts"])
        if (idOf(g["id"]) == giftId)
            gift = &g;
    if (!gift || !hasUser(receiver)) {
        _fake.pushTo(connection, Json::object({{"type", "GIFT_ERROR"}, {"errorMsg", "礼物不存在"}}));
        return;
    }
    const std::int64_t cost = idOf((*gift)["price"]) * count;
    if (cost > idOf(_d["points"])) {
        _fake.pushTo(connection, Json::object({{"type", "GIFT_ERROR"}, {"errorMsg", "积分不足，赠送失败"}}));
        return;
    }
    _d["points"] = idOf(_d["points"]) - cost;
    const std::string cid = ensureOneToOne(receiver)["conversationId"].get<std::string>();
    std::string message = jText(data, "message");
    if (message.empty())
        message = "送给你";
    Json content = Json::object({{"giftId", giftId}, {"name", (*gift)["name"]}, {"picUrl", (*gift)["icon"]},
                                 {"animation", (*gift)["animation"]}, {"count", count}, {"remark", message}});
    const Json m = storeMessage(cid, me, receiver, "GIFT", content.dump(), 2);
    _fake.pushTo(connection, Json::object({{"type", "GIFT_SENT"}, {"messageId", m["messageId"]}, {"senderId", me},
                                           {"receiverId", receiver}, {"conversationId", cid}, {"timestamp", m["createdAt"]},
                                           {"data", Json::object({{"giftId", giftId}, {"count", count}, {"message", message},
                                                                  {"giftName", (*gift)["name"]}, {"picUrl", (*gift)["icon"]},
                                                                  {"animation", (*gift)["animation"]}})}}));
}

void DevBackend::onFriendResponse(const Json &frame)
{
    const Json data = frame.value("data", Json::object());
    const std::int64_t id = jInt(data, "requestId");
    const std::string action = jText(data, "action");
    for (Json &r : _d["friendRequests"]) {
        if (idOf(r["id"]) != id || r["status"] != "pending")
            continue;
        r["status"] = action == "accept" ? "accepted" : "rejected";
        if (action == "accept") {
            setInList("friends", idOf(r["senderId"]), true);
            ensureOneToOne(idOf(r["senderId"]));
        }
        changed();
        pushToUser(Json::object({{"type", "FRIEND_RESPONSE_NOTIFY"}, {"data", Json::object({{"requestId", id}, {"action", action}})}}));
        return;
    }
}

void DevBackend::pushPresence(std::int64_t userId, bool online)
{
    user(userId)["online"] = online;
    if (!online)
        user(userId)["lastSeenMillis"] = nowMs();
    changed();
    Json frame = Json::object({{"type", "FRIEND_PRESENCE"}, {"senderId", userId}, {"data", Json::object({{"userId", userId}, {"online", online}})}});
    pushToUser(frame);
}

void DevBackend::pushNoticeCount(const std::string &code)
{
    const int category = categoryOfCode(code);
    std::int64_t unread = 0;
    for (Json &n : _d["notices"])
        if (idOf(n["category"]) == category && idOf(n["isRead"]) == 0 && n["messageType"] == code)
            ++unread;
    if (code == "FOLLOW" || code == "FANS") // one category, one counter
        for (Json &n : _d["notices"])
            if (idOf(n["category"]) == category && idOf(n["isRead"]) == 0 && n["messageType"] != code)
                ++unread;
    pushToUser(Json::object({{"type", "NOTICE_UNREAD"}, {"data", Json::object({{"noticeCode", code}, {"count", unread}})}}));
}

void DevBackend::periodicPush()
{
    if (_authenticated.isEmpty())
        return;
    Json &friends = _d["friends"];
    switch (_pushTurn++ % 3) {
    case 0:
    case 1: {
        if (friends.empty())
            return;
        const std::int64_t id = idOf(friends[_rng() % friends.size()]);
        pushPresence(id, !user(id)["online"].get<bool>());
        break;
    }
    default: {
        const std::int64_t from = idOf(friends.empty() ? _d["me"] : friends[_rng() % friends.size()]);
        Json &u = user(from);
        Json n = Json::object();
        n["id"] = newId();
        n["category"] = 7;
        n["userId"] = from;
        n["targetUserId"] = idOf(_d["me"]);
        n["isRead"] = 0;
        n["isDeleted"] = 0;
        n["messageType"] = "LIKE";
        n["title"] = "收到点赞";
        n["content"] = u["nickname"].get<std::string>() + " 赞了你的动态";
        n["refId"] = "2003";
        n["extraData"] = "";
        n["readTime"] = "";
        n["sendTime"] = timeText(nowMs()).toStdString();
        n["createTime"] = n["sendTime"];
        _d["notices"].push_back(n);
        changed();
        pushNoticeCount("LIKE");
        break;
    }
    }
}

// ---------------------------------------------------------------- console

QString DevBackend::command(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0).toLower();
    auto rest = [&line](int from) { return line.section(QLatin1Char(' '), from, -1, QString::SectionSkipEmpty); };
    if (verb.isEmpty())
        return {};
    if (verb == QLatin1String("help"))
        return QStringLiteral(
            "commands:\n"
            "  confirm | scan | reject | expire   change every QR session shown now\n"
            "  chat <userId> <text>               a message from a demo user to the signed-in user\n"
            "  presence <userId> on|off           a friend comes online or leaves\n"
            "  notice FOLLOW|FANS|COMMENT|LIKE|COLLECT|ORDER   a new notice of that kind\n"
            "  apply <userId>                     a new friend request\n"
            "  pay <orderId> | close <orderId>    settle an order\n"
            "  push <json>                        send any frame to the signed-in client\n"
            "  kick                               FORCE_LOGOUT (device_conflict)\n"
            "  save | quit");
    if (verb == QLatin1String("confirm") || verb == QLatin1String("scan") || verb == QLatin1String("reject") ||
        verb == QLatin1String("expire")) {
        const QString state = verb == QLatin1String("confirm") ? QStringLiteral("CONFIRMED")
                              : verb == QLatin1String("scan")  ? QStringLiteral("SCANNED")
                              : verb == QLatin1String("reject") ? QStringLiteral("REJECTED")
                                                                : QStringLiteral("EXPIRED");
        return QStringLiteral("%1 QR session(s) now %2").arg(forceQr(state, words.value(1), false)).arg(state);
    }
    if (verb == QLatin1String("chat") && words.size() >= 3) {
        const std::int64_t from = words[1].toLongLong();
        if (!hasUser(from) || from == idOf(_d["me"]))
            return QStringLiteral("no such demo user");
        const std::string cid = ensureOneToOne(from)["conversationId"].get<std::string>();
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
    if (verb == QLatin1String("notice") && words.size() >= 2) {
        const std::string code = words[1].toUpper().toStdString();
        if (std::find(std::begin(kNoticeCodes), std::end(kNoticeCodes), code) == std::end(kNoticeCodes))
            return QStringLiteral("unknown notice kind");
        Json n = Json::object();
        n["id"] = newId();
        n["category"] = categoryOfCode(code);
        n["userId"] = 10002;
        n["targetUserId"] = idOf(_d["me"]);
        n["isRead"] = 0;
        n["isDeleted"] = 0;
        n["messageType"] = code;
        n["title"] = "新的通知";
        n["content"] = "这是一条 " + code + " 通知";
        n["refId"] = code == "COMMENT" || code == "COLLECT" ? "2003" : "10002";
        n["extraData"] = "";
        n["readTime"] = "";
        n["sendTime"] = timeText(nowMs()).toStdString();
        n["createTime"] = n["sendTime"];
        _d["notices"].push_back(n);
        changed();
        pushNoticeCount(code);
        return QStringLiteral("pushed");
    }
    if (verb == QLatin1String("apply") && words.size() >= 2) {
        const std::int64_t from = words[1].toLongLong();
        if (!hasUser(from))
            return QStringLiteral("no such demo user");
        _d["friendRequests"].push_back(Json::object({{"id", newId()}, {"senderId", from}, {"receiverId", idOf(_d["me"])},
                                                     {"status", "pending"}, {"message", "你好，加个好友吧"},
                                                     {"createTime", timeText(nowMs()).toStdString()}}));
        changed();
        pushToUser(Json::object({{"type", "FRIEND_APPLY_NOTIFY"}, {"senderId", from}}));
        return QStringLiteral("pushed");
    }
    if ((verb == QLatin1String("pay") || verb == QLatin1String("close")) && words.size() >= 2) {
        const std::int64_t id = words[1].toLongLong();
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
        return QStringLiteral("no pending order %1").arg(id);
    }
    if (verb == QLatin1String("push") && words.size() >= 2) {
        const std::string text = rest(1).toStdString();
        const Json frame = Json::parse(text, nullptr, false);
        if (!frame.is_object())
            return QStringLiteral("not a JSON object");
        pushToUser(frame);
        return QStringLiteral("pushed to %1 connection(s)").arg(_authenticated.size());
    }
    if (verb == QLatin1String("kick")) {
        pushToUser(Json::object({{"type", "FORCE_LOGOUT"}, {"reason", "device_conflict"}}));
        return QStringLiteral("pushed");
    }
    if (verb == QLatin1String("save"))
        return save() ? QStringLiteral("saved") : QStringLiteral("saving failed");
    if (verb == QLatin1String("quit") || verb == QLatin1String("exit")) {
        emit quitRequested();
        return QStringLiteral("bye");
    }
    return QStringLiteral("unknown command (try help)");
}

} // namespace qvl::dev
