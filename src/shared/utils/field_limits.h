// What a field of a server's answer can sensibly hold. A longer one is refused, never cut (a cut token or
// address is a wrong one), with a log line: a 10 MB token would go into every request's header and every
// store write, a 5 MB address into the network stack's parser, for nothing.
#pragma once

#include <QString>
#include <QStringView>

namespace qvl {

class FieldLimits {
public:
    // A session token (a signed token is well under 2 KiB).
    static constexpr qsizetype kToken = 8 * 1024;
    // An http(s) address, a presigned one with its signature.
    static constexpr qsizetype kAddress = 8 * 1024;

    // Whether a text of size units fits the limit; when not, logs
    // "⚠️ [<area>] <field> 过长（<size> 字符，上限 <limit>），已拒绝".
    static bool fits(QStringView area, QStringView field, qsizetype size, qsizetype limit);
    static QString refusalLine(QStringView area, QStringView field, qsizetype size, qsizetype limit);
};

} // namespace qvl
