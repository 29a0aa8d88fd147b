/*
 * Maps each gift in the grid to its role values, keyed by gift id. The icon goes through
 * MessageRowDisplay::imageSource and the price text comes from GiftRules::priceText. A missing
 * animation reads as an empty string, and GiftKeyRole repeats the id as decimal text.
 */
#include "gift_list_model.h"

#include "features/chat/gift_rules.h"
#include "features/chat/message_row_display.h"

namespace qvl {

QVariant GiftListModel::roleData(const ImGift &g, int role) const
{
    switch (role) {
    case GiftIdRole:
        return g.id;
    case NameRole:
        return g.name;
    case IconRole:
        return MessageRowDisplay::imageSource(g.icon);
    case CurrencyTypeRole:
        return g.currencyType;
    case PriceRole:
        return g.price;
    case PriceTextRole:
        return GiftRules::priceText(g);
    case AnimationRole:
        return g.animation.value_or(QString());
    case LevelRole:
        return g.level;
    case GiftKeyRole:
        return QString::number(g.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> GiftListModel::recordRoleNames() const
{
    return {{GiftIdRole, "giftId"}, {NameRole, "name"},           {IconRole, "icon"},  {PriceRole, "price"},
            {PriceTextRole, "priceText"}, {AnimationRole, "animation"}, {LevelRole, "level"},
            {CurrencyTypeRole, "currencyType"}, {GiftKeyRole, "giftKey"}};
}

} // namespace qvl
