/*
 * Builds the hostile inputs around a real 300×300 picture written into the given folder and, on
 * Linux, watches that file with inotify so secretOpened() reports any open or read of it. The
 * other functions walk a visual tree depth first, an item before its children in order, and
 * collect what a test asserts on: text items showing the markup as markup, images with addresses
 * outside the allowed kinds, every item, or texts equal to a string.
 */
#include "hostile_text.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <functional>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace qvl::test {

HostileText::HostileText(const QString &folder)
{
    secretPath = QDir(folder).absoluteFilePath(QStringLiteral("secret.png"));
    QImage picture(300, 300, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(secretPath);
    fileUrl = QUrl::fromLocalFile(secretPath).toString();
    imageMarkup = QStringLiteral("<img src=\"%1\" width=300 height=300>").arg(fileUrl);
#ifdef Q_OS_LINUX
    // Non-blocking, so secretOpened() returns at once when no event is queued; a failed init
    // leaves _watch negative and secretOpened() false.
    _watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (_watch >= 0)
        inotify_add_watch(_watch, QFile::encodeName(secretPath).constData(), IN_OPEN | IN_ACCESS);
#endif
}

HostileText::~HostileText()
{
#ifdef Q_OS_LINUX
    if (_watch >= 0)
        close(_watch);
#endif
}

bool HostileText::secretOpened()
{
#ifdef Q_OS_LINUX
    if (_watch < 0)
        return false;
    alignas(inotify_event) char buffer[4096];
    // A read of more than 0 bytes means at least one open or access event was queued; the read
    // consumes them, up to the buffer's size, so they are not counted again by a later call.
    return read(_watch, buffer, sizeof buffer) > 0;
#else
    return false;
#endif
}

namespace {
// A null root visits nothing; otherwise the item is visited before its children.
void walk(QQuickItem *item, const std::function<void(QQuickItem *)> &visit)
{
    if (!item)
        return;
    visit(item);
    for (QQuickItem *child : item->childItems())
        walk(child, visit);
}
// QQuickText and QQuickTextEdit are the classes behind QML Text and TextEdit.
bool isText(QQuickItem *item) { return item->inherits("QQuickText") || item->inherits("QQuickTextEdit"); }
} // namespace

QStringList HostileText::markupShown(QQuickItem *root) const
{
    QStringList out;
    walk(root, [&](QQuickItem *item) {
        if (!isText(item))
            return;
        const QString text = item->property("text").toString();
        // Text.PlainText and TextEdit.PlainText are both 0.
        if ((text.contains(QLatin1String("<img")) || text.contains(boldMarkup)) && item->property("textFormat").toInt() != 0)
            out << item->objectName() + QStringLiteral(": ") + text.left(120);
    });
    return out;
}

QStringList HostileText::localImages(QQuickItem *root)
{
    QStringList out;
    walk(root, [&out](QQuickItem *item) {
        if (!item->inherits("QQuickImageBase"))
            return;
        const QUrl source = item->property("source").toUrl();
        const QString scheme = source.scheme().toLower();
        if (source.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("qrc") || source.toString().startsWith(QLatin1String("image://assets/")) ||
            source.toString().startsWith(QLatin1String("image://letter/")))
            return;
        // Cut to 120 characters so a long inline address stays readable in a failure message.
        out << item->objectName() + QStringLiteral(": ") + source.toString().left(120);
    });
    return out;
}

QList<QQuickItem *> HostileText::itemsBelow(QQuickItem *root)
{
    QList<QQuickItem *> out;
    walk(root, [&out](QQuickItem *item) { out << item; });
    return out;
}

QList<QQuickItem *> HostileText::textsEqualTo(QQuickItem *root, const QString &text)
{
    QList<QQuickItem *> out;
    walk(root, [&](QQuickItem *item) {
        if (isText(item) && item->property("text").toString() == text)
            out << item;
    });
    return out;
}

} // namespace qvl::test
