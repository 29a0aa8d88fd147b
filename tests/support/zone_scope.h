// Switches the process's local time zone for one test and back.
#pragma once

#include <QByteArray>
#include <ctime>

namespace qvl::test {

class ZoneScope {
public:
    explicit ZoneScope(const QByteArray &tz) : _old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ZoneScope()
    {
        qputenv("TZ", _old);
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    QByteArray _old;
};

} // namespace qvl::test
