// The two named routes, "/" (the shell) and "/login", which replace each other only by replace-all
// navigation; removing a route deletes the controllers registered while it was current.
#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString route READ route NOTIFY routeChanged)
    Q_PROPERTY(int serial READ serial NOTIFY routeChanged)
public:
    static Navigator &instance();
    static Navigator *create(QQmlEngine *, QJSEngine *);

    QString route() const { return _route; }
    // Grows with every navigation: the view rebuilds even when the route name stays.
    int serial() const { return _serial; }
    // The registry's owner key of the current route instance.
    QString routeKey() const { return _route + QLatin1Char('#') + QString::number(_serial); }
    // Sets the first route (no route is removed).
    void start(const QString &route);
    // Replaces every route with this one.
    Q_INVOKABLE void replaceAll(const QString &route);
    // The view that shows a route; empty for a route without one.
    Q_INVOKABLE static QString viewUrl(const QString &route);
    void resetForTests();

signals:
    void routeChanged();

private:
    explicit Navigator(QObject *parent = nullptr) : QObject(parent) {}
    QString _route;
    int _serial = 0;
};

} // namespace qvl
