// The incoming text frames of the realtime connection, read in their order of arrival. A frame of up to
// ReadingPool::kOffThreadSize characters is parsed on the UI thread as it comes; a larger one on the
// reading pool, so that a 15 MiB message does not stop the window while its JSON is decoded. A frame that
// comes while an earlier one is still being parsed waits for it: frames are handled in the order they came.
// drop() forgets every frame not handled yet, so nothing of a connection that is gone reaches the service.
#pragma once

#include "shared/services/ws_message.h"

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace qvl {

class FrameReader : public QObject {
    Q_OBJECT
public:
    // One frame read: its envelope, or why it could not be read and the frame cut for the log.
    struct Read {
        std::optional<WsMessage> message;
        QString error;
        QString raw;
    };
    using Handler = std::function<void(Read &read)>;

    // handler runs on the UI thread, once per frame, in the order of the frames.
    explicit FrameReader(Handler handler, QObject *parent = nullptr);
    ~FrameReader() override;

    void read(const QString &text);
    // Forgets the frames still waiting or being parsed; what their parse gives later is thrown away.
    void drop();
    // Frames received and not yet handled.
    int waiting() const { return int(_queue.size()); }

    // Parses one frame (any thread).
    static Read parse(const QString &text);

private:
    struct Entry;
    void handleReady();

    Handler _handler;
    std::deque<std::shared_ptr<Entry>> _queue;
    bool _handling = false;
};

} // namespace qvl
