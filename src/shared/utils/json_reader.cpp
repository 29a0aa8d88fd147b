#include "json_reader.h"

#include "core/time_format.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <vector>

namespace qvl {

namespace {

// Deeper values are refused by the text form and the compact writer (both recurse).
constexpr int kMaxDepth = 256;

QString utf8(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

void appendTextForm(QString &out, const Json &v, int depth)
{
    if (depth > kMaxDepth)
        throw JsonError(QString(), QString::fromUtf8("value nested deeper than %1 levels").arg(kMaxDepth));
    switch (v.type()) {
    case Json::value_t::string:
        out += utf8(v.get_ref<const std::string &>());
        return;
    case Json::value_t::boolean:
        out += v.get<bool>() ? QLatin1String("true") : QLatin1String("false");
        return;
    case Json::value_t::number_integer:
        out += QString::number(v.get<qint64>());
        return;
    case Json::value_t::number_unsigned:
        out += QString::number(v.get<quint64>());
        return;
    case Json::value_t::number_float:
        out += QString::fromStdString(v.dump());
        return;
    case Json::value_t::array: {
        out += QLatin1Char('[');
        bool firstItem = true;
        for (const auto &item : v) {
            if (!firstItem)
                out += QLatin1String(", ");
            firstItem = false;
            appendTextForm(out, item, depth + 1);
        }
        out += QLatin1Char(']');
        return;
    }
    case Json::value_t::object: {
        out += QLatin1Char('{');
        bool firstItem = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!firstItem)
                out += QLatin1String(", ");
            firstItem = false;
            out += utf8(it.key());
            out += QLatin1String(": ");
            appendTextForm(out, it.value(), depth + 1);
        }
        out += QLatin1Char('}');
        return;
    }
    default:
        out += QLatin1String("null");
        return;
    }
}

// Iterative depth check (nlohmann's dump and copies recurse).
bool depthWithin(const Json &root, int limit)
{
    std::vector<std::pair<const Json *, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [v, d] = stack.back();
        stack.pop_back();
        if (!v->is_structured())
            continue;
        if (d >= limit)
            return false;
        for (const auto &child : *v)
            if (child.is_structured())
                stack.emplace_back(&child, d + 1);
    }
    return true;
}

} // namespace

JsonError::JsonError(const QString &key, const QString &problem)
    : std::runtime_error((key.isEmpty() ? problem : QString::fromUtf8("key \"%1\": %2").arg(key, problem)).toStdString()),
      key(key)
{
}

// ---- JsonValue ----

QString JsonValue::textForm(const Json &v)
{
    QString out;
    appendTextForm(out, v, 0);
    return out;
}

QString JsonValue::compact(const Json &v)
{
    if (!depthWithin(v, kMaxDepth))
        throw JsonError(QString(), QString::fromUtf8("value nested deeper than %1 levels").arg(kMaxDepth));
    return utf8(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString JsonValue::typeName(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("integer");
    case Json::value_t::number_float:
        return QStringLiteral("real");
    default:
        return QString::fromUtf8(v.type_name());
    }
}

std::optional<qint64> JsonValue::parseDecimal(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = int(c - u'0');
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == kMin)
            return std::nullopt;
        return -value;
    }
    return value;
}

std::optional<qint64> JsonValue::integer(const Json &v)
{
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (v.is_number_integer())
        return v.get<qint64>();
    return std::nullopt;
}

std::optional<qint64> JsonValue::truncate(double d)
{
    // 2^63 is exactly representable; anything at or beyond it (and NaN) does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(d > -kLimit && d < kLimit))
        return std::nullopt;
    return qint64(std::trunc(d));
}

std::optional<qint64> JsonValue::parsedInt(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    if (v.is_number_integer())
        return integer(v);
    if (v.is_string())
        return parseDecimal(utf8(v.get_ref<const std::string &>()));
    if (v.is_structured() && !depthWithin(v, kMaxDepth))
        return std::nullopt;
    return parseDecimal(textForm(v));
}

std::optional<qint64> JsonValue::looseInt(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    if (v.is_number_integer())
        return integer(v);
    if (v.is_number_float())
        return truncate(v.get<double>());
    if (v.is_string())
        return parseDecimal(utf8(v.get_ref<const std::string &>()).trimmed());
    if (v.is_structured() && !depthWithin(v, kMaxDepth))
        return std::nullopt;
    return parseDecimal(textForm(v).trimmed());
}

std::optional<qint64> JsonValue::numberOrText(const Json &v)
{
    if (v.is_number_integer())
        return integer(v);
    if (v.is_number_float())
        return truncate(v.get<double>());
    if (v.is_string())
        return parseDecimal(utf8(v.get_ref<const std::string &>()));
    return std::nullopt;
}

qint64 JsonValue::millisToUs(qint64 ms, const QString &key)
{
    if (ms > IsoTime::kMaxMs || ms < -IsoTime::kMaxMs)
        throw JsonError(key, QStringLiteral("time %1 ms is beyond the representable range").arg(ms));
    return ms * 1000;
}

std::optional<qint64> JsonValue::chatTime(const Json &v, const QString &key)
{
    if (v.is_number_integer()) {
        const auto n = integer(v);
        if (!n)
            throw JsonError(key, QStringLiteral("time %1 is beyond the representable range").arg(QString::fromStdString(v.dump())));
        if (*n > 999999999999LL)
            return millisToUs(*n, key);
        // Seconds: check before multiplying.
        if (*n < -IsoTime::kMaxMs / 1000)
            throw JsonError(key, QStringLiteral("time %1 s is beyond the representable range").arg(*n));
        return millisToUs(*n * 1000, key);
    }
    if (v.is_string()) {
        const auto t = IsoTime::parse(utf8(v.get_ref<const std::string &>()));
        if (!t)
            return std::nullopt;
        return t->us;
    }
    return std::nullopt;
}

std::optional<Json> JsonValue::decode(const std::string &text)
{
    Json out = Json::parse(text, nullptr, false);
    if (out.is_discarded())
        return std::nullopt;
    return out;
}

std::optional<Json> JsonValue::decode(const QString &text) { return decode(text.toStdString()); }

// ---- IsoTime ----

namespace {

// Local-time offsets, remembered per hour: converting through QDateTime's local time costs microseconds,
// and the times of one page lie close together. Hours in which the offset changes are never remembered.
struct OffsetCache {
    qint64 hour = std::numeric_limits<qint64>::min();
    int offset = 0;
};

// The offset of local time for a wall-clock time given as seconds of a naive (zone-less) clock.
std::optional<int> offsetForLocal(qint64 naiveSecs)
{
    thread_local OffsetCache cache;
    const qint64 hour = naiveSecs >= 0 ? naiveSecs / 3600 : (naiveSecs - 3599) / 3600;
    if (hour == cache.hour)
        return cache.offset;
    const QDateTime start = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).addSecs(hour * 3600);
    const QDateTime localStart(start.date(), start.time(), Qt::LocalTime);
    const QDateTime localEnd(start.date(), start.time().addSecs(3599), Qt::LocalTime);
    if (!localStart.isValid() || !localEnd.isValid() || localStart.offsetFromUtc() != localEnd.offsetFromUtc())
        return std::nullopt;
    cache.hour = hour;
    cache.offset = localStart.offsetFromUtc();
    return cache.offset;
}

// The offset of local time at an instant given in seconds since the epoch.
std::optional<int> offsetAtUtc(qint64 utcSecs)
{
    thread_local OffsetCache cache;
    const qint64 hour = utcSecs >= 0 ? utcSecs / 3600 : (utcSecs - 3599) / 3600;
    if (hour == cache.hour)
        return cache.offset;
    const int a = QDateTime::fromSecsSinceEpoch(hour * 3600, Qt::LocalTime).offsetFromUtc();
    const int b = QDateTime::fromSecsSinceEpoch(hour * 3600 + 3599, Qt::LocalTime).offsetFromUtc();
    if (a != b)
        return std::nullopt;
    cache.hour = hour;
    cache.offset = a;
    return a;
}

// One UTF-16 unit of a text, or a byte of a UTF-8 text (the canonical form is ASCII: no other byte fits).
inline char16_t unitAt(QStringView t, qsizetype i) { return t[i].unicode(); }
inline char16_t unitAt(std::string_view t, qsizetype i) { return char16_t(static_cast<unsigned char>(t[size_t(i)])); }

template <class Text> inline int digits(Text t, qsizetype at, int n)
{
    int v = 0;
    bool ok = true;
    for (int i = 0; i < n; ++i) {
        const unsigned d = unsigned(unitAt(t, at + i)) - u'0';
        ok = ok && d <= 9;
        v = v * 10 + int(d);
    }
    return ok ? v : -1;
}

// The form the writers produce: "yyyy-MM-ddTHH:mm:ss" with up to six fraction digits, no zone.
template <class Text> std::optional<qint64> parseCanonicalLocal(Text t)
{
    const qsizetype size = qsizetype(t.size());
    if (size < 19 || size > 26 || (size > 19 && (unitAt(t, 19) != u'.' || size == 20)))
        return std::nullopt;
    if (unitAt(t, 4) != u'-' || unitAt(t, 7) != u'-' || (unitAt(t, 10) != u'T' && unitAt(t, 10) != u' ') || unitAt(t, 13) != u':' ||
        unitAt(t, 16) != u':')
        return std::nullopt;
    const int y = digits(t, 0, 4), mo = digits(t, 5, 2), d = digits(t, 8, 2);
    const int h = digits(t, 11, 2), mi = digits(t, 14, 2), sec = digits(t, 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || h > 23 || mi > 59 || sec > 59)
        return std::nullopt;
    int micro = 0;
    if (size > 20) {
        const int n = int(size - 20);
        const int f = digits(t, 20, n);
        if (f < 0)
            return std::nullopt;
        micro = f;
        for (int i = n; i < 6; ++i)
            micro *= 10;
    }
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    const qint64 naive = (date.toJulianDay() - 2440588) * 86400 + h * 3600 + mi * 60 + sec;
    const auto offset = offsetForLocal(naive);
    if (!offset)
        return std::nullopt;
    return (naive - *offset) * 1000000 + micro;
}

} // namespace

std::optional<IsoInstant> IsoTime::parse(const QString &text)
{
    if (const auto fast = parseCanonicalLocal(QStringView(text)))
        return IsoInstant{*fast, false};
    const auto p = TimeFormat::parseIso(text);
    if (!p)
        return std::nullopt;
    const qint64 ms = p->dateTime.toMSecsSinceEpoch();
    if (ms > kMaxMs || ms < -kMaxMs)
        return std::nullopt;
    return IsoInstant{ms * 1000 + p->microsecond % 1000, p->hasZone};
}

std::optional<IsoInstant> IsoTime::parseUtf8(std::string_view text)
{
    if (const auto fast = parseCanonicalLocal(text))
        return IsoInstant{*fast, false};
    return parse(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

qint64 IsoTime::floorMs(qint64 us)
{
    qint64 ms = us / 1000;
    if (us % 1000 < 0)
        --ms;
    return ms;
}

namespace {
QString pad(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }

QString writeParts(const QDateTime &dt, int microRemainder, bool utc)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString year;
    if (d.year() >= 0 && d.year() <= 9999)
        year = pad(d.year(), 4);
    else
        year = (d.year() < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(std::abs(d.year()), 6);
    QString out = year + QLatin1Char('-') + pad(d.month(), 2) + QLatin1Char('-') + pad(d.day(), 2) + QLatin1Char('T') +
                  pad(t.hour(), 2) + QLatin1Char(':') + pad(t.minute(), 2) + QLatin1Char(':') + pad(t.second(), 2) +
                  QLatin1Char('.') + pad(t.msec(), 3);
    if (microRemainder != 0)
        out += pad(microRemainder, 3);
    if (utc)
        out += QLatin1Char('Z');
    return out;
}
} // namespace

QString IsoTime::writeLocal(qint64 us)
{
    const qint64 ms = floorMs(us);
    const qint64 secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (const auto offset = offsetAtUtc(secs)) {
        const qint64 local = secs + *offset;
        const qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
        const QDate date = QDate::fromJulianDay(days + 2440588);
        if (date.isValid() && date.year() >= 0 && date.year() <= 9999) {
            const int inDay = int(local - days * 86400);
            const QDateTime dt(date, QTime(inDay / 3600, inDay / 60 % 60, inDay % 60, int(ms - secs * 1000)), Qt::UTC);
            return writeParts(dt, int(us - ms * 1000), false);
        }
    }
    return writeParts(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime), int(us - ms * 1000), false);
}

QString IsoTime::writeUtc(qint64 us)
{
    const qint64 ms = floorMs(us);
    return writeParts(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), int(us - ms * 1000), true);
}

// ---- JsonReader ----

JsonReader::JsonReader(const Json &object) : _obj(object.is_object() ? &object : nullptr) {}

const Json *JsonReader::get(const char *key) const
{
    if (!_obj)
        return nullptr;
    auto it = _obj->find(key);
    if (it == _obj->end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json *JsonReader::first(std::initializer_list<const char *> keys, const char **foundKey) const
{
    for (const char *k : keys) {
        if (const Json *v = get(k)) {
            if (foundKey)
                *foundKey = k;
            return v;
        }
    }
    return nullptr;
}

void JsonReader::fail(const char *key, const char *expected, const Json &got) const
{
    throw JsonError(QString::fromUtf8(key),
                    QString::fromUtf8("expected %1, got %2").arg(QString::fromUtf8(expected), JsonValue::typeName(got)));
}

QString JsonReader::text(const char *key, const QString &def) const
{
    const Json *v = get(key);
    return v ? JsonValue::textForm(*v) : def;
}

std::optional<QString> JsonReader::textOpt(const char *key) const
{
    const Json *v = get(key);
    if (!v)
        return std::nullopt;
    return JsonValue::textForm(*v);
}

qint64 JsonReader::intOr(const char *key, qint64 def) const { return intOpt(key).value_or(def); }

std::optional<qint64> JsonReader::intOpt(const char *key) const
{
    const Json *v = get(key);
    return v ? JsonValue::integer(*v) : std::nullopt;
}

std::optional<qint64> JsonReader::parsedInt(const char *key) const
{
    const Json *v = get(key);
    return v ? JsonValue::parsedInt(*v) : std::nullopt;
}

std::optional<qint64> JsonReader::looseInt(const char *key) const
{
    const Json *v = get(key);
    return v ? JsonValue::looseInt(*v) : std::nullopt;
}

std::optional<qint64> JsonReader::numberOrText(const char *key) const
{
    const Json *v = get(key);
    return v ? JsonValue::numberOrText(*v) : std::nullopt;
}

std::optional<qint64> JsonReader::chatTime(const char *key) const
{
    const Json *v = get(key);
    return v ? JsonValue::chatTime(*v, QString::fromUtf8(key)) : std::nullopt;
}

bool JsonReader::oneFlag(const char *key) const
{
    const Json *v = get(key);
    if (!v)
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number_integer())
        return JsonValue::integer(*v) == 1;
    if (v->is_number_float())
        return v->get<double>() == 1.0;
    return false;
}

bool JsonReader::intOneFlag(const char *key) const
{
    const Json *v = get(key);
    if (!v)
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    return v->is_number_integer() && JsonValue::integer(*v) == 1;
}

bool JsonReader::isTrue(const char *key) const
{
    const Json *v = get(key);
    return v && v->is_boolean() && v->get<bool>();
}

QString JsonReader::textOnly(const char *key, const QString &def) const
{
    const Json *v = get(key);
    return v && v->is_string() ? utf8(v->get_ref<const std::string &>()) : def;
}

const Json *JsonReader::objectOpt(const char *key) const
{
    const Json *v = get(key);
    return v && v->is_object() ? v : nullptr;
}

qint64 JsonReader::strictInt(const char *key, qint64 def) const { return strictIntOpt(key).value_or(def); }

std::optional<qint64> JsonReader::strictIntOpt(const char *key) const
{
    const Json *v = get(key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        fail(key, "integer", *v);
    const auto n = JsonValue::integer(*v);
    if (!n)
        throw JsonError(QString::fromUtf8(key), QStringLiteral("integer beyond 64 bits"));
    return n;
}

QString JsonReader::strictText(const char *key, const QString &def) const { return strictTextOpt(key).value_or(def); }

std::optional<QString> JsonReader::strictTextOpt(const char *key) const
{
    const Json *v = get(key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "text", *v);
    return utf8(v->get_ref<const std::string &>());
}

QString JsonReader::requiredText(const char *key) const
{
    const auto t = strictTextOpt(key);
    if (!t)
        throw JsonError(QString::fromUtf8(key), QStringLiteral("required text is missing"));
    return *t;
}

bool JsonReader::strictFlag(const char *key, bool def) const { return strictFlagOpt(key).value_or(def); }

std::optional<bool> JsonReader::strictFlagOpt(const char *key) const
{
    const Json *v = get(key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        fail(key, "flag", *v);
    return v->get<bool>();
}

double JsonReader::strictNumber(const char *key, double def) const { return strictNumberOpt(key).value_or(def); }

std::optional<double> JsonReader::strictNumberOpt(const char *key) const
{
    const Json *v = get(key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        fail(key, "number", *v);
    return v->get<double>();
}

std::optional<IsoInstant> JsonReader::strictDate(const char *key) const
{
    const auto t = strictTextOpt(key);
    if (!t)
        return std::nullopt;
    return IsoTime::parse(*t);
}

const Json *JsonReader::strictObject(const char *key) const
{
    const Json *v = get(key);
    if (v && !v->is_object())
        fail(key, "object", *v);
    return v;
}

const Json *JsonReader::strictArray(const char *key) const
{
    const Json *v = get(key);
    if (v && !v->is_array())
        fail(key, "array", *v);
    return v;
}

QList<const Json *> JsonReader::strictObjectArray(const char *key) const
{
    QList<const Json *> out;
    const Json *arr = strictArray(key);
    if (!arr)
        return out;
    for (const auto &item : *arr) {
        if (!item.is_object())
            throw JsonError(QString::fromUtf8(key), QStringLiteral("element of type %1 is not an object").arg(JsonValue::typeName(item)));
        out.append(&item);
    }
    return out;
}

} // namespace qvl
