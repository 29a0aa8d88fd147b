#include "features/chat/chat_controller.h"

namespace qvl {

ChatController::ChatController(QObject *parent) : QObject(parent) {}

QCoro::Task<void> ChatController::load(bool) { co_return; }

QCoro::Task<void> ChatController::openConversation(ImConversation) { co_return; }

} // namespace qvl
