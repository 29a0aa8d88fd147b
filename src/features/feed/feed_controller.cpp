#include "features/feed/feed_controller.h"

namespace qvl {

FeedController::FeedController(QObject *parent) : QObject(parent) {}

QCoro::Task<void> FeedController::open(DynamicItem) { co_return; }

} // namespace qvl
