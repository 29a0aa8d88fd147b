// The feed's side of the backend fake: posts served in pages per list type, a post's detail, likes and
// collections that change the stored post, comments two levels deep, deleting, topics, publishing, and
// the object-storage presign and PUT. A test changes the data, slows a path down or makes it refuse.
#pragma once

#include "backend_fake.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <map>

namespace qvl::test {

class FeedBackend {
public:
    explicit FeedBackend(BackendFake &fake);

    // A post record as the backend sends it.
    static FakeJson post(qint64 id, const QString &content = {}, qint64 userId = 7);
    // A comment record; replies go into its "children".
    static FakeJson comment(qint64 id, const QString &content, qint64 rootId = 0);

    // Every post, in server order; a list type's posts are those whose id is in lists[type], or every
    // post when the type has no entry. "total" is the list's length unless totalOverride is set.
    QList<FakeJson> posts;
    QHash<int, QList<qint64>> lists;
    std::optional<qint64> totalOverride;
    std::map<qint64, FakeJson> comments; // dynamicId -> the comment list
    FakeJson topics = FakeJson::array();

    // Answers of these paths wait this long (ms); "PUT" for the storage uploads.
    QHash<QString, int> delays;
    // The topic searches' answers wait these in turn (ms), before delays apply.
    QList<int> topicDelays;
    // These paths answer {"code":500,"msg":"拒绝"}.
    QSet<QString> refusing;
    // The PUT with this 1-based number answers 500.
    int failingUpload = 0;
    int presigns = 0;
    int uploads = 0;
    QStringList uploadedNames; // in order of arrival

    FakeJson *find(qint64 id);

private:
    FakeReply answer(const QString &path, FakeReply reply) const;
    BackendFake &_fake;
};

} // namespace qvl::test
