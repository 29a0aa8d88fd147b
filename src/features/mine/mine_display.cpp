#include "mine_display.h"

#include "shared/utils/json_reader.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

namespace qvl {

namespace {
// The code points from..from+n of a text, never splitting a character written as a surrogate pair.
QString codePoints(const QList<uint> &ucs4, qsizetype from, qsizetype n)
{
    const QList<uint> part = ucs4.mid(from, n);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(part.constData()), part.size());
}

QString two(int v) { return v < 10 ? QStringLiteral("0") + QString::number(v) : QString::number(v); }
} // namespace

int MineDisplay::_codePoints(const QString &text) { return int(text.toUcs4().size()); }

QString MineDisplay::maskPhone(const QString &phone)
{
    const QString p = phone.trimmed();
    const QList<uint> ucs4 = p.toUcs4();
    if (ucs4.size() < 7)
        return p;
    return codePoints(ucs4, 0, 3) + QStringLiteral("****") + codePoints(ucs4, ucs4.size() - 4, 4);
}

QString MineDisplay::displayName(const QString &nickname, qint64 userId)
{
    if (const QString nick = nickname.trimmed(); !nick.isEmpty())
        return nick;
    if (userId < 1)
        return QStringLiteral("未登录");
    return QStringLiteral("用户") + QString::number(userId);
}

QString MineDisplay::sexText(const QString &code)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("1"))
        return QStringLiteral("男");
    if (c == QLatin1String("2"))
        return QStringLiteral("女");
    if (c == QLatin1String("0"))
        return QStringLiteral("不公开");
    return QStringLiteral("未设置");
}

QString MineDisplay::birthdayText(const QString &birthday)
{
    const QString t = birthday.trimmed();
    if (t.isEmpty())
        return QStringLiteral("未设置");
    const QList<uint> c = t.toUcs4();
    if (c.size() < 10)
        return t;
    if (c.at(4) == '-' && c.at(7) == '-')
        return codePoints(c, 5, 2) + QLatin1Char('-') + codePoints(c, 8, 2);
    return t;
}

QString MineDisplay::sloganText(const QString &slogan)
{
    const QString t = slogan.trimmed();
    return t.isEmpty() ? QStringLiteral("未设置") : t;
}

QString MineDisplay::validateNickname(const QString &input)
{
    const QString t = input.trimmed();
    if (t.isEmpty())
        return QStringLiteral("请输入昵称");
    if (_codePoints(t) > kMaxNickname)
        return QStringLiteral("昵称最多 8 个字符");
    return QString();
}

QString MineDisplay::validateSlogan(const QString &input)
{
    if (_codePoints(input.trimmed()) > kMaxSlogan)
        return QStringLiteral("个性签名最多 32 个字");
    return QString();
}

QString MineDisplay::capEdit(const QString &before, const QString &after, int limit)
{
    const int count = _codePoints(after.trimmed());
    if (count <= limit || count <= _codePoints(before.trimmed()))
        return after;
    // What the edit put in is what lies between the part both texts begin with and the part both end with.
    const QList<uint> b = before.toUcs4();
    const QList<uint> a = after.toUcs4();
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const QString start = codePoints(a, 0, head);
    const QString end = codePoints(a, a.size() - tail, tail);
    const qsizetype added = a.size() - head - tail;
    // The longest start of the inserted part that keeps the text within the limit.
    for (qsizetype keep = added; keep > 0; --keep) {
        const QString text = start + codePoints(a, head, keep) + end;
        if (_codePoints(text.trimmed()) <= limit)
            return text;
    }
    return start + end;
}

std::optional<QString> MineDisplay::parseBirthdayInput(const QString &input)
{
    const QString t = input.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[-/.]"));
    const QStringList parts = t.split(separators);
    if (parts.size() != 2)
        return std::nullopt;
    const auto month = JsonValue::parseDecimal(parts.at(0).trimmed());
    const auto day = JsonValue::parseDecimal(parts.at(1).trimmed());
    if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    // Only month and day are kept, under the year 2000: a day that month does not have is refused.
    if (!QDate(2000, int(*month), int(*day)).isValid())
        return std::nullopt;
    return QStringLiteral("2000-") + two(int(*month)) + QLatin1Char('-') + two(int(*day));
}

QString MineDisplay::tabFailureWhat(int tab) { return QStringLiteral("加载") + tabLabel(tab) + QStringLiteral("失败"); }

QString MineDisplay::profilePendingText(bool failed) { return failed ? QStringLiteral("加载失败") : QStringLiteral("加载中…"); }

QString MineDisplay::tabLabel(int tab)
{
    switch (tab) {
    case 1:
        return QStringLiteral("我的收藏");
    case 2:
        return QStringLiteral("我赞过的");
    default:
        return QStringLiteral("我的动态");
    }
}

QString MineDisplay::tabEmptyText(int tab)
{
    switch (tab) {
    case 1:
        return QStringLiteral("还没有收藏的动态");
    case 2:
        return QStringLiteral("还没有赞过的动态");
    default:
        return QStringLiteral("你还没有发布过动态");
    }
}

QString MineDisplay::authText(qint64 level)
{
    if (level >= 3)
        return QStringLiteral("已活体认证");
    if (level == 2)
        return QStringLiteral("已实名");
    return QStringLiteral("未认证");
}

QString MineDisplay::versionText(bool development)
{
    return QStringLiteral("版本 ") + (development ? QStringLiteral("开发版") : QStringLiteral("正式版"));
}

} // namespace qvl
