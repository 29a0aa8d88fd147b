/*
 * Builds user notices, and one page of them, from the backend's answer body, keeping every time as
 * the text received. A page keeps only the records that are JSON objects. The paging counts under
 * data are read but dropped, so the page carries just its notices, message and code.
 */
#include "notice_models.h"

namespace qvl {

UserNotice UserNotice::fromJson(const Json &json)
{
    const JsonReader r(json);
    UserNotice n;
    n.id = r.strictInt("id", 0);
    n.userId = r.strictInt("userId", 0);
    n.messageType = r.text("messageType");
    n.title = r.text("title");
    n.content = r.text("content");
    n.extraData = r.textOpt("extraData");
    n.isRead = r.strictInt("isRead", 0);
    n.readTime = r.textOpt("readTime");
    n.isDeleted = r.strictInt("isDeleted", 0);
    n.sendTime = r.textOpt("sendTime");
    n.createTime = r.textOpt("createTime");
    n.refId = r.text("refId");
    n.targetUserId = r.strictInt("targetUserId", 0);
    return n;
}

UserNotice UserNotice::copyWith() const
{
    // Only isRead changes: readTime keeps whatever it held, so a notice marked read here has no
    // read time unless the answer already gave one.
    UserNotice copy = *this;
    copy.isRead = 1;
    return copy;
}

QString UserNotice::displayTime() const
{
    // An empty sendTime counts as absent. It falls back to createTime, and to an empty text when
    // neither is set.
    if (sendTime && !sendTime->isEmpty())
        return *sendTime;
    return createTime.value_or(QString());
}

UserNoticePage UserNoticePage::fromJson(const Json &json)
{
    const JsonReader r(json);
    UserNoticePage page;
    if (const Json *data = r.objectOpt("data")) {
        const JsonReader d(*data);
        if (const Json *records = d.get("records"); records && records->is_array())
            for (const auto &item : *records)
                if (item.is_object())
                    page.records.append(UserNotice::fromJson(item));
        for (const char *key : {"total", "size", "current", "pages"})
            (void)d.strictIntOpt(key); // checked, not kept
    }
    page.msg = r.strictTextOpt("msg");
    // Falls back to 500 when code is absent, the same value as the field's default.
    page.code = r.strictInt("code", 500);
    return page;
}

} // namespace qvl
