/*
 * Holds the publish dialog's draft (text, picked images, chosen topic, anonymity), searches
 * topics, and sends the post. A session change or a successful publish empties the draft. While a
 * publish runs, a shared cancel flag lets destruction stop its request and makes its late answer
 * be ignored.
 */
#include "features/feed/publish_controller.h"

#include "core/file_picker.h"
#include "core/qml_url_guard.h"
#include "core/session_bootstrap.h"
#include "features/feed/feed_controller.h"
#include "features/feed/publish_rules.h"
#include "shared/api/dynamic_api.h"
#include "shared/services/opener_service.h"
#include "shared/services/registry.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace qvl {

PublishController::PublishController(QObject *parent) : QObject(parent)
{
    // Both models are children of the controller and go with it.
    _imageModel = new PublishImageListModel(this);
    _topicModel = new PublishTopicListModel(this);
    // A new session starts with an empty draft.
    _sessionWorker = connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this, [this] { _reset(); });
}

PublishController::~PublishController()
{
    // The session hookup is cut first, so no reset can run on a half-destroyed object.
    disconnect(_sessionWorker);
    // An in-flight publish sees the flag, returns without touching this object, and its stop
    // callback reports true to the request.
    if (_cancelled)
        *_cancelled = true;
}

void PublishController::setText(const QString &text)
{
    // Setting the same text again emits nothing.
    if (text == _text)
        return;
    _text = text;
    emit draftChanged();
}

QString PublishController::counterText() const
{
    // The field counts characters as the user sees them: a surrogate pair is one.
    return QString::number(_text.toUcs4().size()) + QStringLiteral("/") + QString::number(PublishRules::kMaxTextLength);
}

QString PublishController::limitText(const QString &text) const
{
    // Cut by code points, so a surrogate pair is never split. The cast is needed because toUcs4
    // gives uint values and fromUcs4 reads char32_t.
    const QList<uint> chars = text.toUcs4();
    if (chars.size() <= PublishRules::kMaxTextLength)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), PublishRules::kMaxTextLength);
}

bool PublishController::canPublish() const { return PublishRules::canPublish(_text, imageCount(), _publishing); }

QString PublishController::topicLabel() const
{
    // A topic with no name shows as "#" alone.
    return _chosenTopic ? QStringLiteral("#") + _chosenTopic->name.value_or(QString()).trimmed() : QString();
}

void PublishController::setAnonymous(bool on)
{
    if (on == _anonymous)
        return;
    _anonymous = on;
    emit anonymousChanged();
}

QCoro::Task<void> PublishController::pickImages()
{
    // The file dialog can outlive the controller; after the await, work goes on only if it still
    // exists.
    QPointer<PublishController> self(this);
    try {
        QVariantMap args;
        args.insert(QStringLiteral("title"), QStringLiteral("选择图片"));
        args.insert(QStringLiteral("type"), QStringLiteral("image"));
        const QVariant answer = co_await FilePicker::open(QStringLiteral("openFiles"), args);
        if (!self)
            co_return;
        addImages(answer.toStringList());
    } catch (const std::exception &e) {
        if (self)
            setError(QStringLiteral("选择图片失败：") + QString::fromUtf8(e.what()));
    }
}

void PublishController::addImages(const QStringList &paths)
{
    QStringList fresh;
    // Empty paths and files that no longer exist are dropped before anything else.
    for (const QString &path : paths)
        if (!path.isEmpty() && QFileInfo::exists(path))
            fresh << path;
    // Their thumbnails are read from disk: the engine loads exactly these local files.
    for (const QString &path : std::as_const(fresh))
        QmlUrlGuard::allowPickedFile(path);
    if (fresh.isEmpty())
        return;
    // New paths go after the kept ones, in order; a path picked twice is kept once.
    QStringList all = _images;
    for (const QString &path : std::as_const(fresh))
        if (!all.contains(path))
            all << path;
    // Ten or more after merging are cut to the first kMaxImages, with a toast. Picking 5 onto 6
    // gives 11, so the last 2 of the new ones are dropped.
    if (all.size() < 10) {
        setImages(all);
    } else {
        setImages(all.mid(0, PublishRules::kMaxImages));
        Toast::error(QStringLiteral("最多 9 张，已保留前 9 张"));
    }
    // A good pick clears an earlier error, such as a failed picker.
    setError(QString());
}

void PublishController::removeImage(const QString &path)
{
    QStringList kept = _images;
    // Removes every copy of the path; an unknown path leaves the list as it is.
    kept.removeAll(path);
    setImages(kept);
}

void PublishController::setImages(const QStringList &images)
{
    // An unchanged list neither resets the model nor emits draftChanged.
    if (images == _images)
        return;
    _images = images;
    _imageModel->resetRows(images);
    emit draftChanged();
}

void PublishController::chooseTopic(std::optional<Topic> topic)
{
    _chosenTopic = std::move(topic);
    // A chosen topic closes the search results.
    setTopicResults({});
    emit topicChanged();
}

void PublishController::chooseTopicByKey(const QString &key)
{
    if (key.isEmpty()) {
        chooseTopic(std::nullopt);
        return;
    }
    // The full result list is searched, not just the shown rows; a key that matches none changes
    // nothing.
    for (const Topic &t : std::as_const(_topicResults))
        if (PublishTopicListModel::keyFor(t) == key) {
            chooseTopic(t);
            return;
        }
}

void PublishController::setTopicResults(const QList<Topic> &topics)
{
    // Every result is kept for chooseTopicByKey, but only the first kShownTopics reach the model.
    _topicResults = topics;
    _topicModel->resetRows(topics.mid(0, kShownTopics));
}

QCoro::Task<void> PublishController::searchTopics(QString keyword)
{
    QPointer<PublishController> self(this);
    // Each search takes a new number. If searches 1 and 2 both run, search 1's answer is ignored,
    // and the loading flag stays on until search 2 ends.
    const quint64 query = ++_topicQuery;
    if (!_topicsLoading) {
        _topicsLoading = true;
        emit topicsLoadingChanged();
    }
    try {
        const Json answer = co_await DynamicApi::getTopicList(keyword);
        if (!self)
            co_return;
        // An answer to an older query than the field now holds is not shown.
        if (query == _topicQuery) {
            if (PublishRules::isSuccess(answer))
                setTopicResults(PublishRules::parseTopics(answer));
            else
                Log::line(QStringLiteral("⚠️ [PublishController] 加载话题失败: ") + PublishRules::messageOf(answer));
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::line(QStringLiteral("⚠️ [PublishController] 加载话题失败: ") + QString::fromUtf8(e.what()));
    }
    // Only the latest search clears the flag, whether it succeeded or failed.
    if (query == _topicQuery && _topicsLoading) {
        _topicsLoading = false;
        emit topicsLoadingChanged();
    }
}

QCoro::Task<bool> PublishController::publish()
{
    // A second publish while one runs returns false and changes nothing.
    if (_publishing)
        co_return false;
    const QString problem = PublishRules::validate(_text, imageCount());
    if (!problem.isEmpty()) {
        setError(problem);
        co_return false;
    }
    QPointer<PublishController> self(this);
    // A fresh flag for each publish; the destructor sets whichever is current.
    auto cancelled = std::make_shared<bool>(false);
    _cancelled = cancelled;
    setPublishing(true);
    bool ok = false;
    try {
        // Every argument is a named value before the await: temporaries of conditional expressions inside
        // an awaited call are not destroyed safely by this compiler.
        const bool hasImages = !_images.isEmpty();
        const QString content = _text.trimmed();
        // 1 when images go along, 0 for text alone.
        const int contentType = hasImages ? 1 : 0;
        const int anonymous = _anonymous ? 1 : 0;
        std::optional<qint64> topicId;
        QString topicName;
        if (_chosenTopic) {
            topicId = _chosenTopic->id;
            topicName = _chosenTopic->name.value_or(QString());
        }
        // Captures the shared flag, not this object, so the request can still ask it after the
        // controller is gone.
        std::function<bool()> stop = [cancelled] { return *cancelled; };
        auto task = DynamicApi::publishDynamic(content, contentType, _images, anonymous, topicId, topicName, stop);
        const Json answer = co_await task;
        // After destruction or cancellation, nothing of this object is touched, publishing is not
        // cleared, and false is returned.
        if (!self || *cancelled)
            co_return false;
        if (!PublishRules::isSuccess(answer)) {
            setError(PublishRules::messageOf(answer));
        } else {
            Toast::success(QStringLiteral("发布成功"));
            _reset();
            // The feed reloads only if a controller is already registered; none is created for
            // this.
            if (auto *feed = Registry::find<FeedController>())
                feed->load();
            OpenerService::instance().reloadMyPosts();
            ok = true;
        }
    } catch (const std::exception &e) {
        if (!self || *cancelled)
            co_return false;
        setError(QStringLiteral("发布失败：") + QString::fromUtf8(e.what()));
    }
    // Reached on success, on a refused answer and on an exception, so the button comes back in
    // every case that keeps the object.
    setPublishing(false);
    co_return ok;
}

void PublishController::submit()
{
    // The coroutine takes a guarded pointer, so published() is emitted only if the controller
    // still exists when publish ends.
    [](QPointer<PublishController> self) -> QCoro::Task<void> {
        const bool ok = co_await self->publish();
        if (ok && self)
            emit self->published();
    }(this);
}

void PublishController::_reset()
{
    setText(QString());
    setImages({});
    // Resetting the optional emits nothing, so topicChanged is raised by hand below.
    _chosenTopic.reset();
    setTopicResults({});
    emit topicChanged();
    setError(QString());
    setAnonymous(false);
}

void PublishController::setError(const QString &text)
{
    if (text == _error)
        return;
    _error = text;
    emit errorChanged();
}

void PublishController::setPublishing(bool on)
{
    if (on == _publishing)
        return;
    _publishing = on;
    // Publishing feeds canPublish, so its change is reported as a draft change.
    emit draftChanged();
}

} // namespace qvl
