// The counts behind the shell's badges, written by the feature controllers that own them (the conversation
// list its unread total, the notices controller its unread total, the friend requests their pending count)
// and read by the shell. A permanent registry service: it outlives the routes, so a count written before
// the shell is built shows as soon as it is.
#pragma once

#include <QHash>
#include <QObject>

namespace qvl {

class BadgeService : public QObject {
    Q_OBJECT
public:
    enum class Kind { ChatUnread, NoticeUnread, FriendRequests };
    Q_ENUM(Kind)

    using QObject::QObject;

    static BadgeService &to();
    // The registered instance, else a new one registered now (permanent).
    static BadgeService &findOrCreate();

    qint64 count(Kind kind) const { return _counts.value(kind, 0); }
    void setCount(Kind kind, qint64 count);

signals:
    void countChanged(qvl::BadgeService::Kind kind, qint64 count);

private:
    QHash<Kind, qint64> _counts;
};

} // namespace qvl
