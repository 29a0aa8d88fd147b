// The conversations the chat page lists: those whose display name holds the search field's text (trimmed,
// ignoring letter case), in list order, over the controller's own list, which the search never changes.
// It also answers the list's keys: which conversation an arrow, page, Home or End key selects.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <optional>
#include <qqmlintegration.h>

namespace qvl {

class ConversationListKeys {
public:
    // The row a key moves the selection to among count visible rows, from the selected row (none: no
    // selected row is visible); none when the key is not a list key or nothing is visible.
    static std::optional<int> target(int key, std::optional<int> current, int count);
};

class ConversationFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit ConversationFilterModel(QObject *parent = nullptr);

    // The field's text; kept trimmed.
    QString query() const { return _query; }
    void setQuery(const QString &text);
    int count() const { return rowCount(); }

    // The conversation id of a visible row ("" outside).
    Q_INVOKABLE QString idAt(int row) const;
    // The visible row of a conversation, -1 when it is not listed.
    Q_INVOKABLE int rowOf(const QString &conversationId) const;
    // The visible row of the selected conversation, -1 when it is hidden or there is none.
    Q_INVOKABLE int selectedRow() const;
    // A key pressed in the list: the id of the conversation to select, or "" when the key is not the
    // list's (other keys, key releases' repeats, nothing visible).
    Q_INVOKABLE QString conversationForKey(int key, bool autoRepeat) const;

signals:
    void queryChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int roleOf(const QByteArray &name) const;
    QString _query;
    QString _needle;
};

} // namespace qvl
