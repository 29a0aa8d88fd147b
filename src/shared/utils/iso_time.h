// ISO-8601 reading and writing of instants: the one parser (with a fast path for the form the writers
// produce) and the one writer of the client.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <string_view>

namespace qvl {

// An instant read from an ISO-8601 text, keeping whether the text named a zone.
struct IsoInstant {
    qint64 us = 0;       // microseconds since the epoch
    bool zoned = false;  // the text carried "Z" or an offset
    bool operator==(const IsoInstant &) const = default;
};

// The parts of an ISO-8601 text: the date-time and its microseconds within the second.
struct IsoParts {
    QDateTime dateTime; // local time, or UTC when the text had a zone
    int microsecond = 0; // 0..999999
    bool hasZone = false;
};

// ISO-8601 reading and writing of instants.
class IsoTime {
public:
    // The general reading: a date, or a date-time with "T" or a blank between; the year of four to six
    // digits with an optional sign, the separators optional, a fraction of any length, "Z" or an offset.
    // dateTime is local time, or UTC when the text names a zone. None when unparsable.
    static std::optional<IsoParts> parseParts(const QString &text);
    // A date or date-time ("T" or a blank between), local when no zone is named; none when unparsable.
    static std::optional<IsoInstant> parse(const QString &text);
    // The same for a UTF-8 text; the form the writers produce is read without building a QString.
    static std::optional<IsoInstant> parseUtf8(std::string_view text);
    // Local time without zone: 2024-05-01T08:30:00.000, three more digits when the microseconds are not 0.
    static QString writeLocal(qint64 us);
    // The same text into buf (ASCII, kLocalTextMax bytes at most), giving its length.
    static constexpr int kLocalTextMax = 32;
    static int writeLocal(qint64 us, char *buf);
    // UTC with "Z" (instants that were read with a zone).
    static QString writeUtc(qint64 us);
    static QString write(const IsoInstant &t) { return t.zoned ? writeUtc(t.us) : writeLocal(t.us); }
    // Milliseconds since the epoch, rounded down.
    static qint64 floorMs(qint64 us);
    // Bounds of representable instants: 8,640,000,000,000,000 ms either side of the epoch.
    static constexpr qint64 kMaxMs = 8640000000000000LL;
};

} // namespace qvl
