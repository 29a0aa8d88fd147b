// The media-address search and the user-card reading on any text: an address that is a part of the text
// (or empty), the card or none, never a crash or a hang.
#include "shared/models/im_models.h"
#include "shared/models/session_user.h"
#include "shared/utils/log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace qvl;

qint64 qvl::SessionUser::id() { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Log::setSink([](const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString url = extractMediaUrl(text);
    if (!url.isEmpty() && !text.contains(url)) {
        // A JSON value may hold the address in escaped form; otherwise it must come from the text.
        if (!text.trimmed().startsWith(QLatin1Char('{'))) {
            fprintf(stderr, "media_url_fuzz: address not in the text\n");
            abort();
        }
    }
    (void)UserCardData::fromContent(text);
    return 0;
}
