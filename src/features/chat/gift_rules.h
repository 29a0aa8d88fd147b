// Gifts in a one-to-one conversation: levels, price texts, what blocks a gift, the remark default, and the
// content of a GIFT message with its read-back.
#pragma once

#include "shared/models/im_models.h"

#include <QList>
#include <QString>
#include <optional>

namespace qvl {

// The readable form of a gift message.
struct GiftView {
    qint64 giftId = 0;
    QString name; // never empty
    QString icon;
    QString animation;
    qint64 count = 1; // at least 1
    QString remark;
    bool operator==(const GiftView &) const = default;
};

struct GiftLevel {
    QString label;
    qint64 level = 1;
};

class GiftRules {
public:
    // "低" 1, "中" 2, "高" 3, "典藏" 4.
    static QList<GiftLevel> levels();
    // The gifts of that level, in catalogue order.
    static QList<ImGift> byLevel(const QList<ImGift> &catalogue, qint64 level);
    // "30 钻石" for currency type 2, else "30 金币".
    static QString priceText(const ImGift &gift);
    // The trimmed remark, "送给你" when blank.
    static QString normalizeRemark(const QString &remark);
    // Price times count, a count of 0 or less counting as 1; held at the 64-bit limit.
    static qint64 totalOf(qint64 price, qint64 count);
    // Why the gift may not be sent, or "": teenager mode, a cancelled partner, too few points (a balance
    // not loaded never blocks).
    static QString blockReason(std::optional<qint64> balance, bool partnerCancelled, qint64 total, qint64 teenagerMode);

    // The JSON content of a GIFT message (name and icon written under both keys readers look for).
    static QString contentOf(const QString &animation, qint64 count, qint64 giftId, const QString &icon,
                             const QString &name, const QString &remark);
    static QString contentOf(const GiftView &view);
    // A receipt's data read as a gift; the known catalogue gift's name, icon and animation win.
    static GiftView viewOf(const Json &data, const ImGift *known = nullptr);
    static GiftView viewOf(const std::optional<Json> &data, const ImGift *known = nullptr);
    // A GIFT message's content read back; a plain text shows as the gift's name.
    static GiftView viewOfContent(const QString &content);
    // "送出 玫瑰 ×2" or "收到 玫瑰 ×2".
    static QString bubbleText(const GiftView &view, bool sentByMe);

    // An integer; a real truncated; a text trimmed and read as a decimal integer; anything else 0.
    static qint64 _int(const Json *value);
};

} // namespace qvl
