/*
 * Reduces a message to the text a search looks at. Its upper-cased type picks a fixed label for
 * media, and the content is scanned for everything else. categoryOf uses the same type names.
 * matches checks the category and then the text, filter applies matches in the given order, and
 * split cuts a shown hit around the query.
 */
#include "message_search.h"

namespace qvl {

QString MessageSearch::plainTextOf(const ImMessage &m)
{
    const QString type = m.type.toUpper();
    if (type == QLatin1String("IMAGE") || type == QLatin1String("PIC"))
        return QStringLiteral("[图片]");
    if (type == QLatin1String("VIDEO"))
        return QStringLiteral("[视频]");
    if (type == QLatin1String("STICKER"))
        return QStringLiteral("[表情]");
    if (type == QLatin1String("VOICE") || type == QLatin1String("AUDIO")) {
        // An absent or zero duration gives the bare label; a duration of 12 gives "[语音] 12秒".
        if (!m.duration || *m.duration < 1)
            return QStringLiteral("[语音]");
        return QStringLiteral("[语音] ") + QString::number(*m.duration) + QStringLiteral("秒");
    }
    if (type == QLatin1String("GIFT"))
        return QStringLiteral("[礼物]");
    if (type == QLatin1String("CALL"))
        return QStringLiteral("[通话]");
    if (type == QLatin1String("LOCATION"))
        return QStringLiteral("[位置]");
    if (type == QLatin1String("SYSTEM"))
        return m.content.trimmed();
    return extractPlainText(m.content);
}

QString MessageSearch::extractPlainText(const QString &content)
{
    const QString text = content.trimmed();
    if (text.isEmpty())
        return QString();
    // Text that does not open like JSON is returned as it is, trimmed.
    if (!text.startsWith(QLatin1Char('{')) && !text.startsWith(QLatin1Char('[')))
        return text;
    // A plain scan, not a parse: the first quoted key, its colon, blanks, and a value in double quotes.
    for (const char *key : {"\"text\"", "\"content\"", "\"message\""}) {
        // Keys are tried in the order text, content, message, each only at its first occurrence.
        // For {"text": "hi"} the result is "hi".
        const qsizetype at = text.indexOf(QLatin1String(key));
        if (at < 0)
            continue;
        qsizetype i = text.indexOf(QLatin1Char(':'), at + qsizetype(qstrlen(key)));
        if (i < 0)
            continue;
        ++i;
        // Only spaces are skipped; any other character before the opening quote moves on to the
        // next key.
        while (i < text.size() && text[i] == QLatin1Char(' '))
            ++i;
        if (i >= text.size() || text[i] != QLatin1Char('"'))
            continue;
        // The value runs to the next double quote. A blank value also falls through to the next
        // key.
        const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
        if (end < 0)
            continue;
        const QString value = text.mid(i + 1, end - i - 1).trimmed();
        if (!value.isEmpty())
            return value;
    }
    // Structured content with no usable value gets the generic media label instead of its raw
    // form.
    return QStringLiteral("[媒体内容]");
}

QString MessageSearch::categoryOf(const ImMessage &m)
{
    const QString type = m.type.toUpper();
    if (type == QLatin1String("IMAGE") || type == QLatin1String("PIC") || type == QLatin1String("STICKER") ||
        type == QLatin1String("VIDEO"))
        return QStringLiteral("media");
    if (type == QLatin1String("VOICE") || type == QLatin1String("AUDIO"))
        return QStringLiteral("voice");
    if (type == QLatin1String("GIFT"))
        return QStringLiteral("gift");
    if (type == QLatin1String("CALL"))
        return QStringLiteral("call");
    if (type == QLatin1String("SYSTEM"))
        return QStringLiteral("system");
    if (type == QLatin1String("FILE"))
        return QStringLiteral("file");
    // Any type not listed, an unknown one included, counts as text.
    return QStringLiteral("text");
}

bool MessageSearch::matches(const ImMessage &m, const QString &category, const QString &query)
{
    // The category is checked first, so a wrong category rejects the message before any text is
    // built.
    if (category != QLatin1String("all") && category != categoryOf(m))
        return false;
    const QString needle = query.trimmed();
    // Case-insensitive matching keeps positions, so a hit that matches always splits around its match.
    return needle.isEmpty() || plainTextOf(m).contains(needle, Qt::CaseInsensitive);
}

QList<ImMessage> MessageSearch::filter(const QList<ImMessage> &messages, const QString &category, const QString &query)
{
    QList<ImMessage> hits;
    for (const ImMessage &m : messages)
        if (matches(m, category, query))
            hits << m;
    return hits;
}

HighlightParts MessageSearch::split(const QString &text, const QString &query)
{
    const QString needle = query.trimmed();
    // Example: the text "Hello World" and the query " wor " give the needle "wor" at index 6, so
    // the parts are {"Hello ", "Wor", "ld"}. A blank query or no hit leaves the whole text in
    // before.
    const qsizetype at = needle.isEmpty() ? -1 : text.indexOf(needle, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {text, QString(), QString()};
    return {text.left(at), text.mid(at, needle.size()), text.mid(at + needle.size())};
}

} // namespace qvl
