/*
 * One file-local bool, read and written only through the two static methods.
 */
#include "qr_login_flags.h"

namespace qvl {

namespace {
bool inProgressFlag = false;
}

bool QrLoginFlags::inProgress() { return inProgressFlag; }

void QrLoginFlags::setInProgress(bool value) { inProgressFlag = value; }

} // namespace qvl
