/*
 * Holds the one opener and its post answerer; openPost hands a post to the answer only while the
 * object that registered it lives, and otherwise finishes at once.
 */
#include "opener_service.h"

#include <QJSEngine>

namespace qvl {

OpenerService &OpenerService::instance()
{
    static OpenerService *opener = new OpenerService; // lives for the process
    return *opener;
}

OpenerService *OpenerService::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine must not delete the shared instance it is handed.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QCoro::Task<void> OpenerService::openPost(DynamicItem post)
{
    if (_postOwner && _postAnswer) {
        const PostAnswer answer = _postAnswer; // a new owner may answer meanwhile
        co_await answer(std::move(post));
    }
}

void OpenerService::answerPosts(QObject *owner, PostAnswer answer)
{
    _postOwner = owner;
    _postAnswer = std::move(answer);
}

} // namespace qvl
