// How the global search treats its hits: when a query may run, the scopes it sends, the type of a hit, the
// groups in their fixed order, which hits open and why the others do not, and each hit's title and subtitle.
#pragma once

#include "shared/models/dynamic_model.h"
#include "shared/models/search_models.h"

#include <QList>
#include <QString>
#include <optional>

namespace qvl {

// The scope of a search, in chip order.
enum class SearchType { all, user, topic, dynamic };

// The hits of one type, in the backend's order.
struct SearchGroup {
    QString type; // "USER", "TOPIC", "DYNAMIC", "ROOM", "UNKNOWN" or whatever else the backend sent
    QList<SearchResultItem> hits;
};

class SearchDisplay {
public:
    // The four scopes in chip order.
    static QList<SearchType> scopes();
    // What the request sends: "ALL", "USER", "TOPIC", "DYNAMIC".
    static QString code(SearchType scope);
    // The chip's label: "全部", "用户", "话题", "动态".
    static QString label(SearchType scope);

    // The text trimmed is not empty.
    static bool canSearch(const QString &text);
    // The hit's type trimmed and upper-cased, "UNKNOWN" when that is empty.
    static QString typeOf(const SearchResultItem &hit);
    // One group per type: USER, TOPIC, DYNAMIC, ROOM, UNKNOWN in this order, then any other type in the order
    // it first occurs.
    static QList<SearchGroup> group(const QList<SearchResultItem> &hits);
    // A group's header caption: "用户", "话题", "动态", "语音房", else "其它".
    static QString captionOf(const QString &type);

    // A user with an id who is not cancelled, a post whose data reads, a topic with a name; nothing else.
    static bool canOpen(const SearchResultItem &hit);
    // Empty when the hit opens; else "该用户已注销", "PC 端暂不支持语音房" or "暂不支持打开该结果".
    static QString openBlockReason(const SearchResultItem &hit);
    // The post of a DYNAMIC hit read from its data; none when the type differs, data is missing or unreadable.
    static std::optional<DynamicItem> dynamicOf(const SearchResultItem &hit);

    // The trimmed name; else by type "用户<id>" ("未知用户" below 1), "动态 #<id>", "话题", "未命名".
    static QString titleOf(const SearchResultItem &hit);
    // By type: the user's id or "已注销", the post's text or "动态", the topic's hint, the room's note.
    static QString subtitleOf(const SearchResultItem &hit);
    // The trimmed "content" of the data: "[媒体内容]" for structured content, cut to 60 units and "…" when
    // longer (never inside a surrogate pair); empty without data.
    static QString dynamicContentOf(const SearchResultItem &hit);

    static constexpr qsizetype kContentUnits = 60;
};

} // namespace qvl
