// What the contacts tab shows of a contact: its display name (a remark wins over the nickname), the filter of
// the search field, the sections by initial letter, the avatar letter and the status chip; and the six
// categories of the tab column.
#pragma once

#include "shared/models/im_models.h"

#include <QList>
#include <QMap>
#include <QString>

namespace qvl {

// The categories of the tab column, in row order; the index picks the backend list.
enum class ContactTab { friends, following, followers, ai, official, blocked };

// One section of the grouped list: its key ("A" to "Z", or "#") and its contacts.
struct ContactGroup {
    QString key;
    QList<ImContact> contacts;
    bool operator==(const ContactGroup &) const = default;
};

class ContactDisplay {
public:
    // The six categories in row order.
    static QList<ContactTab> tabs();
    // "好友", "关注", "粉丝", "AI 伴侣", "官方号", "黑名单".
    static QString label(ContactTab tab);

    // The trimmed remark for the contact's user id, else the trimmed nickname, else "用户<id>" ("未知用户"
    // for an id below 1).
    static QString name(const ImContact &contact, const QMap<qint64, QString> &remarks);
    // Whether a remark is set: the remark for the user id, trimmed, is not empty.
    static bool hasRemark(const ImContact &contact, const QMap<qint64, QString> &remarks);

    // The query trimmed and lower-cased; empty keeps the list. Otherwise, in list order, each contact whose
    // display name or (untrimmed) nickname lower-cased contains the query, or whose id in decimal equals it.
    static QList<ImContact> filter(const QList<ImContact> &contacts, const QString &query,
                                   const QMap<qint64, QString> &remarks);

    // Sections by the upper-cased first letter of the display name, A to Z in order, then "#" for every name
    // that does not begin with a latin letter (Chinese, digits, symbols). Each section sorted by display
    // name, comparing UTF-16 code units; equal names keep their list order.
    static QList<ContactGroup> groupByLetter(const QList<ImContact> &contacts, const QMap<qint64, QString> &remarks);
    // The letter section of a trimmed display name: 0..25 for A to Z, 26 for "#".
    static int sectionOf(const QString &name);

    // The letter an avatar without image shows: the first character of the display name, a surrogate pair
    // kept whole.
    static QString avatarLetter(const QString &displayName);
    // "已注销" for a cancelled account, else "在线" or "离线".
    static QString statusText(const ImContact &contact);
    // The green dot: online and not cancelled.
    static bool showsOnlineDot(const ImContact &contact);
};

} // namespace qvl
