// Reading any JSON into any record: the first byte picks the record, the rest is the JSON text. A reader
// gives a record or a JsonError, never a crash or a hang; what the cached records write, they read back.
// The direct reader of cached message texts sees every input: it declines it or agrees with fromJson.
#include "shared/models/address_model.h"
#include "shared/models/dynamic_model.h"
#include "shared/models/im_models.h"
#include "shared/models/notice_models.h"
#include "shared/models/product_models.h"
#include "shared/models/search_models.h"
#include "shared/models/session_user.h"
#include "shared/models/user_models.h"
#include "shared/models/user_profile_info.h"
#include "shared/utils/log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace qvl;

// No storage here: the signed-in user is 5.
qint64 qvl::SessionUser::id() { return 5; }

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "records_fuzz: %s\n", what);
        abort();
    }
}

// Which texts of a message are null, empty or set (QString's == does not tell null from empty).
std::string nullness(const ImMessage &m)
{
    std::string out;
    for (const QString *s : {&m.id, &m.conversationId, &m.type, &m.content})
        out += s->isNull() ? 'n' : s->isEmpty() ? 'e' : 't';
    for (const auto *s : {&m.contentType, &m.mediaUrl, &m.quotedMessageId})
        out += !*s ? '-' : (*s)->isNull() ? 'n' : (*s)->isEmpty() ? 'e' : 't';
    return out;
}

// The cache's direct reader of message texts: on any text it declines, or it reads exactly what fromJson
// reads from the decoded text (which then is a JSON object fromJson does not fail on).
void directReader(const std::string &text)
{
    const auto direct = ImMessage::fromJsonText(text);
    ImMessage into;
    check(ImMessage::fromJsonText(text, into, QStringLiteral("5_9")) == direct.has_value(), "direct reader's forms disagree");
    if (!direct)
        return;
    const auto json = JsonValue::decode(text);
    check(json && json->is_object(), "direct reader read a text that is no JSON object");
    std::optional<ImMessage> generic;
    try {
        generic = ImMessage::fromJson(*json);
    } catch (const JsonError &) {
    }
    check(generic.has_value(), "direct reader read a text fromJson fails on");
    check(*direct == *generic && into == *generic, "direct reader differs from fromJson");
    check(nullness(*direct) == nullness(*generic), "direct reader differs from fromJson in null texts");
}

void readOne(uint8_t pick, const Json &j)
{
    switch (pick % 14) {
    case 0: {
        const ImMessage m = ImMessage::fromJson(j);
        const Json written = m.toJson();
        (void)written.dump();
        const ImMessage back = ImMessage::fromJson(written); // must not throw
        check(back.id == m.id && back.createdAt == m.createdAt && back.content == m.content, "message round trip");
        // What the cache writes, its direct reader reads (unless the content only looks like JSON).
        const std::string text = m.toJsonText();
        directReader(text);
        const bool fakeJson = m.content.startsWith(QLatin1Char('{')) && !JsonValue::decode(m.content);
        check(fakeJson || ImMessage::fromJsonText(text).has_value(), "direct reader declines a written text");
        break;
    }
    case 1: {
        const ImConversation c = ImConversation::fromJson(j, 5);
        const Json written = c.toJson();
        (void)written.dump();
        const ImConversation back = ImConversation::fromJson(written, 5);
        check(back.conversationId == c.conversationId && back.updatedAt == c.updatedAt && back.participants == c.participants,
              "conversation round trip");
        break;
    }
    case 2:
        (void)ImContact::fromJson(j).toJson();
        break;
    case 3:
        (void)ImGift::fromJson(j);
        (void)UserCardData::fromJson(j).toJson();
        break;
    case 4:
        (void)UserProfileInfo::fromJson(j);
        break;
    case 5:
        (void)UserInfoResponse::fromJson(j);
        (void)LoginResponse::fromJson(j);
        break;
    case 6:
        (void)SendCodeResponse::fromJson(j);
        (void)BaseResponse::fromJson(j);
        break;
    case 7:
        (void)UserNoticePage::fromJson(j);
        break;
    case 8:
        (void)SearchResultResponse::fromJson(j);
        break;
    case 9:
        for (const auto &p : ProductListResponse::fromJson(j).rows)
            (void)p.toJson().dump();
        break;
    case 10:
        (void)ProductDetailResponse::fromJson(j);
        for (const auto &c : CategoryListResponse::fromJson(j).data)
            (void)c.toJson().dump();
        break;
    case 11:
        for (const auto &a : AddressListResponse::fromJson(j).data)
            check(AddressModel::fromJson(a.toJson()) == a, "address round trip");
        break;
    case 12:
        for (const auto &d : DynamicListResponse::fromJson(j).rows)
            (void)d.toJson().dump();
        break;
    default:
        (void)DynamicCommentListResponse::fromJson(j);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    Log::setSink([](const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    directReader(text);
    const auto j = JsonValue::decode(text);
    if (!j)
        return 0;
    try {
        readOne(data[0], *j);
    } catch (const JsonError &) {
        // a record that does not read is the expected outcome for most inputs
    }
    // Only objects are records: readers of anything else give defaults.
    return 0;
}
