// Whether a QR sign-in attempt is running; the realtime service ignores forced-logout messages meanwhile.
// The sign-in controller sets it around each attempt.
#pragma once

namespace qvl {

class QrLoginFlags {
public:
    static bool inProgress();
    static void setInProgress(bool value);
};

} // namespace qvl
