// Relative Chinese time labels, and the reading of the backend's date texts ("-" or "/" between parts).
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>
#include <qqmlintegration.h>

namespace qvl {

class TimeFormat {
public:
    // now defaults to the current clock's local time.
    static QString relative(const QDateTime &time, const QDateTime &now = QDateTime());
    static std::optional<QDateTime> parseFlexible(const QString &text);
    static QString relativeOrRaw(const QString &text, const QDateTime &now = QDateTime());
    static QString two(int value);

    // ISO-8601 reading shared with the records: the date-time and its microseconds within the second.
    struct Parsed {
        QDateTime dateTime; // local time, or UTC when the text had a zone
        int microsecond = 0; // 0..999999
        bool hasZone = false;
    };
    static std::optional<Parsed> parseIso(const QString &text);
};

// What QML reads of it.
class TimeFormatObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TimeFormat)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString relativeOrRaw(const QString &text) const { return TimeFormat::relativeOrRaw(text); }
    Q_INVOKABLE QString relative(const QDateTime &time) const { return TimeFormat::relative(time); }
};

} // namespace qvl
