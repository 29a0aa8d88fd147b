// What the QML engine may load, below every view: a view that binds an address it should not cannot read a
// local file, a share or an inline blob through the engine. Images inside rich text do not pass here (the
// text document loads them itself): texts from the server stay plain text.
#pragma once

#include <QQmlAbstractUrlInterceptor>
#include <QString>
#include <QStringList>
#include <QUrl>

class QQmlEngine;

namespace qvl {

class QmlUrlGuard : public QQmlAbstractUrlInterceptor {
public:
    // Puts a guard on the engine (once: a second call on the same engine adds nothing). The guard lives as
    // long as the engine.
    static void install(QQmlEngine *engine);

    // The rule. qrc: addresses load; so does the empty address (nothing to load). A picture, font or other
    // bound address also loads from the module's own images ("image://assets/…"), from http or https with
    // a host, or from a file the user picked for a post. QML, scripts and qmldir files load from the
    // resources or from below one of the engine's import folders (Qt's own modules), never from the
    // network. Anything else (another local file, a share, data:, an unknown scheme) is refused.
    static bool allows(const QUrl &url, DataType type, const QStringList &importFolders);

    // A file the user picked on this computer may be shown (the thumbnails of a post's pictures).
    static void allowPickedFile(const QString &localPath);

    QUrl intercept(const QUrl &url, DataType type) override;

private:
    explicit QmlUrlGuard(const QStringList &importFolders) : _importFolders(importFolders) {}
    QStringList _importFolders; // cleaned local folders, each ending in '/'
};

} // namespace qvl
