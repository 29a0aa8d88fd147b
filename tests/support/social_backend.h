// The notices and the global search of the backend fake: notices per category with the real paging of
// the notice list, reads one by one and per category, the NOTICE_UNREAD push, and search answers by scope
// and query. Installs its routes on a BackendFake; every knob is a public field a test sets.
#pragma once

#include "backend_fake.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

namespace qvl::test {

class SocialBackend {
public:
    explicit SocialBackend(BackendFake &fake);

    // ---- Notices, newest first within a category ("type" of the list request: 2, 3, 7, 4, 6).
    // Adds a notice of the category to `addressee` (its userId) about the user `about` (its targetUserId);
    // the id is nextId, which then counts on. Returns the id.
    qint64 addNotice(int category, const QString &messageType, bool read = false, const QString &refId = {},
                     qint64 about = 0, const QString &title = {}, const QString &content = {});
    qint64 addressee = 7;
    qint64 nextId = 1;
    // Adds n unread notices of the category.
    void addNotices(int category, const QString &messageType, int n);
    QList<FakeJson> notices(int category) const { return _notices.value(category); }
    int unread(int category) const;

    // The notice list answers code 500 for these categories.
    QSet<int> failingLists;
    // Delays of the notice list's answer per category (ms).
    QHash<int, int> listDelayMs;
    // readNotice and readAllNotice answer code 500 while set.
    bool refuseReads = false;
    int readDelayMs = 0;

    // ---- Search: the hits answered for a scope ("ALL", "USER", ...) and a query (the trimmed text sent);
    // an unknown pair answers no hits. A per-query delay lets a test keep a search on its way.
    void setHits(const QString &scope, const QString &query, const FakeJson &hits);
    QHash<QString, int> searchDelayMs; // by query
    // A search answers this code and message instead (code 200: hits as set).
    int searchCode = 200;
    QString searchMsg;

    // ---- The realtime push of an unread count.
    bool pushUnread(const QString &code, const FakeJson &count);

private:
    FakeReply noticeList(const RecordedRequest &r);
    BackendFake &_fake;
    QHash<int, QList<FakeJson>> _notices; // newest first
    QHash<QString, FakeJson> _hits;       // "SCOPE\nquery"
};

} // namespace qvl::test
