/*
 * Looks up the remark service through the shared service registry.
 */
#include "remark_service.h"

namespace qvl {

// Returns the RemarkService held by the registry; this code registers none itself.
RemarkService &RemarkService::to() { return Registry::to<RemarkService>(); }

} // namespace qvl
