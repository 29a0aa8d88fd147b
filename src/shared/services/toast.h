// Toasts: one short message at a time, floating above every route and dialog, gone after 1.6 to 3 s.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace qvl {

enum class ToastKind { success, error, warning, info };

class Toast {
public:
    static void success(const QString &message);
    static void error(const QString &message);
    static void warning(const QString &message);
    static void info(const QString &message);
    // The kind follows the title by exact comparison; the title itself is not shown.
    static void show(const QString &title, const QString &message);

    static ToastKind kindForTitle(const QString &title);
    static QColor colorOf(ToastKind kind);
    static QString iconOf(ToastKind kind); // a name of the views' icons
    // 1600 ms plus 45 ms per UTF-16 code unit, at most 3000 ms.
    static int durationMs(const QString &message);
};

// The overlay layer above every route: what the view shows of the current toast.
class ToastHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
    Q_PROPERTY(QString message READ message NOTIFY toastChanged)
    Q_PROPERTY(QColor color READ color NOTIFY toastChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY toastChanged)
    Q_PROPERTY(int serial READ serial NOTIFY toastChanged)
public:
    static ToastHost &instance();
    static ToastHost *create(QQmlEngine *, QJSEngine *);

    // The overlay reports itself mounted and unmounted.
    Q_INVOKABLE void setMounted(bool mounted);
    bool isReady() const { return _mounted; }

    bool hasToast() const { return _has; }
    QString message() const { return _message; }
    QColor color() const { return _color; }
    QString icon() const { return _icon; }
    int serial() const { return _serial; }

    // The forced-logout notice and other entries can share the layer later; toasts use these.
    bool insert(const QString &message, const QColor &color, const QString &icon);
    void remove();

signals:
    void toastChanged();

private:
    explicit ToastHost(QObject *parent = nullptr) : QObject(parent) {}
    bool _mounted = false;
    bool _has = false;
    QString _message;
    QColor _color;
    QString _icon;
    int _serial = 0;
};

class InAppToast {
public:
    static void show(const QString &message, const QColor &color, const QString &icon);
    static void dismiss();
    // Tests: drop pending retries and the current toast.
    static void resetForTests();
};

} // namespace qvl
