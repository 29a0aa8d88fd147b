/*
 * Holds the quoting rules. Previews flatten a message's plain text to one line and cut it.
 * snapshotOf and inject write a quoted message into an outgoing envelope. viewOf rebuilds a
 * received quote's card from its snapshot, or from the bare id when there is no snapshot.
 */
#include "quote_rules.h"

#include "message_actions.h"
#include "message_search.h"

namespace qvl {

namespace {
constexpr qsizetype kPreviewUnits = 40;

QString oneLine(const QString &text)
{
    QString line = text;
    // The pair is replaced first, so a CRLF line end becomes one space, not two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed();
}
} // namespace

QString QuotedView::text() const
{
    if (!present)
        return QString();
    const QString body = preview.isEmpty() ? QStringLiteral("（无内容）") : preview;
    return senderName.isEmpty() ? body : senderName + QStringLiteral("：") + body;
}

bool QuoteRules::canQuote(const ImMessage &m)
{
    if (MessageActions::isSystem(m))
        return false;
    // A message with no id, or a local one, has nothing the server could point to.
    return !m.id.isEmpty() && !MessageActions::isLocal(m);
}

QString QuoteRules::_cut(const QString &text)
{
    if (text.size() <= kPreviewUnits)
        return text;
    qsizetype n = kPreviewUnits;
    // Example: if unit 40 is the first half of a surrogate pair, 39 units are kept, so the cut
    // never leaves a lone high surrogate.
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.left(n) + QStringLiteral("…");
}

QString QuoteRules::previewOf(const ImMessage &m)
{
    return _cut(oneLine(MessageSearch::plainTextOf(m)));
}

Json QuoteRules::snapshotOf(const ImMessage &m, const QString &senderName)
{
    Json s = Json::object();
    s["senderId"] = m.senderId;
    s["senderNickName"] = senderName.toStdString();
    s["content"] = m.content.toStdString();
    s["type"] = m.type.toStdString();
    return s;
}

bool QuoteRules::inject(std::optional<Json> &data, const ImMessage &m, const QString &senderName)
{
    // Only an object can take the two keys; absent or non-object data is left untouched.
    if (!data || !data->is_object())
        return false;
    (*data)["quotedMessageId"] = m.id.toStdString();
    (*data)["quotedSnapshot"] = snapshotOf(m, senderName);
    return true;
}

QString QuoteRules::_previewByType(const QString &type, const QString &content)
{
    if (type == QLatin1String("IMAGE") || type == QLatin1String("PIC"))
        return QStringLiteral("[图片]");
    if (type == QLatin1String("VIDEO"))
        return QStringLiteral("[视频]");
    if (type == QLatin1String("VOICE") || type == QLatin1String("AUDIO"))
        return QStringLiteral("[语音]");
    if (type == QLatin1String("GIFT"))
        return QStringLiteral("[礼物]");
    if (type == QLatin1String("FILE"))
        return QStringLiteral("[文件]");
    return _cut(oneLine(MessageSearch::extractPlainText(content)));
}

QuotedView QuoteRules::viewOf(const std::optional<QString> &quotedMessageId, const std::optional<Json> &snapshot)
{
    QuotedView v;
    if (snapshot && snapshot->is_object()) {
        const JsonReader r(*snapshot);
        v.present = true;
        try {
            // A snapshot without a type reads as TEXT. A value that fails to read leaves the
            // preview and name empty, while the card still shows.
            v.preview = _previewByType(r.text("type", QStringLiteral("TEXT")).toUpper(), r.text("content"));
            v.senderName = r.text("senderNickName").trimmed();
        } catch (const JsonError &) {
            // a value nested too deeply for a text form: the card shows no content
        }
        return v;
    }
    // Without a snapshot, only a non-blank id makes a card, and its text is then "（无内容）".
    v.present = !quotedMessageId.value_or(QString()).trimmed().isEmpty();
    return v;
}

} // namespace qvl
