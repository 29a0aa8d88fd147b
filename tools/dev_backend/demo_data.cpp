/*
 * Builds the whole demo dataset as one JSON object: users and their relations, groups, one-to-one
 * and group conversations with messages, friend requests, gifts, topics, posts with threaded
 * comments, notices, and the mall's categories, products, SKUs and addresses. createDemoData fills
 * each section in turn from fixed tables. It draws varying values from one mt19937 with a fixed
 * seed and takes ids from one counter, so for a given now the output is the same on every run.
 * Adding, removing or reordering any pick() or id() call shifts every value generated after it.
 * commentRecord and noticeRecord shape single records, and timeText and isoText format epoch
 * milliseconds.
 */
#include "demo_data.h"

#include <QDateTime>
#include <random>
#include <string>
#include <vector>

namespace qvl::dev {

namespace {

// Every demo asset URL starts with this marker. avatar and picture add a path under /__dev/ and a
// .png suffix, so avatar(10002) gives B + "/__dev/avatar/10002.png".
const std::string B = kBaseMarker;

std::string avatar(std::int64_t id) { return B + "/__dev/avatar/" + std::to_string(id) + ".png"; }
std::string picture(const std::string &name) { return B + "/__dev/image/" + name + ".png"; }

// One row of kPeople. createDemoData derives every other user field, such as birthday, counts and
// flags, from the id and these values.
struct Person {
    std::int64_t id;
    const char *name;
    const char *slogan;
    const char *sex; // "1" male, "2" female
    int age;
    bool online;
    const char *city;
};

// The signed-in user first, then everyone else.
const std::vector<Person> kPeople = {
    {kMeId, "开发者小K", "写代码，也写生活", "1", 27, true, "上海"},
    {10002, "林小雨", "今天也要元气满满", "2", 24, true, "杭州"},
    {10003, "陈子墨", "山高水长，慢慢走", "1", 29, false, "北京"},
    {10004, "张晓峰", "周末爬山，工作日搬砖", "1", 31, true, "上海"},
    {10005, "李思琪", "喜欢猫和咖啡", "2", 26, false, "成都"},
    {10006, "赵可欣", "摄影爱好者", "2", 23, true, "广州"},
    {10007, "周明轩", "跑步中，勿扰", "1", 28, false, "深圳"},
    {10008, "孙悦", "读书，旅行，发呆", "2", 30, true, "南京"},
    {10009, "吴昊", "篮球是信仰", "1", 25, false, "武汉"},
    {10010, "郑雪", "做一个温柔的人", "2", 22, true, "西安"},
    {10011, "冯磊", "吃货一枚", "1", 33, false, "重庆"},
    {10012, "钱多多", "欢迎合作", "1", 35, false, "上海"},
    {10013, "黄小明", "", "1", 20, false, "长沙"},
    {10014, "小Q助手", "你的 AI 聊天伙伴，有问必答", "2", 1, true, "云端"},
    {10015, "Quorvel 官方", "Quorvel 官方账号，活动与公告", "1", 5, true, "上海"},
    {10016, "何佳", "新朋友你好", "2", 24, true, "苏州"},
    {10017, "马超", "认真生活", "1", 27, false, "天津"},
};

// Pool for random text in one-to-one chats, including the signed-in user's side of the chat with
// 10014.
const std::vector<const char *> kLines = {
    "在吗？", "在的，怎么啦", "周末有空一起吃饭吗", "好呀，去哪家？", "上次那家火锅不错", "哈哈，我也想吃",
    "你看到新闻了吗", "看到了，太离谱了", "今天加班到好晚", "辛苦啦，早点休息", "明天见！", "晚安～",
    "这个方案我再改一下", "收到，改完发我", "帮我带杯咖啡可以吗", "没问题，要拿铁吗", "要燕麦拿铁，谢谢！",
    "照片拍得真好看", "谢谢，用的新镜头", "下周出差去北京", "注意保暖，那边降温了", "刚跑完五公里",
    "厉害了，坚持住", "推荐一本书呗", "《人类简史》挺好看", "我去找来看看", "哈哈哈哈笑死我了", "真的假的",
    "电影几点开始？", "七点半，别迟到", "已经出门了", "路上小心", "好久不见，最近怎么样", "还不错，忙着搬家",
    "需要帮忙就说", "谢谢，周六可能要麻烦你", "包在我身上", "这周的会议改到周四了", "好的，我记一下",
    "生日快乐！🎂",
};

// Pool for every group message.
const std::vector<const char *> kGroupLines = {
    "大家周六几点集合？", "八点地铁站见", "我带水和零食", "天气预报说有小雨", "那带上雨衣", "收到！",
    "这次路线走哪条？", "走东线，风景好一点", "我可能晚到十分钟", "没事，等你", "@所有人 记得带身份证",
    "上次的照片发群里了", "新版本下周一上线", "测试环境已经部署好了", "这个需求再讨论一下", "同意",
};

// Builds one chat message. receiverId is left out when receiver is 0 or less, which is how group
// messages are made. type is written to both type and contentType. Non-text callers pass a JSON
// object already serialized to a string as content.
Json message(const std::string &mid, const std::string &cid, std::int64_t sender, std::int64_t receiver,
             const std::string &type, const std::string &content, int status, std::int64_t at)
{
    Json m = Json::object();
    m["messageId"] = mid;
    m["conversationId"] = cid;
    m["senderId"] = sender;
    if (receiver > 0)
        m["receiverId"] = receiver;
    m["type"] = type;
    m["contentType"] = type;
    m["content"] = content;
    m["status"] = status;
    m["createdAt"] = at;
    return m;
}

// Gives the same id whatever the argument order: (10005, 10002) and (10002, 10005) both give
// "10002_10005".
std::string oneToOneId(std::int64_t a, std::int64_t b)
{
    return std::to_string(std::min(a, b)) + "_" + std::to_string(std::max(a, b));
}

} // namespace

// Copies the author's nickname and avatar from a user object. createTime is formatted from atMs
// while timeAgo is stored as given, so the two need not agree. Reply target fields default to an
// empty name and user 0, and children starts empty.
Json commentRecord(std::int64_t id, std::int64_t postId, std::int64_t authorId, const Json &author, const std::string &text,
                   std::int64_t atMs, const char *timeAgo, int likeCount)
{
    Json c = Json::object();
    c["id"] = id;
    c["dynamicId"] = postId;
    // A top-level comment has no "parentId" or "rootId"; a reply gets both.
    c["userId"] = authorId;
    c["nickName"] = author["nickname"];
    c["userAvatar"] = author["avatar"];
    c["userStatus"] = 0;
    c["content"] = text;
    c["createTime"] = timeText(atMs).toStdString();
    c["timeAgo"] = timeAgo;
    c["likeCount"] = likeCount;
    c["isLike"] = false;
    c["replyToNickName"] = "";
    c["replyToUserId"] = 0;
    c["anonymous"] = false;
    c["topWeight"] = 0;
    c["isTop"] = false;
    c["children"] = Json::array();
    return c;
}

// to is the recipient and from the sender. read is stored as 1 or 0. A read notice gets a readTime
// one hour after atMs; an unread one gets an empty string. createTime copies sendTime.
Json noticeRecord(std::int64_t id, int category, const std::string &code, std::int64_t to, std::int64_t from,
                  const std::string &title, const std::string &content, const std::string &refId, bool read,
                  std::int64_t atMs)
{
    Json n = Json::object();
    n["id"] = id;
    n["category"] = category;
    n["userId"] = to;
    n["targetUserId"] = from;
    n["isRead"] = read ? 1 : 0;
    n["isDeleted"] = 0;
    n["messageType"] = code;
    n["title"] = title;
    n["content"] = content;
    n["refId"] = refId;
    n["extraData"] = "";
    n["readTime"] = read ? timeText(atMs + 3600 * 1000).toStdString() : "";
    n["sendTime"] = timeText(atMs).toStdString();
    n["createTime"] = n["sendTime"];
    return n;
}

// Uses the local time zone, to the second, with a space between date and time.
QString timeText(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Like timeText but with a literal T between date and time and no zone offset.
QString isoText(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// now is in epoch milliseconds, and every generated time is an offset back from it.
Json createDemoData(std::int64_t now)
{
    std::mt19937 rng(20240501);
    // pick(n) returns a uniform index in [0, n-1], so n must be at least 1. Each call advances
    // rng.
    auto pick = [&rng](std::size_t n) { return std::size_t(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)); };
    // These durations are in milliseconds, to match now.
    const std::int64_t minute = 60 * 1000, hour = 60 * minute, day = 24 * hour;
    std::int64_t nextId = 1000;
    // Pre-increments, so the first id is 1001 and nextId always holds the last id issued. Message,
    // request, comment, reply and notice ids all come from this one counter.
    auto id = [&nextId] { return ++nextId; };

    Json d = Json::object();
    d["me"] = kMeId;
    d["points"] = 12880;

    // People.
    Json users = Json::object();
    for (const Person &p : kPeople) {
        Json u = Json::object();
        u["userId"] = p.id;
        u["nickname"] = p.name;
        u["avatar"] = avatar(p.id);
        u["slogan"] = p.slogan;
        u["sex"] = p.sex;
        u["age"] = p.age;
        u["online"] = p.online;
        u["userStatus"] = 0;
        u["ip"] = p.city;
        // The year is 2024 minus age. The month, "0" + (1 + id % 9), runs 01–09. The day, "1" + id
        // % 10, runs 10–19.
        u["birthday"] = std::to_string(2024 - p.age) + "-0" + std::to_string(1 + p.id % 9) + "-1" + std::to_string(p.id % 10);
        u["background"] = picture("bg-" + std::to_string(p.id));
        // Three labels: the second depends on whether the id is odd, the third on whether it is a
        // multiple of 3.
        u["labels"] = Json::array({"旅行", p.id % 2 ? "摄影" : "音乐", p.id % 3 ? "美食" : "运动"});
        u["followCount"] = int(20 + p.id % 37);
        u["fansCount"] = int(40 + (p.id * 7) % 300);
        u["giftCount"] = int(p.id % 23);
        u["registerDays"] = int(100 + (p.id * 13) % 900);
        // VIP when id % 4 == 1, as for 10005 and 10009. Only 10015 is verified.
        u["isVip"] = p.id % 4 == 1;
        u["isAuth"] = p.id == 10015;
        u["inviteCode"] = "QV" + std::to_string(p.id);
        // Online users were last seen now; others were seen (id % 11 + 1) hours ago. For 10003,
        // 10003 % 11 is 4, so 5 hours.
        u["lastSeenMillis"] = now - (p.online ? 0 : (p.id % 11 + 1) * hour);
        users[std::to_string(p.id)] = u;
    }
    users["10012"]["userStatus"] = 1; // a cancelled account
    users["10009"]["teenagerMode"] = 1; // refuses private chats
    d["users"] = users;

    // The relation lists hold user ids whose decimal strings are the keys of users.
    d["friends"] = Json::array({10002, 10003, 10004, 10005, 10006, 10007});
    d["following"] = Json::array({10002, 10003, 10008, 10009, 10015});
    d["followers"] = Json::array({10002, 10003, 10010, 10011, 10016});
    d["blocks"] = Json::array({10012, 10013});
    d["blockedMe"] = Json::array({10007});
    d["ai"] = Json::array({10014});
    d["official"] = Json::array({10015});
    d["remarks"] = Json::object({{"10003", "子墨（大学同学）"}});

    // Groups.
    Json groups = Json::object();
    groups["5001"] = Json::object({{"groupId", "5001"}, {"groupName", "周末爬山群"},
                                   {"members", Json::array({kMeId, 10002, 10003, 10004, 10005})}});
    groups["5002"] = Json::object({{"groupId", "5002"}, {"groupName", "产品讨论组"},
                                   {"members", Json::array({kMeId, 10006, 10007, 10008})}});
    d["groups"] = groups;

    // Conversations and their messages, oldest first.
    Json conversations = Json::array();
    Json messages = Json::object();
    // Each chat has count messages, of which the last unread may be marked unread. pinned and
    // muted are copied to the conversation.
    struct Chat {
        std::int64_t partner;
        int count;
        int unread;
        bool pinned;
        bool muted;
    };
    const std::vector<Chat> chats = {
        {10002, 120, 3, true, false}, {10003, 45, 0, false, false}, {10004, 30, 1, false, false},
        {10005, 24, 0, false, true},  {10006, 18, 2, false, false}, {10014, 12, 0, false, false},
        {10015, 6, 1, false, false},
    };
    for (const Chat &c : chats) {
        const std::string cid = oneToOneId(kMeId, c.partner);
        Json list = Json::array();
        // Each chat starts six days back plus 0–11 hours. step spreads count messages over the
        // span up to ten minutes before now.
        std::int64_t t = now - 6 * day + std::int64_t(pick(12)) * hour;
        const std::int64_t step = (now - t - 10 * minute) / c.count;
        for (int i = 0; i < c.count; ++i) {
            // Each advance is at least step/2 and less than step, so times rise strictly and the
            // last message stays before now minus ten minutes. pick needs step/2 to be at least 1.
            t += step / 2 + std::int64_t(pick(std::size_t(step / 2)));
            // Partner 10015 is always the sender; for the other chats, a coin flip picks the
            // sender.
            const bool mine = c.partner != 10015 && pick(2) == 0;
            const std::int64_t from = mine ? kMeId : c.partner, to = mine ? c.partner : kMeId;
            // Only the partner's messages within the last c.unread positions are unread.
            const bool unreadOne = !mine && i >= c.count - c.unread;
            // My messages get status 2 if they are among the last two and 3 otherwise. The
            // partner's get 1 if unread and 2 otherwise.
            const int status = mine ? (i >= c.count - 2 ? 2 : 3) : (unreadOne ? 1 : 2);
            const std::string mid = "m" + std::to_string(id());
            // For 10015 no value is drawn, so rng advances fewer times in that chat. Otherwise 0
            // gives an image, 1 a voice clip, 2 a gift, and 3 a contact card only in the chat with
            // 10002; everything else is text. The chat with 10014 draws a kind but ignores it.
            const std::size_t kind = c.partner == 10015 ? 0 : pick(20);
            if (c.partner == 10015) {
                list.push_back(message(mid, cid, from, to, "TEXT",
                                       "【官方公告】第 " + std::to_string(i + 1) + " 期积分活动开启，参与即可领取积分。",
                                       status, t));
            } else if (c.partner == 10014) {
                // The signed-in user's turns are random lines; the partner always answers with the
                // same fixed reply.
                list.push_back(message(mid, cid, from, to, "TEXT",
                                       mine ? kLines[pick(kLines.size())] : "我是小Q助手，很高兴为你解答：这是个好问题！",
                                       status, t));
            } else if (kind == 0) {
                Json content = Json::object({{"fileUrl", picture("chat-" + mid)}});
                list.push_back(message(mid, cid, from, to, "IMAGE", content.dump(), status, t));
            } else if (kind == 1) {
                // Voice clips last 3–22 units.
                Json content = Json::object({{"fileUrl", B + "/__dev/files/voice-" + mid + ".mp3"}, {"duration", 3 + int(pick(20))}});
                list.push_back(message(mid, cid, from, to, "VOICE", content.dump(), status, t));
            } else if (kind == 2) {
                // Gift messages name gift id 1 with the gift-1 picture, the first entry of the
                // gift table below, and carry a count of 1–3.
                Json content = Json::object({{"giftId", 1}, {"name", "玫瑰"}, {"picUrl", picture("gift-1")}, {"count", 1 + int(pick(3))}, {"remark", "送给你"}});
                list.push_back(message(mid, cid, from, to, "GIFT", content.dump(), status, t));
            } else if (kind == 3 && c.partner == 10002) {
                Json content = Json::object({{"userId", 10016}, {"nickname", "何佳"}, {"avatar", avatar(10016)}, {"sex", "2"}, {"slogan", "新朋友你好"}});
                list.push_back(message(mid, cid, from, to, "USER_CARD", content.dump(), status, t));
            } else {
                list.push_back(message(mid, cid, from, to, "TEXT", kLines[pick(kLines.size())], status, t));
            }
        }
        messages[cid] = list;
        Json conv = Json::object();
        conv["conversationId"] = cid;
        conv["type"] = 1;
        conv["participants"] = Json::array({kMeId, c.partner});
        conv["unreadCount"] = c.unread;
        conv["mentionCount"] = 0;
        conv["isPinned"] = c.pinned;
        conv["isMuted"] = c.muted;
        conversations.push_back(conv);
    }
    // Each group becomes a conversation with id "g_" + group id. Its messages pass receiver 0, so
    // they have no receiverId.
    for (const auto &[gid, g] : groups.items()) {
        const std::string cid = "g_" + gid;
        const Json &members = g["members"];
        Json list = Json::array();
        // Group 5001 gets 60 messages and 5002 gets 40. They are spread over the last five days by
        // the same stepping as the one-to-one chats and end before now minus thirty minutes.
        const int count = gid == "5001" ? 60 : 40;
        std::int64_t t = now - 5 * day;
        const std::int64_t step = (now - t - 30 * minute) / count;
        for (int i = 0; i < count; ++i) {
            t += step / 2 + std::int64_t(pick(std::size_t(step / 2)));
            // The sender is drawn from the group's members, which include the signed-in user.
            const std::int64_t from = members[pick(members.size())].get<std::int64_t>();
            // My messages get status 3. Others' messages get 1 if they are among the last five in
            // 5001, and 2 otherwise. The unreadCount and mentionCount below are fixed values, not
            // counted from these messages.
            const int status = from == kMeId ? 3 : (i >= count - 5 && gid == "5001" ? 1 : 2);
            list.push_back(message("m" + std::to_string(id()), cid, from, 0, "TEXT", kGroupLines[pick(kGroupLines.size())], status, t));
        }
        messages[cid] = list;
        Json conv = Json::object();
        conv["conversationId"] = cid;
        conv["type"] = 2;
        conv["participants"] = members;
        conv["groupId"] = gid;
        conv["unreadCount"] = gid == "5001" ? 5 : 0;
        conv["mentionCount"] = gid == "5001" ? 1 : 0;
        conv["isPinned"] = false;
        conv["isMuted"] = gid == "5002";
        conversations.push_back(conv);
    }
    d["conversations"] = conversations;
    d["messages"] = messages;

    // Friend requests: two received and waiting, one answered, one sent.
    Json requests = Json::array();
    // Each request takes a fresh id and stores its time formatted by timeText.
    auto request = [&](std::int64_t from, std::int64_t to, const char *status, const char *text, std::int64_t at) {
        requests.push_back(Json::object({{"id", id()}, {"senderId", from}, {"receiverId", to}, {"status", status},
                                         {"message", text}, {"createTime", timeText(at).toStdString()}}));
    };
    request(10016, kMeId, "pending", "你好，我是何佳，通过搜索找到你", now - 2 * hour);
    request(10010, kMeId, "pending", "我们在爬山群见过", now - day);
    request(10011, kMeId, "accepted", "加个好友吧", now - 3 * day);
    request(kMeId, 10017, "pending", "你好，我是小K", now - 5 * hour);
    d["friendRequests"] = requests;

    // Gifts.
    Json gifts = Json::array();
    const std::vector<std::tuple<const char *, int, int>> giftList = {
        {"玫瑰", 10, 1}, {"咖啡", 50, 1}, {"蛋糕", 200, 2}, {"跑车", 1000, 3}, {"城堡", 5000, 4}, {"钻戒", 99, 2},
    };
    // Gift ids run 1–6 in table order with a matching gift-N icon. Only the sixth (index 5) has
    // currencyType 2.
    for (std::size_t i = 0; i < giftList.size(); ++i) {
        const auto &[name, price, level] = giftList[i];
        gifts.push_back(Json::object({{"id", int(i + 1)}, {"name", name}, {"icon", picture("gift-" + std::to_string(i + 1))},
                                      {"price", price}, {"animation", ""}, {"level", level}, {"currencyType", i == 5 ? 2 : 1}}));
    }
    d["gifts"] = gifts;

    // Topics and posts, newest first.
    Json topics = Json::array();
    const std::vector<const char *> topicNames = {"周末去哪儿", "今日穿搭", "美食探店", "运动打卡", "读书笔记", "摄影分享"};
    // A topic's id is its index plus 1, which is the topic number used in postList.
    for (std::size_t i = 0; i < topicNames.size(); ++i)
        topics.push_back(Json::object({{"id", int(i + 1)}, {"name", topicNames[i]}, {"status", 1}}));
    d["topics"] = topics;

    // Author, text, pictures (-1: a video) and topic (its position in topicNames plus 1; 0: none). Every
    // topic has posts, so a topic found by the global search lists some.
    const std::vector<std::tuple<std::int64_t, const char *, int, int>> postList = {
        {10002, "周末去西湖走了一圈，荷花开得正好 🌸", 3, 1},
        {10006, "新入的镜头，随手拍几张", 4, 6},
        {kMeId, "第一次用 Quorvel 发动态，大家好！", 1, 0},
        {10004, "爬山打卡，终于登顶了！", 2, 4},
        {10008, "最近在读的书，推荐给大家", 0, 5},
        {10003, "北京的秋天真的太美了，今天的穿搭也很应景", 2, 2},
        {10015, "【官方】积分商城上新啦，快来兑换好礼", 1, 0},
        {10009, "今天投篮手感火热 🏀", 0, 4},
        {10005, "家里的猫又在捣乱了", 3, 0},
        {10010, "下班路上的晚霞", 1, 6},
        {kMeId, "周末写了个小工具，效率翻倍", 0, 0},
        {10011, "重庆火锅，永远的神", 2, 3},
        {10014, "小Q助手提示：每天喝够八杯水哦", 0, 0},
        {10007, "半程马拉松完赛！", 1, 4},
        {10006, "旅行照片六连拍，哪张最好看？", 6, 1},
        {10002, "九宫格：一周的早餐", 9, 3},
        {10004, "骑行视频，风景太美了", -1, 4},
    };
    Json posts = Json::array();
    Json comments = Json::object();
    // t starts twenty minutes before now and moves back 3–7 hours after each post, so createTime
    // falls as i grows.
    std::int64_t t = now - 20 * minute;
    for (std::size_t i = 0; i < postList.size(); ++i) {
        const auto &[author, text, images, topic] = postList[i];
        // Post ids run from 2001 in table order. The notices below refer to 2003 and 2011, the
        // signed-in user's posts at indexes 2 and 10.
        const std::int64_t pid = 2001 + std::int64_t(i);
        const Json &u = users[std::to_string(author)];
        Json p = Json::object();
        p["id"] = pid;
        p["userId"] = author;
        p["userName"] = u["nickname"];
        p["nickName"] = u["nickname"];
        p["userAvatar"] = u["avatar"];
        p["userStatus"] = 0;
        p["content"] = text;
        std::string urls;
        // Pictures are joined with commas. Post 2004, with two pictures, lists post-2004-0 then
        // post-2004-1.
        for (int k = 0; k < images; ++k)
            urls += (k ? "," : "") + picture("post-" + std::to_string(pid) + "-" + std::to_string(k));
        // -1 images: a video, opened outside with the system's player; its cover is drawn here.
        const bool video = images < 0;
        p["contentUrl"] = video ? "https://media.example.com/demo/ride.mp4" : urls;
        // contentType is 1 for pictures or a video (images -1) and 0 for text only.
        p["contentType"] = images != 0 ? 1 : 0;
        p["duration"] = video ? 42 : 0;
        p["coverUrl"] = video ? picture("video-" + std::to_string(pid)) : "";
        p["createTime"] = timeText(t).toStdString();
        p["likeCount"] = int(3 + pick(120));
        p["commentCount"] = 0;
        p["followCount"] = int(pick(40));
        // Every third post (i = 0, 3, 6, …) shows a location: the author's ip city and a distance
        // of 1200.5 + 310·i, so i = 3 gives 2130.5.
        p["showLocation"] = i % 3 == 0 ? 1 : 0;
        p["locationText"] = i % 3 == 0 ? u["ip"].get<std::string>() : "";
        p["distance"] = i % 3 == 0 ? 1200.5 + double(i) * 310.0 : 0.0;
        p["onLine"] = u["online"].get<bool>() ? 1 : 0;
        p["isCity"] = u["ip"] == "上海" ? 1 : 0;
        p["anonymous"] = 0;
        p["isAi"] = author == 10014 ? 1 : 0;
        p["teenagerMode"] = 0;
        p["equippedFrameId"] = "";
        p["equippedTitleId"] = "";
        // isLike is set when i % 4 == 1, and isCollect when i % 5 == 2.
        p["isLike"] = i % 4 == 1;
        p["isCollect"] = i % 5 == 2;
        p["isFollow"] = false; // derived from the follow list when answered
        p["isSelf"] = author == kMeId;
        p["topics"] = Json::array();
        // Copies the topic object at index topic - 1; topic 0 leaves the list empty.
        if (topic > 0)
            p["topics"].push_back(topics[std::size_t(topic - 1)]);
        posts.push_back(p);

        // Two threads of comments, the first with a reply.
        Json list = Json::array();
        // i % 3 gives each post 0, 1 or 2 threads.
        const int threads = int(i % 3);
        for (int k = 0; k < threads; ++k) {
            // The commenter is drawn from four users plus the signed-in user.
            const std::int64_t who = std::vector<std::int64_t>{10002, 10003, 10004, 10005, kMeId}[pick(5)];
            const Json &cu = users[std::to_string(who)];
            const std::int64_t cidn = id();
            const std::string text = std::vector<const char *>{"太好看了！", "羡慕了", "下次带上我", "赞一个 👍", "哈哈哈"}[pick(5)];
            const int likes = int(pick(10));
            // Every thread comment is timed five minutes after its post and carries the same fixed
            // timeAgo.
            Json c = commentRecord(cidn, pid, who, cu, text, t + 5 * minute, "1小时前", likes);
            // Only the first thread gets replies. r copies c and is the post author's answer, with
            // parentId and rootId both set to the thread's id. rr copies r, so it keeps that
            // rootId but takes r as its parent and answers back from the commenter. Both replies
            // sit side by side in the thread's children.
            if (k == 0) {
                Json r = c;
                r["id"] = id();
                r["parentId"] = cidn;
                r["rootId"] = cidn;
                r["userId"] = author;
                r["nickName"] = u["nickname"];
                r["userAvatar"] = u["avatar"];
                r["content"] = "谢谢～";
                r["replyToNickName"] = cu["nickname"];
                r["replyToUserId"] = who;
                r["likeCount"] = 0;
                c["children"].push_back(r);
                // A reply to that reply, in the same thread.
                Json rr = r;
                rr["id"] = id();
                rr["parentId"] = r["id"];
                rr["userId"] = who;
                rr["nickName"] = cu["nickname"];
                rr["userAvatar"] = cu["avatar"];
                rr["content"] = "不客气，下次一起！";
                rr["replyToNickName"] = u["nickname"];
                rr["replyToUserId"] = author;
                c["children"].push_back(rr);
            }
            list.push_back(c);
        }
        // Keyed by the post id as a string. Posts with no threads get an empty array.
        comments[std::to_string(pid)] = list;
        t -= 3 * hour + std::int64_t(pick(5)) * hour;
    }
    d["posts"] = posts;
    d["comments"] = comments;

    // Notices of each kind; "category" is the list's type number.
    Json notices = Json::array();
    // Every notice goes to kMeId. ref is the sender's user id for follow and fan notices, a post
    // id for comments, likes and collects, and empty for orders.
    auto notice = [&](int category, const char *type, std::int64_t from, const std::string &title,
                      const std::string &content, const std::string &ref, bool read, std::int64_t at) {
        notices.push_back(noticeRecord(id(), category, type, kMeId, from, title, content, ref, read, at));
    };
    notice(2, "FOLLOW", 10016, "新的关注", "何佳 关注了你", "10016", false, now - 2 * hour);
    notice(2, "FANS", 10010, "新的粉丝", "郑雪 成为了你的粉丝", "10010", false, now - 9 * hour);
    notice(2, "FOLLOW", 10011, "新的关注", "冯磊 关注了你", "10011", true, now - 2 * day);
    notice(3, "COMMENT", 10002, "新的评论", "林小雨 评论了你的动态：太好看了！", "2003", false, now - 3 * hour);
    notice(3, "COMMENT", 10004, "新的评论", "张晓峰 评论了你的动态：下次带上我", "2011", true, now - day);
    notice(7, "LIKE", 10003, "收到点赞", "陈子墨 赞了你的动态", "2003", false, now - 4 * hour);
    notice(7, "LIKE", 10005, "收到点赞", "李思琪 赞了你的动态", "2011", false, now - 6 * hour);
    notice(7, "LIKE", 10006, "收到点赞", "赵可欣 赞了你的动态", "2003", true, now - 2 * day);
    notice(4, "COLLECT", 10008, "收到收藏", "孙悦 收藏了你的动态", "2011", false, now - 5 * hour);
    notice(6, "ORDER", 10015, "订单已发货", "你兑换的「保温杯」已发货，请注意查收", "", false, now - day);
    notice(6, "ORDER", 10015, "兑换成功", "你已成功兑换「视频会员月卡」", "", true, now - 3 * day);
    d["notices"] = notices;

    // The mall.
    Json categories = Json::array();
    const std::vector<std::pair<const char *, const char *>> cats = {
        {"数码", "DIGITAL"}, {"生活", "LIFE"}, {"美妆", "BEAUTY"}, {"虚拟卡券", "VIRTUAL"}};
    // Category ids and sortOrder run 1–4 in table order, matching the second field of productList.
    for (std::size_t i = 0; i < cats.size(); ++i) {
        Json c = Json::object();
        c["id"] = int(i + 1);
        c["parentId"] = 0;
        c["status"] = 1;
        c["level"] = 1;
        c["sortOrder"] = int(i + 1);
        c["categoryName"] = cats[i].first;
        c["categoryCode"] = cats[i].second;
        c["iconUrl"] = picture("category-" + std::to_string(i + 1));
        c["description"] = std::string(cats[i].first) + "好物";
        c["createdAt"] = isoText(now - 30 * day).toStdString();
        c["updatedAt"] = isoText(now - day).toStdString();
        categories.push_back(c);
    }
    d["categories"] = categories;

    // Each row holds the name, category id, points price, spec name and two spec values.
    const std::vector<std::tuple<const char *, int, double, const char *, const char *, const char *>> productList = {
        {"蓝牙耳机", 1, 3999.0, "颜色", "白色", "黑色"},   {"充电宝 10000mAh", 1, 1999.0, "颜色", "灰色", "蓝色"},
        {"机械键盘", 1, 6999.0, "轴体", "红轴", "青轴"},   {"保温杯", 2, 899.0, "容量", "350ml", "500ml"},
        {"帆布袋", 2, 299.0, "图案", "猫咪", "山川"},       {"香薰蜡烛", 2, 599.0, "香型", "雪松", "柑橘"},
        {"护手霜礼盒", 3, 799.0, "规格", "三支装", "五支装"}, {"润唇膏", 3, 199.0, "色号", "自然", "蜜桃"},
        {"视频会员月卡", 4, 1500.0, "类型", "月卡", "季卡"}, {"咖啡兑换券", 4, 350.0, "杯型", "中杯", "大杯"},
    };
    Json products = Json::array();
    Json skus = Json::object();
    for (std::size_t i = 0; i < productList.size(); ++i) {
        const auto &[name, cat, points, specName, v1, v2] = productList[i];
        const int pid = 3001 + int(i);
        Json p = Json::object();
        p["id"] = pid;
        p["categoryId"] = cat;
        p["productName"] = name;
        p["productCode"] = "P" + std::to_string(pid);
        p["mainImage"] = picture("product-" + std::to_string(pid));
        p["productIntro"] = std::string(name) + "，品质之选";
        p["productDetails"] = std::string("<p>") + name + "：官方正品，积分兑换，包邮到家。</p>";
        // price is points / 10 + 0.5, so 3999 gives 400.4. originalPointsPrice is 1.2 × points.
        p["price"] = points / 10.0 + 0.5;
        p["pointsPrice"] = points;
        p["originalPointsPrice"] = points * 1.2;
        p["shippingPoints"] = 0.0;
        p["soldQuantity"] = int(10 + pick(500));
        p["stockQuantity"] = int(50 + pick(200));
        p["exchangeLimit"] = 5;
        p["dailyLimit"] = 2;
        p["isFreeShipping"] = 1;
        p["sortOrder"] = int(i + 1);
        p["status"] = 1;
        p["recommendStatus"] = i % 3 == 0 ? 1 : 0;
        p["auditStatus"] = 1;
        p["createdAt"] = isoText(now - (20 + std::int64_t(i)) * day).toStdString();
        p["updatedAt"] = isoText(now - day).toStdString();
        products.push_back(p);
        Json list = Json::array();
        const char *values[] = {v1, v2};
        for (int k = 0; k < 2; ++k) {
            Json s = Json::object();
            // Each product has two SKUs with ids pid·10 + 1 and pid·10 + 2, such as 30011 and
            // 30012 for product 3001. The second costs 100 more points, and specs maps the spec
            // name to its value.
            s["id"] = pid * 10 + k + 1;
            s["specText"] = std::string(specName) + "：" + values[k];
            s["stock"] = int(20 + pick(80));
            s["specs"] = Json::object({{specName, values[k]}});
            s["price"] = points / 10.0 + 0.5;
            s["pointsPrice"] = points + 100.0 * k;
            list.push_back(s);
        }
        skus[std::to_string(pid)] = list;
    }
    d["products"] = products;
    d["skus"] = skus;

    // Two fixed addresses: the first is the default and tagged as a company, the second as a home.
    Json addresses = Json::array();
    addresses.push_back(Json::object({{"id", 1}, {"name", "小K"}, {"phone", "13800138000"}, {"province", "上海市"},
                                      {"city", "上海市"}, {"district", "浦东新区"}, {"street", "张江镇"},
                                      {"detailAddress", "科苑路 88 号 3 号楼"}, {"postalCode", "201203"}, {"tag", "公司"},
                                      {"isDefault", 1}, {"isHome", 0}, {"isCompany", 1},
                                      {"createdAt", isoText(now - 60 * day).toStdString()}, {"updatedAt", isoText(now - 10 * day).toStdString()}}));
    addresses.push_back(Json::object({{"id", 2}, {"name", "小K"}, {"phone", "13800138000"}, {"province", "浙江省"},
                                      {"city", "杭州市"}, {"district", "西湖区"}, {"street", "文三路"},
                                      {"detailAddress", "100 号 2 单元 501"}, {"postalCode", "310012"}, {"tag", "家"},
                                      {"isDefault", 0}, {"isHome", 1}, {"isCompany", 0},
                                      {"createdAt", isoText(now - 90 * day).toStdString()}, {"updatedAt", isoText(now - 90 * day).toStdString()}}));
    d["addresses"] = addresses;
    // Orders and tokens start empty.
    d["orders"] = Json::array();
    d["tokens"] = Json::object();
    // Stored 1000 above the last id issued while building the data.
    d["nextId"] = nextId + 1000;
    return d;
}

} // namespace qvl::dev
