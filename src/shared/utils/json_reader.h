// The JSON reading toolkit: every lenient and strict reading rule of the records, implemented once.
//
// "Present" means present and not null. Lenient readers never fail; strict readers throw JsonError naming
// the key when a present value has another JSON type. Instants are microseconds since the epoch (qint64);
// QDateTime is for display only.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shared/utils/iso_time.h"

namespace qvl {

using Json = nlohmann::ordered_json;

// A record could not be read: the message names the key and what was wrong.
class JsonError : public std::runtime_error {
public:
    JsonError(const QString &key, const QString &problem);
    QString key;
};

// Rules on single values.
class JsonValue {
public:
    // The text form: a text unchanged, an integer in decimal, a real in its shortest decimal form, true and
    // false, an array as "[a, b]", an object as "{k: v, ...}" in source key order, null as "null".
    static QString textForm(const Json &v);
    // The first units of the text form (all of it when shorter), without writing out the rest: a log line
    // of a long answer.
    static QString textFormStart(const Json &v, qsizetype units);
    // Compact JSON text (keys in source order, non-ASCII kept as is).
    static QString compact(const Json &v);
    static QString typeName(const Json &v);

    // A decimal integer: an optional sign and digits only, within 64 bits.
    static std::optional<qint64> parseDecimal(QStringView text);
    // A JSON integer within 64 bits (an unsigned value above the signed range is out of range).
    static std::optional<qint64> integer(const Json &v);
    // A real truncated toward zero, range-checked first (NaN and out-of-range give none).
    static std::optional<qint64> truncate(double d);

    // parsed-int: an integer unchanged, any other value's text form parsed as a decimal integer.
    static std::optional<qint64> parsedInt(const Json &v);
    // loose-int: an integer; a real truncated; any other value's text form trimmed and parsed.
    static std::optional<qint64> looseInt(const Json &v);
    // search integer: an integer; a real truncated; a text parsed; anything else none.
    static std::optional<qint64> numberOrText(const Json &v);

    // A chat time: an integer is milliseconds above 999999999999, seconds otherwise; a text is ISO-8601;
    // anything else none. An integer beyond the representable range throws JsonError(key).
    static std::optional<qint64> chatTime(const Json &v, const QString &key);
    // An integer of milliseconds as an instant; throws JsonError(key) beyond the representable range.
    static qint64 millisToUs(qint64 ms, const QString &key);

    // Decodes a text as JSON; none when it is not valid JSON.
    static std::optional<Json> decode(const QString &text);
    static std::optional<Json> decode(const std::string &text);

    // The one nesting limit: deeper values are refused by the text form, the compact writer and the
    // copies of records (all recurse), and deeper texts by tooDeep before they reach the parser.
    static constexpr int kMaxDepth = 256;
    // Whether a JSON text opens more than kMaxDepth arrays and objects inside one another (brackets
    // inside strings do not count). A scan of the bytes, without parsing.
    static bool tooDeep(std::string_view text);
};

// Reads the keys of one JSON object (anything else reads as an empty object).
class JsonReader {
public:
    explicit JsonReader(const Json &object);

    bool isObject() const { return _obj != nullptr; }
    // The value when present and not null.
    const Json *get(const char *key) const;
    // The first of the keys that is present and not null, with the key it was found under.
    const Json *first(std::initializer_list<const char *> keys, const char **foundKey = nullptr) const;
    bool has(const char *key) const { return get(key) != nullptr; }

    // -- lenient --
    // text: a text unchanged, another value its text form; default when not present.
    QString text(const char *key, const QString &def = QString()) const;
    std::optional<QString> textOpt(const char *key) const;
    // int-or-default: only a JSON integer counts.
    qint64 intOr(const char *key, qint64 def) const;
    std::optional<qint64> intOpt(const char *key) const;
    std::optional<qint64> parsedInt(const char *key) const;
    std::optional<qint64> looseInt(const char *key) const;
    std::optional<qint64> numberOrText(const char *key) const;
    // A chat time (throws on an out-of-range integer only).
    std::optional<qint64> chatTime(const char *key) const;
    // one-flag: true or the number 1.
    bool oneFlag(const char *key) const;
    // profile flag: true or the integer 1.
    bool intOneFlag(const char *key) const;
    // only the JSON flag true.
    bool isTrue(const char *key) const;
    // A JSON text, else the default.
    QString textOnly(const char *key, const QString &def = QString()) const;
    // A JSON object (or none).
    const Json *objectOpt(const char *key) const;

    // -- strict: a present value of another type throws JsonError(key) --
    qint64 strictInt(const char *key, qint64 def) const;
    std::optional<qint64> strictIntOpt(const char *key) const;
    QString strictText(const char *key, const QString &def = QString()) const;
    std::optional<QString> strictTextOpt(const char *key) const;
    QString requiredText(const char *key) const; // also throws when not present
    bool strictFlag(const char *key, bool def) const;
    std::optional<bool> strictFlagOpt(const char *key) const;
    double strictNumber(const char *key, double def) const;
    std::optional<double> strictNumberOpt(const char *key) const;
    // A JSON text parsed as ISO-8601 (unparsable gives none); another type throws.
    std::optional<IsoInstant> strictDate(const char *key) const;
    // An object or array when present; another type throws; nullptr when not present.
    const Json *strictObject(const char *key) const;
    const Json *strictArray(const char *key) const;
    // Array elements that must be objects (another element throws).
    QList<const Json *> strictObjectArray(const char *key) const;

private:
    [[noreturn]] void fail(const char *key, const char *expected, const Json &got) const;
    const Json *_obj = nullptr;
};

} // namespace qvl
