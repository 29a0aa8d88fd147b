/*
 * Gives the stored user id, or 0 when no storage service is registered or it holds no id.
 */
#include "session_user.h"

#include "shared/services/registry.h"
#include "shared/services/storage_service.h"

namespace qvl {

qint64 SessionUser::id()
{
    const StorageService *storage = Registry::find<StorageService>();
    return storage ? storage->userId().value_or(0) : 0;
}

} // namespace qvl
