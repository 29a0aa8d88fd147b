#include "reading_pool.h"

namespace qvl {

QThreadPool &ReadingPool::pool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // Two at a time: a second large frame or answer need not wait for the first; more would only
        // hold more of them in memory at once.
        p->setMaxThreadCount(2);
        // The JSON reader recurses into nested values as the UI thread would: the same room as its stack.
        p->setStackSize(8 * 1024 * 1024);
        p->setObjectName(QStringLiteral("qvl-reading"));
        return p;
    }();
    return *pool;
}

} // namespace qvl
