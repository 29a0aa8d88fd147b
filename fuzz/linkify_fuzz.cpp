// Link detection on any text: the split rejoins to the text, every link may be opened and is a whole
// address, trimming is settled, and the rich text carries no markup of the text's own.
#include "shared/utils/linkify.h"

#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

using namespace qvl;

namespace {
// The first byte picks how the rest becomes text: UTF-8 (invalid bytes replaced) or raw UTF-16 code
// units, which also gives lone surrogates.
QString textOf(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    if (data[0] & 1)
        return QString(reinterpret_cast<const QChar *>(rest), n / 2);
    return QString::fromUtf8(rest, n);
}

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "linkify_fuzz: %s\n", what);
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = textOf(data, size);
    static const QRegularExpression address(QStringLiteral("^https?://[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+$"));

    const QList<LinkSegment> segments = Linkify::split(text);
    QString joined;
    int links = 0;
    for (const LinkSegment &s : segments) {
        check(!s.text.isEmpty(), "empty segment");
        joined += s.text;
        if (s.isLink) {
            ++links;
            check(Linkify::isOpenable(s.text), "a link that may not be opened");
            check(address.match(s.text).hasMatch(), "a link that is not a whole address");
            check(Linkify::_trimTrailing(s.text) == s.text, "a link with trailing punctuation");
        }
    }
    check(joined == text, "the segments do not rejoin to the text");
    check(text.isEmpty() == segments.isEmpty(), "segments of an empty text");

    const QString once = Linkify::_trimTrailing(text);
    check(text.startsWith(once), "trimming changed more than the end");
    check(Linkify::_trimTrailing(once) == once, "trimming is not settled");

    // The rich text: only our own markup, with one anchor per link.
    QString html = Linkify::toRichText(text, QStringLiteral("#6FA8FF"));
    static const QRegularExpression anchor(
        QStringLiteral("<a href=\"[^\"<>]*\" style=\"color:#6FA8FF; text-decoration: underline;\">[^<>]*</a>"));
    check(html.count(anchor) == links, "anchors and links differ");
    html.remove(anchor);
    html.remove(QStringLiteral("<span style=\"white-space: pre-wrap;\">"));
    html.remove(QStringLiteral("</span>"));
    html.remove(QStringLiteral("<br/>"));
    check(!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('>')), "markup of the text itself");
    return 0;
}
