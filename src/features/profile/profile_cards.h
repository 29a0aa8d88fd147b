// The one way every tab opens a person's profile card: the shell's overlay answers openRequested.
#pragma once

#include "features/profile/profile_controller.h"
#include "shared/utils/id_key.h"

#include <QObject>
#include <QStringList>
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
    void showProfileDialog(qint64 userId);
    // The same for a view, which has the id as its key (IdKey); a key of no user opens nothing.
    Q_INVOKABLE void showProfileDialogByKey(const QString &userKey);
    // The controller every card shows: the registered one, else a new one registered now (not permanent).
    Q_INVOKABLE qvl::ProfileController *controller();

    // The report dialog: its six reasons in order; the reason it sends (the trimmed free text for "其他",
    // else the chosen one); whether that reason may be sent.
    Q_INVOKABLE static QStringList reportReasons();
    Q_INVOKABLE static QString reportReason(const QString &chosen, const QString &freeText);
    Q_INVOKABLE static bool isValidReportReason(const QString &reason);
    // The symbols a user sees (grapheme clusters), for the remark and report fields' limits.
    Q_INVOKABLE static int symbolCount(const QString &text);
    Q_INVOKABLE static QString limitSymbols(const QString &text, int max);

signals:
    void openRequested(qint64 userId);

private:
    // One instance, the C++ callers' and QML's alike.
    explicit ProfileCards(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace qvl
