// The keyboard rules: Ctrl+F opens search, Ctrl with a digit switches tabs, Enter sends.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace qvl {

struct ShortcutHint {
    Q_GADGET
    Q_PROPERTY(QString keys MEMBER keys)
    Q_PROPERTY(QString description MEMBER description)
public:
    QString keys;
    QString description;
    bool operator==(const ShortcutHint &o) const { return keys == o.keys && description == o.description; }
};

class DesktopShortcuts {
public:
    // key: a Qt::Key; keypad: the key came from the numeric keypad (Qt::KeypadModifier).
    static std::optional<int> tabIndexFor(int key, bool keypad = false);
    static bool isSearchKey(int key, bool ctrl);
    static bool isSendKey(int key, bool shift);
    static QList<ShortcutHint> help(const QStringList &tabLabels);
};

} // namespace qvl
