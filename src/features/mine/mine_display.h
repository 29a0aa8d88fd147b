// The mine tab's display and input rules: the masked phone number, the name on the profile card, the
// gender, birthday and signature texts, and the checks of the nickname, signature and birthday editors.
#pragma once

#include <QString>
#include <optional>

namespace qvl {

class MineDisplay {
public:
    static constexpr int kMaxNickname = 8; // Unicode code points, so one emoji counts as one
    static constexpr int kMaxSlogan = 32;

    // The trimmed number when shorter than 7; else its first 3, "****" and its last 4.
    static QString maskPhone(const QString &phone);
    // The trimmed nickname; else "未登录" without a user id, else "用户<id>".
    static QString displayName(const QString &nickname, qint64 userId);
    // "男" for "1", "女" for "2", "不公开" for "0", else "未设置".
    static QString sexText(const QString &code);
    // "MM-dd" of a year-month-day text, a short or other text unchanged, "未设置" when blank.
    static QString birthdayText(const QString &birthday);
    // The trimmed signature, or "未设置".
    static QString sloganText(const QString &slogan);
    // "" when valid, else the editor's message.
    static QString validateNickname(const QString &input);
    static QString validateSlogan(const QString &input);
    // "2000-MM-dd" of a month and a day ("8-6", "08/06", "8.6"); none unless the day exists in that month
    // (the year 2000, so 02-29 is a day).
    static std::optional<QString> parseBirthdayInput(const QString &input);
    // An editor's text after an edit, stopped at the limit as the counter counts (code points of the
    // trimmed text): of what the edit put in, only as much as still fits is kept; an edit that does not make
    // the count larger (a deletion, or a text that was longer before) is kept as it is.
    static QString capEdit(const QString &before, const QString &after, int limit);

    // The three own lists by position (0 我的动态, 1 我的收藏, 2 我赞过的): caption, request type, empty text.
    static QString tabLabel(int tab);
    // What a failed list of the tab says failed: "加载我的动态失败", "加载我的收藏失败", "加载我赞过的失败".
    static QString tabFailureWhat(int tab);
    // The gender, birthday and signature rows while the server's profile is on its way, and after it
    // failed: no value is shown as if it were the user's.
    static QString profilePendingText(bool failed);
    static int tabRequestType(int tab) { return tab + 1; }
    static QString tabEmptyText(int tab);
    // "已活体认证" from level 3, "已实名" at 2, else "未认证".
    static QString authText(qint64 level);
    // "版本 开发版" or "版本 正式版".
    static QString versionText(bool development);

    // Code points of a text (a lone surrogate counts as one).
    static int _codePoints(const QString &text);
};

} // namespace qvl
