/*
 * Implements the search controller and the SearchCenter singleton that hands it to QML. search()
 * is the only path to the backend, and it stamps each run with ++_seq. dropRunning, used by scope
 * changes, clear and topic hits, bumps _seq so that a late answer finds run != _seq and is
 * ignored. The constructor forwards every input of view() into viewChanged.
 */
#include "global_search_controller.h"

#include "shared/api/dynamic_api.h"
#include "shared/services/opener_service.h"
#include "shared/services/registry.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QJSEngine>
#include <QPointer>
#include <exception>

namespace qvl {

GlobalSearchController::GlobalSearchController(QObject *parent) : QObject(parent)
{
    // view() depends on these three flags and on the model's count, so each change of one is
    // forwarded as viewChanged for the view property.
    for (auto signal : {&GlobalSearchController::searchingChanged, &GlobalSearchController::errorChanged,
                        &GlobalSearchController::searchedChanged})
        connect(this, signal, this, &GlobalSearchController::viewChanged);
    connect(&_results, &ListModelBase::countChanged, this, &GlobalSearchController::viewChanged);
}

void GlobalSearchController::setInput(const QString &text)
{
    if (text == _input)
        return;
    _input = text;
    emit inputChanged();
}

QStringList GlobalSearchController::scopeLabels() const
{
    QStringList labels;
    for (SearchType t : SearchDisplay::scopes())
        labels << SearchDisplay::label(t);
    return labels;
}

GlobalSearchController::View GlobalSearchController::view() const
{
    if (!_error.isEmpty())
        return ErrorView;
    // The spinner replaces the list only when no hits are held; a repeat search keeps the former
    // hits visible while it runs.
    if (_searching && _hits.isEmpty())
        return SpinnerView;
    if (!_searched)
        return HintView;
    if (_hits.isEmpty())
        return EmptyView;
    return ResultsView;
}

QString GlobalSearchController::emptyText() const
{
    return QStringLiteral("没有找到「") + _input.trimmed() + QStringLiteral("」相关的结果");
}

void GlobalSearchController::setSearching(bool value)
{
    if (value == _searching)
        return;
    _searching = value;
    emit searchingChanged();
}

void GlobalSearchController::setError(const QString &text)
{
    if (text == _error)
        return;
    _error = text;
    emit errorChanged();
}

void GlobalSearchController::setSearched(bool value)
{
    if (value == _searched)
        return;
    _searched = value;
    emit searchedChanged();
}

void GlobalSearchController::setHits(QList<SearchResultItem> hits)
{
    _hits = std::move(hits);
    _results.setHits(_hits);
    // view() reads _hits, so viewChanged is emitted here directly rather than left to the model's
    // count signal.
    emit viewChanged();
}

void GlobalSearchController::dropRunning()
{
    // With nothing on its way there is no answer to drop, so _seq and any pending rerun stay as
    // they are.
    if (!_searching)
        return;
    ++_seq; // the answer on its way no longer matches
    _rerunPending = false;
    setSearching(false);
}

QCoro::Task<void> GlobalSearchController::search()
{
    const QString query = _input.trimmed();
    if (!SearchDisplay::canSearch(query))
        co_return;
    // Asks made during a run only set the flag, so three presses while a request is out lead to
    // one more run, not three.
    if (_searching) {
        _rerunPending = true;
        co_return;
    }
    // The controller can be destroyed while suspended at co_await; self turns null then, and each
    // resumption checks it before touching members.
    QPointer<GlobalSearchController> self(this);
    setSearching(true);
    setError(QString());
    const int run = ++_seq;
    try {
        // The failing form: a search that could not be made says why ("搜索失败：连接被拒绝").
        const SearchResultResponse answer = co_await DynamicApi::requireSearch(query, SearchDisplay::code(_scope));
        if (!self || run != _seq)
            co_return; // a newer search, a clear or a scope change took over
        setHits(answer.items);
        setSearched(true);
    } catch (const DynamicApiError &e) {
        if (!self || run != _seq)
            co_return;
        setError(QString::fromUtf8(e.what())); // the backend's message, or "服务器错误（<n>）"
    } catch (const std::exception &e) {
        if (!self || run != _seq)
            co_return;
        const QString text = QString::fromUtf8(e.what());
        setError(QStringLiteral("搜索失败：") + text);
        Log::line(QString::fromUtf8("⚠️ [GlobalSearch] ") + text);
    }
    // Reached only by the current run; a run dropped by dropRunning had searching set false there
    // already.
    setSearching(false);
    if (_rerunPending) {
        _rerunPending = false;
        search(); // not awaited: reads the query and scope of this moment
    }
}

QCoro::Task<void> GlobalSearchController::switchScope(SearchType type)
{
    if (type == _scope)
        co_return;
    // A search on its way was for the old scope: it is dropped and asked again for the new one.
    const bool wasSearching = _searching;
    dropRunning();
    _scope = type;
    emit scopeChanged();
    // Searches again only when results were shown or a request was dropped; before the first
    // search, a scope change just switches the tab.
    if ((_searched || wasSearching) && SearchDisplay::canSearch(_input))
        co_await search();
}

void GlobalSearchController::selectScope(int scope)
{
    // Indices outside scopes() are ignored; a valid index is cast straight to SearchType.
    if (scope >= 0 && scope < SearchDisplay::scopes().size())
        switchScope(SearchType(scope));
}

void GlobalSearchController::clear()
{
    dropRunning();
    setInput(QString());
    setHits({});
    setError(QString());
    setSearched(false);
}

QCoro::Task<void> GlobalSearchController::open(SearchResultItem hit, std::function<void(qint64)> openUser)
{
    const QString reason = SearchDisplay::openBlockReason(hit);
    if (!reason.isEmpty()) {
        Toast::error(reason);
        co_return;
    }
    const QString type = SearchDisplay::typeOf(hit);
    if (type == QLatin1String("USER")) {
        if (openUser)
            openUser(hit.refId);
    } else if (type == QLatin1String("DYNAMIC")) {
        const std::optional<DynamicItem> post = SearchDisplay::dynamicOf(hit);
        if (!post)
            co_return;
        co_await OpenerService::instance().openPost(*post);
    } else if (type == QLatin1String("TOPIC")) {
        // A topic hit becomes a post search for its name; dropRunning first keeps the old answer
        // from landing over it.
        dropRunning();
        setInput(hit.name);
        if (_scope != SearchType::dynamic) {
            _scope = SearchType::dynamic;
            emit scopeChanged();
        }
        co_await search();
    }
}

void GlobalSearchController::openAt(int row)
{
    if (row < 0 || row >= _results.count())
        return;
    open(_results.at(row).hit, [](qint64 id) { OpenerService::instance().openProfileCard(id); });
}

SearchCenter &SearchCenter::instance()
{
    static SearchCenter *center = new SearchCenter; // lives for the process
    return *center;
}

SearchCenter *SearchCenter::create(QQmlEngine *, QJSEngine *)
{
    // CppOwnership keeps the QML engine from deleting the process-wide instance.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

GlobalSearchController *SearchCenter::controller()
{
    GlobalSearchController *c = Registry::findOrPut<GlobalSearchController>();
    // CppOwnership stops QML garbage collection from deleting the controller handed out here.
    QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
    return c;
}

} // namespace qvl
