// The global search: the query, its scope, the hits and their opening. A search runs only when asked
// (Enter, the search button, a scope change after a search, a topic hit); at most one request is on its way
// and asks made meanwhile fold into one more run with the query current when it ends. Emptying the query
// or changing the scope drops the answer of a search still on its way.
#pragma once

#include "features/search/search_display.h"
#include "features/search/search_result_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>


class QQmlEngine;
class QJSEngine;

namespace qvl {

class GlobalSearchController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through SearchCenter")
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(int scope READ scopeIndex NOTIFY scopeChanged)
    Q_PROPERTY(QStringList scopeLabels READ scopeLabels CONSTANT)
    Q_PROPERTY(qvl::SearchResultModel *results READ results CONSTANT)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY searchedChanged)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY inputChanged)
public:
    // What the result area shows, decided in this order.
    enum View { ErrorView, SpinnerView, HintView, EmptyView, ResultsView };
    Q_ENUM(View)

    explicit GlobalSearchController(QObject *parent = nullptr);

    QString input() const { return _input; }
    void setInput(const QString &text);
    SearchType scope() const { return _scope; }
    int scopeIndex() const { return int(_scope); }
    QStringList scopeLabels() const;
    SearchResultModel *results() { return &_results; }
    bool searching() const { return _searching; }
    QString error() const { return _error; }
    bool searched() const { return _searched; }
    View view() const;
    // "没有找到「" + the trimmed query + "」相关的结果".
    QString emptyText() const;
    QList<SearchResultItem> hits() const { return _hits; }

    QCoro::Task<void> search();
    QCoro::Task<void> switchScope(SearchType type);
    void clear();
    // Opens a hit: a user through openUser, a post in the feed tab, a topic as a post search for its name;
    // a hit that cannot open shows its reason as a toast.
    QCoro::Task<void> open(SearchResultItem hit, std::function<void(qint64)> openUser);

    // The same for the dialog, not awaited; openAt opens the row's hit with the profile card.
    Q_INVOKABLE void requestSearch() { search(); }
    Q_INVOKABLE void selectScope(int scope);
    Q_INVOKABLE void clearAll() { clear(); }
    Q_INVOKABLE void openAt(int row);

signals:
    void inputChanged();
    void scopeChanged();
    void searchingChanged();
    void errorChanged();
    void searchedChanged();
    void viewChanged();

private:
    // Ends the effect of a search still on its way: its answer is dropped, and a new one may start.
    void dropRunning();
    void setSearching(bool value);
    void setError(const QString &text);
    void setSearched(bool value);
    void setHits(QList<SearchResultItem> hits);

    QString _input;
    int _seq = 0;
    bool _rerunPending = false;
    SearchType _scope = SearchType::all;
    QList<SearchResultItem> _hits;
    SearchResultModel _results;
    bool _searching = false;
    QString _error;
    bool _searched = false;
};

// How the shell finds the search: the registered controller, else a new one registered now in the current
// route (the shell's), so query, scope and hits are still there when the dialog opens again.
class SearchCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static SearchCenter &instance();
    static SearchCenter *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE qvl::GlobalSearchController *controller();

private:
    using QObject::QObject;
};

} // namespace qvl
