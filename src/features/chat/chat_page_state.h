// The chat page's link between its two controllers: it finds (or creates and registers) the conversation
// list and the open conversation, and opens every conversation the list selects; a selection that becomes
// none (the open conversation was deleted) closes the open one. The header shows the selected
// conversation as the list holds it now, so a presence change or a reload shows at once.
#pragma once

#include "features/chat/chat_controller.h"
#include "features/chat/chat_detail_controller.h"
#include "features/chat/conversation_filter_model.h"
#include "features/chat/local_history_search.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

namespace qvl {

class ChatPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qvl::ChatController *chat READ chat CONSTANT)
    Q_PROPERTY(qvl::ChatDetailController *detail READ detail CONSTANT)
    Q_PROPERTY(qvl::LocalHistorySearch *search READ search CONSTANT)
    // The listed conversations that the search field lets through.
    Q_PROPERTY(qvl::ConversationFilterModel *visible READ visible CONSTANT)
    // The header: the selected conversation, live.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY headerChanged)
    Q_PROPERTY(QString headerName READ headerName NOTIFY headerChanged)
    Q_PROPERTY(QString headerAvatar READ headerAvatar NOTIFY headerChanged)
    Q_PROPERTY(QString headerLetter READ headerLetter NOTIFY headerChanged)
    Q_PROPERTY(bool headerIsGroup READ headerIsGroup NOTIFY headerChanged)
    // A one-to-one partner with an id: avatar and name open the partner's profile card.
    Q_PROPERTY(bool headerOpensCard READ headerOpensCard NOTIFY headerChanged)
    Q_PROPERTY(bool headerOnline READ headerOnline NOTIFY headerChanged)
public:
    explicit ChatPageState(QObject *parent = nullptr);

    ChatController *chat() const { return _chat; }
    ChatDetailController *detail() const { return _detail; }
    LocalHistorySearch *search() const { return _search; }
    ConversationFilterModel *visible() { return &_visible; }

    bool hasSelection() const { return _header.has_value(); }
    QString headerName() const;
    QString headerAvatar() const;
    QString headerLetter() const;
    bool headerIsGroup() const { return _header && _header->type == 2; }
    qint64 headerPartnerId() const;
    bool headerOpensCard() const { return headerPartnerId() > 0; }
    // Opens the partner's profile card (nothing for groups and unknown partners).
    Q_INVOKABLE void openPartnerCard() const;
    // While the realtime connection is down no presence comes: the partner's last known state is no news,
    // so the header says 离线 (and shows no dot) until the connection is back.
    bool headerOnline() const;

    // The header's record: the listed one of the selected id, else the selection as it was made.
    std::optional<ImConversation> liveSelection() const;

signals:
    void headerChanged();

private:
    void onSelection();
    void refreshHeader();

    QPointer<ChatController> _chat;
    QPointer<ChatDetailController> _detail;
    QPointer<LocalHistorySearch> _search;
    std::optional<ImConversation> _header;
    ConversationFilterModel _visible;
};

} // namespace qvl
