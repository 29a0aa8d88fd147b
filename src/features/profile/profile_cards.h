// The one way every tab opens a person's profile card: the shell's overlay answers openRequested.
#pragma once

#include <QObject>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class ProfileCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ProfileCards &instance();
    static ProfileCards *create(QQmlEngine *, QJSEngine *);

    // Opens the card of a user over the current tab.
    Q_INVOKABLE void showProfileDialog(qint64 userId);

signals:
    void openRequested(qint64 userId);
};

} // namespace qvl
