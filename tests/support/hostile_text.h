// Names, texts and addresses a hostile server sends to make the views read local files: markup with an
// image of a local file, bold markup, local, share and inline addresses. A real picture lies at the local
// address and is watched, so a test can assert that nothing opened it while the views were shown.
#pragma once

#include <QQuickItem>
#include <QString>
#include <QStringList>

namespace qvl::test {

class HostileText {
public:
    // Writes the picture into folder and starts watching it.
    explicit HostileText(const QString &folder);
    ~HostileText();
    HostileText(const HostileText &) = delete;
    HostileText &operator=(const HostileText &) = delete;

    QString secretPath;
    // <img src="file:///…/secret.png" width=300 height=300>
    QString imageMarkup;
    QString boldMarkup = QStringLiteral("<b>x</b>");
    QString fileUrl;  // file:///…/secret.png
    QString shareUrl = QStringLiteral("file://server/share/a.png");
    QString sharePath = QStringLiteral("\\\\server\\share\\a.png");
    QString dataUrl = QStringLiteral("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

    // Whether anything opened or read the picture since the watch began (Linux; elsewhere always false).
    bool secretOpened();

    // The texts below root that show the hostile markup as markup: a text item holding it raw in a format
    // that is not plain (a rich text the client built itself holds it escaped). Each as "objectName: text".
    QStringList markupShown(QQuickItem *root) const;
    // The images below root whose address is neither empty, http(s), qrc nor the module's own images (its
    // bundled ones and its letter avatars).
    static QStringList localImages(QQuickItem *root);
    // The text items below root whose text is exactly text.
    static QList<QQuickItem *> textsEqualTo(QQuickItem *root, const QString &text);
    // Every item of the visual tree below root (root included).
    static QList<QQuickItem *> itemsBelow(QQuickItem *root);

private:
    int _watch = -1;
};

} // namespace qvl::test
