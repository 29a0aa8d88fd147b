#include "frame_reader.h"

#include "shared/services/request_service.h"
#include "shared/utils/reading_pool.h"

#include <QFutureWatcher>

namespace qvl {

namespace {
// How much of a frame that cannot be read goes into the log.
constexpr int kLoggedFrameChars = 1000;
} // namespace

struct FrameReader::Entry {
    std::optional<Read> read; // set once parsed
    QFutureWatcher<std::shared_ptr<Read>> *watcher = nullptr;
};

FrameReader::FrameReader(Handler handler, QObject *parent) : QObject(parent), _handler(std::move(handler)) {}

FrameReader::~FrameReader() { drop(); }

FrameReader::Read FrameReader::parse(const QString &text)
{
    Read r;
    try {
        r.message = WsMessage::fromJson(text);
    } catch (const std::exception &e) {
        r.error = RequestService::cut(QString::fromUtf8(e.what()), kLoggedFrameChars);
        r.raw = RequestService::cut(text, kLoggedFrameChars);
    }
    return r;
}

void FrameReader::read(const QString &text)
{
    if (text.size() <= ReadingPool::kOffThreadSize) {
        if (_queue.empty()) {
            Read r = parse(text);
            _handler(r);
            return;
        }
        auto entry = std::make_shared<Entry>();
        entry->read = parse(text);
        _queue.push_back(std::move(entry));
        return;
    }
    auto entry = std::make_shared<Entry>();
    auto *watcher = new QFutureWatcher<std::shared_ptr<Read>>(this);
    entry->watcher = watcher;
    std::weak_ptr<Entry> weak = entry;
    QObject::connect(watcher, &QFutureWatcherBase::finished, this, [this, weak, watcher] {
        watcher->deleteLater();
        auto e = weak.lock();
        if (!e || e->watcher != watcher)
            return; // dropped meanwhile
        e->watcher = nullptr;
        e->read = std::move(*watcher->future().result());
        handleReady();
    });
    _queue.push_back(std::move(entry));
    // The text is shared with the pool's thread, which only reads it.
    watcher->setFuture(ReadingPool::run([text] { return parse(text); }));
}

void FrameReader::handleReady()
{
    // A handler that drops the frames (the connection is closed by a frame) ends the walk.
    if (_handling)
        return;
    _handling = true;
    while (!_queue.empty() && _queue.front()->read) {
        std::shared_ptr<Entry> front = std::move(_queue.front());
        _queue.pop_front();
        _handler(*front->read);
    }
    _handling = false;
}

void FrameReader::drop()
{
    for (const auto &entry : _queue) {
        if (QFutureWatcher<std::shared_ptr<Read>> *w = entry->watcher) {
            entry->watcher = nullptr;
            QObject::disconnect(w, nullptr, this, nullptr);
            w->deleteLater();
        }
    }
    _queue.clear();
}

} // namespace qvl
