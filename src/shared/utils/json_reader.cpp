/*
 * Reads values out of parsed JSON under fixed lenient and strict rules, and writes values back as
 * text. The text form, compact writer and integer readers in JsonValue hold the per-value rules.
 * JsonReader looks up keys in one object, treating null as absent, and passes each value found to
 * those rules. Strict readers throw JsonError naming the key. Nesting is bounded by kMaxDepth in
 * three places: tooDeep scans the raw text, depthWithin walks a parsed value iteratively, and
 * appendTextForm counts its own recursion.
 */
#include "json_reader.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <vector>

namespace qvl {

namespace {

constexpr int kMaxDepth = JsonValue::kMaxDepth;

// The explicit length makes the conversion read the whole string, embedded NUL bytes included.
QString utf8(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// limit: the units wanted; the text form stops growing soon after it has that many (the caller cuts).
void appendTextForm(QString &out, const Json &v, int depth, qsizetype limit = -1)
{
    // Depth is 0 at the root and grows by one per container, so the check covers scalars as well
    // as containers. A too-deep value throws even when a limit would have cut the text before
    // reaching it.
    if (depth > kMaxDepth)
        throw JsonError(QString(), QString::fromUtf8("value nested deeper than %1 levels").arg(kMaxDepth));
    // A negative limit means no limit. Once the limit is reached, later values add nothing.
    if (limit >= 0 && out.size() >= limit)
        return;
    switch (v.type()) {
    case Json::value_t::string: {
        const std::string &s = v.get_ref<const std::string &>();
        // A unit takes at most three bytes (a pair four for two): this many bytes give the units wanted.
        const size_t bytes = limit < 0 ? s.size() : std::min(s.size(), size_t(limit - out.size()) * 3 + 3);
        // For example, with limit 10 and 4 units already written, at most 21 bytes are decoded.
        // These give at least 7 complete units, so a unit produced from a sequence cut at the byte
        // bound lies past the wanted count and the caller's truncate drops it.
        out += QString::fromUtf8(s.data(), qsizetype(bytes));
        return;
    }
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
        // Reals go through the library's own number writer, so their text matches what compact()
        // writes for them.
        out += QString::fromStdString(v.dump());
        return;
    case Json::value_t::array: {
        out += QLatin1Char('[');
        bool firstItem = true;
        for (const auto &item : v) {
            if (!firstItem)
                out += QLatin1String(", ");
            firstItem = false;
            appendTextForm(out, item, depth + 1, limit);
            // The loop stops after a child that reached the limit, so the closing bracket is left
            // off. The caller truncates the text anyway.
            if (limit >= 0 && out.size() >= limit)
                return;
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
            // Keys are written raw, with no quotes or escaping.
            out += utf8(it.key());
            out += QLatin1String(": ");
            appendTextForm(out, it.value(), depth + 1, limit);
            if (limit >= 0 && out.size() >= limit)
                return;
        }
        out += QLatin1Char('}');
        return;
    }
    // Null and every other library type (binary, discarded) read as "null".
    default:
        out += QLatin1String("null");
        return;
    }
}

// Iterative depth check (nlohmann's dump and copies recurse).
bool depthWithin(const Json &root, int limit)
{
    // An explicit stack rather than recursion, so a very deep value cannot exhaust the call stack.
    // Only structured children are pushed, because scalars cannot exceed the limit.
    std::vector<std::pair<const Json *, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [v, d] = stack.back();
        stack.pop_back();
        if (!v->is_structured())
            continue;
        // d counts the containers above this one. With limit 2, [[[]]] puts its innermost array at
        // d 2 and fails, while [[]] passes. This agrees with tooDeep, which accepts exactly limit
        // nested openings.
        if (d >= limit)
            return false;
        for (const auto &child : *v)
            if (child.is_structured())
                stack.emplace_back(&child, d + 1);
    }
    return true;
}

} // namespace

// The key is kept in its own field so callers can read it without parsing the message.
JsonError::JsonError(const QString &key, const QString &problem)
    : std::runtime_error((key.isEmpty() ? problem : QString::fromUtf8("key \"%1\": %2").arg(key, problem)).toStdString()),
      key(key)
{
}

// ---- JsonValue ----

QString JsonValue::textForm(const Json &v)
{
    QString out;
    // No limit: the whole text is built. It throws JsonError for a value nested past kMaxDepth.
    appendTextForm(out, v, 0);
    return out;
}

QString JsonValue::textFormStart(const Json &v, qsizetype units)
{
    QString out;
    // A negative unit count becomes 0, which returns at once with an empty string.
    appendTextForm(out, v, 0, std::max<qsizetype>(units, 0));
    out.truncate(std::max<qsizetype>(units, 0));
    return out;
}

QString JsonValue::compact(const Json &v)
{
    // The depth check comes first because dump recurses. The replace handler substitutes invalid
    // UTF-8 inside strings instead of throwing.
    if (!depthWithin(v, kMaxDepth))
        throw JsonError(QString(), QString::fromUtf8("value nested deeper than %1 levels").arg(kMaxDepth));
    return utf8(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString JsonValue::typeName(const Json &v)
{
    // Signed and unsigned integers share one name, so error messages never distinguish them.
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
    // An empty text, or a sign with no digits, gives none.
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
        // Integer division rounds toward zero. With value -922337203685477580 and digit 9, the
        // bound is -922337203685477580, so that step passes and gives the minimum. Digit 9 after
        // -922337203685477581 fails instead.
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // "9223372036854775808" reaches the minimum, but its positive value has no qint64.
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
    // Any comparison with NaN is false, so NaN takes this branch. -2^63 itself is also refused.
    if (!(d > -kLimit && d < kLimit))
        return std::nullopt;
    // For example, 2.9 gives 2 and -2.9 gives -2.
    return qint64(std::trunc(d));
}

std::optional<qint64> JsonValue::parsedInt(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    // Reals fall through to the text form, which always holds a point or an exponent (3.0 writes
    // "3.0"), so they give none.
    if (v.is_number_integer())
        return integer(v);
    // Not trimmed: " 5" gives none here but 5 in looseInt.
    if (v.is_string())
        return parseDecimal(utf8(v.get_ref<const std::string &>()));
    // The depth check turns a value that is too deep into none rather than a JsonError thrown from
    // textForm. Booleans, arrays and objects then give none through their text forms.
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

// Unlike looseInt, there is no trimming and no text-form fallback, so booleans and containers give
// none.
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
        // The boundary is twelve nines. 1700000000000 is read as milliseconds, while 1700000000 is
        // read as seconds and multiplied by 1000.
        if (*n > 999999999999LL)
            return millisToUs(*n, key);
        // Seconds: check before multiplying.
        if (*n < -IsoTime::kMaxMs / 1000)
            throw JsonError(key, QStringLiteral("time %1 s is beyond the representable range").arg(*n));
        // The upper side needs no check: at most 999999999999 times 1000 fits in 64 bits, and
        // millisToUs range-checks the product.
        return millisToUs(*n * 1000, key);
    }
    if (v.is_string()) {
        const auto t = IsoTime::parse(utf8(v.get_ref<const std::string &>()));
        // An unparsable text gives none rather than throwing.
        if (!t)
            return std::nullopt;
        return t->us;
    }
    return std::nullopt;
}

std::optional<Json> JsonValue::decode(const std::string &text)
{
    // Exceptions are off, and a discarded value marks the failure. The nesting limit is not
    // applied here; tooDeep checks the text.
    Json out = Json::parse(text, nullptr, false);
    if (out.is_discarded())
        return std::nullopt;
    return out;
}

std::optional<Json> JsonValue::decode(const QString &text) { return decode(text.toStdString()); }

bool JsonValue::tooDeep(std::string_view text)
{
    // A text with no more openings than the limit cannot nest deeper: counting them is one cheap pass,
    // and every realtime frame takes it.
    size_t openings = 0;
    for (const char c : text)
        openings += size_t(c == '[') + size_t(c == '{');
    if (openings <= size_t(kMaxDepth))
        return false;
    // This second pass follows string state so that brackets inside strings do not count. A
    // backslash skips the next byte, so \" does not end a string.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// ---- JsonReader ----

JsonReader::JsonReader(const Json &object) : _obj(object.is_object() ? &object : nullptr) {}

// The reader keeps a pointer, so it and every pointer it returns are valid only while the wrapped
// Json lives. A non-object reader returns nullptr for every key.
const Json *JsonReader::get(const char *key) const
{
    if (!_obj)
        return nullptr;
    auto it = _obj->find(key);
    if (it == _obj->end() || it->is_null())
        return nullptr;
    return &*it;
}

// Keys are tried in the order given. foundKey is left unchanged when none is present.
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

// It takes the text form, so a value nested past kMaxDepth throws JsonError.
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
    // Reals and texts give none, and intOr then falls back to its default.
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
    // An unsigned value above the signed range gives none, which never equals 1. The text "1" is
    // false.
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
    // Unlike oneFlag, the real 1.0 reads as false here.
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
    // A present value of another type gives the default, not its text form.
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
    // An unsigned value above the signed range throws a separate message rather than the type
    // mismatch.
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
    // A null value counts as missing here too.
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
    // Integers are accepted and converted to double.
    if (!v->is_number())
        fail(key, "number", *v);
    return v->get<double>();
}

std::optional<IsoInstant> JsonReader::strictDate(const char *key) const
{
    const auto t = strictTextOpt(key);
    if (!t)
        return std::nullopt;
    // Another type throws through strictTextOpt, but an unparsable text gives none.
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
        // Null elements are not skipped; they throw like any other non-object element.
        if (!item.is_object())
            throw JsonError(QString::fromUtf8(key), QStringLiteral("element of type %1 is not an object").arg(JsonValue::typeName(item)));
        out.append(&item);
    }
    return out;
}

} // namespace qvl
