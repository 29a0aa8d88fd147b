// Link detection for user-written texts: splits a text into plain and link segments.
#pragma once

#include <QList>
#include <QString>

namespace qvl {

struct LinkSegment {
    QString text;
    bool isLink = false;
    bool operator==(const LinkSegment &o) const { return text == o.text && isLink == o.isLink; }
};

class Linkify {
public:
    static QList<LinkSegment> split(const QString &text);
    // True when the link, trimmed and lower-cased, begins with "http://" or "https://".
    static bool isOpenable(const QString &link);
    static QString _trimTrailing(const QString &address);
    // The text as rich text: plain parts escaped (line breaks and blanks kept), links as anchors.
    static QString toRichText(const QString &text, const QString &linkColor);
};

} // namespace qvl
