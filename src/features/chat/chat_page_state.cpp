#include "features/chat/chat_page_state.h"

#include "core/text_bounds.h"
#include "features/chat/chat_controllers.h"
#include "features/chat/conversation_display.h"
#include "features/chat/conversation_list_model.h"
#include "features/chat/message_row_display.h"
#include "shared/services/opener_service.h"
#include "shared/services/registry.h"

namespace qvl {

ChatPageState::ChatPageState(QObject *parent) : QObject(parent)
{
    ChatControllers *controllers = ChatControllers::create(nullptr, nullptr);
    _chat = controllers->list();
    // The open conversation first: the history search follows it from its creation on.
    _detail = Registry::findOrPut<ChatDetailController>();
    _search = controllers->historySearch();

    _visible.setSourceModel(_chat->conversations());
    connect(_chat, &ChatController::selectedChanged, this, &ChatPageState::onSelection);
    ConversationListModel *list = _chat->conversations();
    connect(list, &QAbstractItemModel::dataChanged, this, &ChatPageState::refreshHeader);
    connect(list, &QAbstractItemModel::modelReset, this, &ChatPageState::refreshHeader);
    connect(list, &QAbstractItemModel::rowsInserted, this, &ChatPageState::refreshHeader);
    connect(_chat, &ChatController::wsReadyChanged, this, &ChatPageState::headerChanged);
    // The search bar's close button leaves the search on the search side: the open conversation leaves
    // it too (the rest of the two-way link comes with the search).
    connect(_search, &LocalHistorySearch::searchingChanged, _detail, [d = _detail, s = _search] {
        if (!s->searching() && d->searching())
            d->exitSearch();
    });
    // A recall in the open conversation shows in its preview at once.
    connect(_detail, &ChatDetailController::messageRecalled, this, [this](const QString &cid, const QString &mid) {
        if (_chat)
            _chat->showRecalled(cid, mid);
    });
    // A chat opened from another tab before this page was first shown is open at once.
    if (_chat->hasSelection())
        onSelection();
    refreshHeader();
}

std::optional<ImConversation> ChatPageState::liveSelection() const
{
    if (!_chat || !_chat->selected())
        return std::nullopt;
    if (const ImConversation *listed = _chat->list().find(_chat->selectedId()))
        return *listed;
    return _chat->selected();
}

void ChatPageState::onSelection()
{
    if (!_chat || !_detail)
        return;
    if (const std::optional<ImConversation> &selected = _chat->selected()) {
        _detail->open(*selected);
    } else if (_detail->hasConversation()) {
        _detail->close();
    }
    refreshHeader();
}

void ChatPageState::refreshHeader()
{
    const std::optional<ImConversation> now = liveSelection();
    if (now == _header)
        return;
    _header = now;
    emit headerChanged();
}

QString ChatPageState::headerName() const
{
    return _header ? TextBounds::line(ConversationDisplay::name(*_header)) : QString();
}

QString ChatPageState::headerAvatar() const
{
    return _header ? MessageRowDisplay::imageSource(_header->avatar) : QString();
}

QString ChatPageState::headerLetter() const
{
    return _header ? ConversationListModel::avatarLetter(ConversationDisplay::name(*_header)) : QString();
}

bool ChatPageState::headerOnline() const
{
    return _chat && _chat->wsReady() && _header && _header->type != 2 && _header->targetIsOnline;
}

void ChatPageState::openPartnerCard() const
{
    if (const qint64 id = headerPartnerId(); id > 0)
        OpenerService::instance().openProfileCard(id);
}

qint64 ChatPageState::headerPartnerId() const
{
    if (!_header || _header->type == 2)
        return 0;
    return std::max<qint64>(0, _header->targetUserId.value_or(0));
}

} // namespace qvl
