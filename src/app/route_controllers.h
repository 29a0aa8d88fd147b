// What the root view hands a route's page as its controller, as the shell does for its tabs' pages: a
// page never looks its controller up itself.
#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class RouteControllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static RouteControllers *create(QQmlEngine *, QJSEngine *);

    // The controller of the route's page, found or made now on the current route; null for a route whose
    // view has none (the shell: its tabs' pages get theirs from the tab model).
    Q_INVOKABLE static QObject *of(const QString &route);

private:
    explicit RouteControllers(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace qvl
