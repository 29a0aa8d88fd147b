// The search of the open conversation's history. The backend has no search, so the newest messages (at
// most five pages of 20) are fetched once per opening and filtered here by text and category. The open-
// conversation controller tells it which conversation is open (setConversation); the search bar and the
// results list bind to it.
#pragma once

#include "shared/models/im_models.h"
#include "shared/models/list_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

// The rows of the results list, one message each, in history order.
class HistorySearchResultModel : public ListModel<ImMessage, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the history search")
public:
    enum Role {
        MessageIdRole = FirstRecordRole,
        MineRole,      // sent by the signed-in user
        SenderTagRole, // "我" or "对方"
        PlainTextRole, // MessageSearch::plainTextOf
        BeforeRole,    // the plain text split around the searched text
        MatchRole,     // empty: no highlight, show PlainTextRole on two lines
        AfterRole,
        TimeTextRole,  // ConversationDisplay::time of the creation time
    };
    Q_ENUM(Role)

    explicit HistorySearchResultModel(QObject *parent = nullptr) : ListModel(parent) {}

    // The rows become these results of the query, with the user's id for the sender tag.
    void setResults(const QList<ImMessage> &results, const QString &query, qint64 selfId);
    static QString senderTag(const ImMessage &message, qint64 selfId);

protected:
    QString keyOf(const ImMessage &m) const override { return m.id; }
    QVariant roleData(const ImMessage &m, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;

private:
    QString _query;
    qint64 _selfId = 0;
};

class LocalHistorySearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(QString searchInput READ searchInput WRITE setSearchInput NOTIFY searchInputChanged)
    Q_PROPERTY(QString searchCategory READ searchCategory NOTIFY searchCategoryChanged)
    Q_PROPERTY(bool searchLoading READ searchLoading NOTIFY searchLoadingChanged)
    Q_PROPERTY(bool searchTruncated READ searchTruncated NOTIFY searchTruncatedChanged)
    Q_PROPERTY(qvl::HistorySearchResultModel *results READ results CONSTANT)
    // The note of an empty result, for the search text of the last search.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)
    Q_PROPERTY(QStringList categoryKeys READ categoryKeys CONSTANT)
    Q_PROPERTY(QStringList categoryLabels READ categoryLabels CONSTANT)
public:
    static constexpr int kMaxPages = 5;
    static constexpr int kTruncatedAt = 100;

    explicit LocalHistorySearch(QObject *parent = nullptr);

    // The conversation open now (empty: none). Another id drops the fetched history and leaves the search.
    void setConversation(const QString &conversationId);
    QString conversationId() const { return _conversationId; }
    // The signed-in user's id for the "我" tag; the stored user id by default.
    void setCurrentUserId(qint64 id) { _selfId = id; }

    bool searching() const { return _searching; }
    QString searchInput() const { return _searchInput; }
    void setSearchInput(const QString &text);
    QString searchCategory() const { return _searchCategory; }
    bool searchLoading() const { return _searchLoading; }
    bool searchTruncated() const { return _searchTruncated; }
    HistorySearchResultModel *results() { return &_results; }
    const QList<ImMessage> &resultMessages() const { return _resultMessages; }
    QString emptyText() const { return _emptyText; }
    static QStringList categoryKeys();
    static QStringList categoryLabels();
    // "没有找到「x」相关的聊天记录" for a non-blank search text, else "没有该分类的记录".
    static QString emptyTextFor(const QString &searchText);

    // The fetched history of this opening, if any.
    const std::optional<QList<ImMessage>> &historyCache() const { return _historyCache; }

    QCoro::Task<void> enter();
    QCoro::Task<void> search();
    QCoro::Task<void> chooseCategory(QString key);

    Q_INVOKABLE void enterSearch() { enter(); }
    Q_INVOKABLE void runSearch() { search(); }
    Q_INVOKABLE void setSearchCategory(const QString &key) { chooseCategory(key); }
    Q_INVOKABLE void exitSearch();
    // A tap on a result: the search closes and a toast tells the message's time.
    Q_INVOKABLE void openResult(const QString &messageId);

signals:
    void searchingChanged();
    void searchInputChanged();
    void searchCategoryChanged();
    void searchLoadingChanged();
    void searchTruncatedChanged();
    void emptyTextChanged();
    // A tapped result closed the search: whoever shows it hides it too.
    void closeRequested();

private:
    QCoro::Task<QList<ImMessage>> loadAllHistory();
    void setSearching(bool value);
    void setSearchLoading(bool value);
    void setSearchTruncated(bool value);
    void setResults(const QList<ImMessage> &results, const QString &query);

    QString _conversationId;
    qint64 _selfId = 0;
    bool _searching = false;
    QString _searchInput;
    QString _searchCategory = QStringLiteral("all");
    bool _searchLoading = false;
    bool _searchTruncated = false;
    QString _emptyText;
    HistorySearchResultModel _results;
    QList<ImMessage> _resultMessages;
    std::optional<QList<ImMessage>> _historyCache;
    QString _historyConversationId;
};

} // namespace qvl
