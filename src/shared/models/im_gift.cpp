/*
 * Reads a gift from a JSON object, taking its icon from "icon" when present and from "iconUrl"
 * otherwise.
 */
#include "im_models.h"

#include "shared/utils/json_writer.h"

namespace qvl {

// ---- ImGift ----

ImGift ImGift::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImGift g;
    g.id = r.intOr("id", 0);
    g.name = r.text("name");
    g.icon = r.text(r.has("icon") ? "icon" : "iconUrl");
    // An integer price is taken as it stands and a float is truncated, each giving 0 when no value
    // comes back; any other type leaves price at its default.
    if (const Json *p = r.get("price")) {
        if (p->is_number_integer())
            g.price = JsonValue::integer(*p).value_or(0);
        else if (p->is_number_float())
            g.price = JsonValue::truncate(p->get<double>()).value_or(0);
    }
    g.animation = r.textOpt("animation");
    g.level = r.intOr("level", 1);
    g.currencyType = r.intOr("currencyType", 1);
    return g;
}

} // namespace qvl
