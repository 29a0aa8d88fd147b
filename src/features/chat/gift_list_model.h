// The gifts of the chosen level, for the gift panel's grid.
#pragma once

#include "shared/models/im_models.h"
#include "shared/models/list_model.h"

#include <qqmlintegration.h>

namespace qvl {

class GiftListModel : public ListModel<ImGift, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the gift catalogue comes from the open conversation")
public:
    // IconRole: only an http or https address, else "". GiftKeyRole: the id in decimal, which is how the
    // views hand a gift back (ids are 64-bit; a view's number holds 53 bits).
    enum Role { GiftIdRole = FirstRecordRole, NameRole, IconRole, PriceRole, PriceTextRole, AnimationRole, LevelRole, CurrencyTypeRole,
                GiftKeyRole };
    Q_ENUM(Role)
    using ListModel::ListModel;

protected:
    qint64 keyOf(const ImGift &g) const override { return g.id; }
    QVariant roleData(const ImGift &g, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

} // namespace qvl
