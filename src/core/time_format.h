// Relative Chinese time labels, and the reading of the backend's date texts ("-" or "/" between parts).
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>
#include <qqmlintegration.h>

#include "shared/utils/iso_time.h"

namespace qvl {

class TimeFormat {
public:
    // now defaults to the current clock's local time.
    static QString relative(const QDateTime &time, const QDateTime &now = QDateTime());
    static std::optional<QDateTime> parseFlexible(const QString &text);
    static QString relativeOrRaw(const QString &text, const QDateTime &now = QDateTime());
    static QString two(int value);

    // ISO-8601 reading (the one parser, in IsoTime).
    using Parsed = IsoParts;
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
