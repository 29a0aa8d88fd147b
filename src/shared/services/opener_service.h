// What one tab asks of another without knowing it: a person's profile card, a chat with someone, a post in
// the feed, a reload of the user's own posts. Each request is a signal that the shell (or the tab that
// shows the answer) answers while it lives; without an answer nothing happens, as with a tab request and
// no shell.
#pragma once

#include "shared/models/dynamic_model.h"
#include "shared/models/im_models.h"
#include "shared/utils/id_key.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class OpenerService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static OpenerService &instance();
    static OpenerService *create(QQmlEngine *, QJSEngine *);

    // The card of a user, over the current tab.
    void openProfileCard(qint64 userId) { emit profileCardRequested(userId); }
    // The same for a view, which has the id as its key (IdKey); a key of no user opens nothing.
    Q_INVOKABLE void openProfileCardByKey(const QString &userKey)
    {
        if (const qint64 userId = IdKey::idOf(userKey); userId > 0)
            openProfileCard(userId);
    }
    // The conversation, selected in the chat tab, which then shows.
    void openChat(const ImConversation &conversation) { emit chatRequested(conversation); }
    // A post found elsewhere (search, notices), in the feed tab's detail pane: awaits the answer (the
    // post shown, with its fresh copy) while its owner lives.
    QCoro::Task<void> openPost(DynamicItem post);
    using PostAnswer = std::function<QCoro::Task<void>(DynamicItem)>;
    void answerPosts(QObject *owner, PostAnswer answer);
    // The user published a post: the list of their own posts reloads where it is kept.
    void reloadMyPosts() { emit myPostsReloadRequested(); }

signals:
    void profileCardRequested(qint64 userId);
    void chatRequested(const qvl::ImConversation &conversation);
    void myPostsReloadRequested();

private:
    // Not default-constructible from outside (an inherited constructor would be public): a QML engine
    // then takes the one instance through create() instead of making its own, whose requests nobody
    // answers.
    explicit OpenerService(QObject *parent = nullptr) : QObject(parent) {}
    QPointer<QObject> _postOwner;
    PostAnswer _postAnswer;
};

} // namespace qvl
