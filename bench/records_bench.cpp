// Reading records: a page of 20 messages and a page of 50 conversations as the backend sends them, read
// into records, as a ratio against parsing the same text with the JSON library alone, in this run.
#include "bench_timing.h"
#include "shared/models/im_models.h"
#include "shared/utils/log.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>

using namespace qvl;

namespace {

// Builds one reply of 20 messages: every fourth entry (i = 0, 4, 8, 12, 16) is an IMAGE whose
// content is an escaped JSON object, and the others are TEXT with a Chinese sentence; sender and
// receiver swap with the parity of i.
std::string messagePage()
{
    std::string list;
    for (int i = 0; i < 20; ++i) {
        if (i)
            list += ',';
        // If an entry is longer than the buffer, snprintf cuts it short instead of writing past
        // it.
        char buf[768];
        std::snprintf(buf, sizeof buf,
                      R"({"messageId":"m%d","conversationId":"10001_20002","senderId":%d,"receiverId":%d,"type":"%s","contentType":"%s",)"
                      R"("content":"%s","status":2,"createdAt":"2024-05-01T08:%02d:00.123","mentions":[],"quotedMessageId":null})",
                      i, i % 2 ? 10001 : 20002, i % 2 ? 20002 : 10001, i % 4 == 0 ? "IMAGE" : "TEXT", i % 4 == 0 ? "IMAGE" : "TEXT",
                      i % 4 == 0 ? R"({\"fileUrl\":\"https://cdn.quorvel.com/chat/2024/05/01/abc.jpg\",\"width\":800,\"height\":600})"
                                 : "你好，今天下午三点开会，记得带上资料",
                      i);
        list += buf;
    }
    // The entries are wrapped in the paged envelope, so the reader finds them under data.list.
    return R"({"code":200,"msg":"ok","data":{"list":[)" + list + R"(],"total":200,"page":0,"size":20,"hasMore":true}})";
}

// Builds 50 conversations: every fifth one (i = 0, 5, …, 45, ten in all) is a group of type 2, and
// the rest are single chats. The two kinds write updatedAt as a number and as text, and isMuted as
// 0 and as false, so the reader meets both forms.
std::string conversationPage()
{
    std::string list;
    for (int i = 0; i < 50; ++i) {
        if (i)
            list += ',';
        char buf[1024];
        if (i % 5 == 0)
            std::snprintf(buf, sizeof buf,
                          R"({"conversationId":"g_%d","type":2,"participants":[10001,20002,30003],"groupId":"%d","groupName":"项目群 %d",)"
                          R"("groupAvatar":"https://cdn.quorvel.com/g/%d.png","memberAvatars":["https://cdn.quorvel.com/a/1.png","https://cdn.quorvel.com/a/2.png"],)"
                          R"("memberFrameIds":["f1","f2"],"memberCount":3,"unreadCount":%d,"mentionCount":0,"isPinned":false,"isMuted":0,)"
                          R"("updatedAt":1714552200%03d,"lastMessage":{"messageId":"m%d","senderId":20002,"content":"好的","type":"TEXT","createdAt":1714552200}})",
                          i, i, i, i, i % 7, i, i);
        else
            std::snprintf(buf, sizeof buf,
                          R"({"conversationId":"10001_%d","type":1,"participants":[10001,%d],"targetName":"用户 %d","targetAvatar":"https://cdn.quorvel.com/u/%d.png",)"
                          R"("userStatus":0,"targetIsOnline":true,"unreadCount":%d,"mentionCount":0,"isPinned":%s,"isMuted":false,)"
                          R"("updatedAt":"2024-05-01 08:30:%02d","lastMessage":{"messageId":"m%d","senderId":%d,"content":"晚上见","type":"TEXT","createdAt":1714552200123}})",
                          20000 + i, 20000 + i, i, i, i % 3, i % 9 == 0 ? "true" : "false", i % 60, i, 20000 + i);
        list += buf;
    }
    return R"({"code":200,"msg":"ok","data":{"list":[)" + list + R"(],"total":50,"page":0,"size":50,"hasMore":false}})";
}

using qvl::bench::bestOf;

// Each timed body adds its result here, and volatile keeps the work from being dropped as unused.
volatile size_t sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Log lines written while reading are dropped, so only the results below are printed.
    Log::setSink([](const QString &) {});
    const std::string messages = messagePage();
    const std::string conversations = conversationPage();

    // This is the baseline of parsing alone. The records body below parses the same text and then
    // builds records, so the ratio is the cost that records add.
    const double msgJson = bestOf(7, 2000, [&] { sink = sink + Json::parse(messages).size(); });
    const double msgRecords = bestOf(7, 2000, [&] {
        const Json body = Json::parse(messages);
        QList<ImMessage> out;
        for (const auto &e : body["data"]["list"])
            out.append(ImMessage::fromJson(e));
        sink = sink + size_t(out.size());
    });
    const double convJson = bestOf(7, 500, [&] { sink = sink + Json::parse(conversations).size(); });
    const double convRecords = bestOf(7, 500, [&] {
        const Json body = Json::parse(conversations);
        QList<ImConversation> out;
        for (const auto &e : body["data"]["list"])
            out.append(ImConversation::fromJson(e, 10001));
        sink = sink + size_t(out.size());
    });
    // A ratio is records over JSON alone: for example, 30 us against 12 us prints 2.50, which is
    // within the target of 3.
    std::printf("page of 20 messages: records %.1f us; JSON alone %.1f us; ratio %.2f (target <= 3)\n", msgRecords, msgJson, msgRecords / msgJson);
    std::printf("page of 50 conversations: records %.1f us; JSON alone %.1f us; ratio %.2f (target <= 3)\n", convRecords, convJson,
                convRecords / convJson);
    return 0;
}
