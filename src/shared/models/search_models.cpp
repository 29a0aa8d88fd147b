/*
 * Reads the global search answer into a SearchResultResponse and each hit into a SearchResultItem.
 * Texts that cannot be read fall back to their defaults, and numbers may come as numbers or as
 * text. Absent numbers give 0.
 */
#include "search_models.h"

namespace qvl {

SearchResultItem SearchResultItem::fromJson(const Json &json)
{
    const JsonReader r(json);
    SearchResultItem item;
    // Deeply nested texts cannot be turned into text; such a value reads as empty.
    const auto safeText = [&](const char *key, const QString &def) {
        try {
            return r.text(key, def);
        } catch (const JsonError &) {
            return def;
        }
    };
    item.name = safeText("name", QString());
    item.avatar = safeText("avatar", QString());
    // A refId that numberOrText cannot read, or that is absent, gives 0.
    item.refId = r.numberOrText("refId").value_or(0);
    item.searchType = safeText("searchType", QStringLiteral("ALL"));
    // The data object is kept only when compact succeeds; a failure leaves item.data empty and
    // still keeps the hit.
    if (const Json *data = r.objectOpt("data")) {
        try {
            (void)JsonValue::compact(*data); // refuses what cannot be copied safely
            item.data = *data;
        } catch (const JsonError &) {
        }
    }
    item.userStatus = r.numberOrText("userStatus").value_or(0);
    return item;
}

SearchResultResponse SearchResultResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    SearchResultResponse response;
    const Json *data = r.get("data");
    const Json *hits = nullptr;
    // The hits are either data itself, when it is an array, or data.list as an array; any other
    // shape gives no items, not a failure.
    if (data && data->is_array())
        hits = data;
    else if (data && data->is_object())
        if (const Json *list = JsonReader(*data).get("list"); list && list->is_array())
            hits = list;
    if (hits) {
        for (const auto &hit : *hits) {
            // One hit that is not an object fails the whole answer, so no partial list is
            // returned.
            if (!hit.is_object())
                throw JsonError(QStringLiteral("data"), QStringLiteral("a hit of type %1 is not an object").arg(JsonValue::typeName(hit)));
            response.items.append(SearchResultItem::fromJson(hit));
        }
    }
    response.code = r.numberOrText("code").value_or(0);
    // A msg that cannot be read as text leaves msg empty.
    try {
        response.msg = r.text("msg");
    } catch (const JsonError &) {
    }
    return response;
}

} // namespace qvl
