// Opening addresses outside the application, and what the link-text view needs of Linkify.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

// Hands an http or https address to the system's handler (the browser); anything else gets the toast
// "这个链接不能打开" and is not handed over. Answers whether it was handed over; plug-in failures reach the caller.
QCoro::Task<bool> openExternalUrl(const QUrl &url);

class LinkTextSupport : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LinkSupport)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString richText(const QString &text, const QString &linkColor) const;
    Q_INVOKABLE bool hasLink(const QString &text) const;
    // What a view lays out of a text from the server (TextBounds): a block, or a line the view elides.
    Q_INVOKABLE QString shownText(const QString &text) const;
    Q_INVOKABLE QString shownLine(const QString &text) const;
    // The part of the whole text that the selection from start to end in its shown text stands for.
    Q_INVOKABLE QString selectedText(const QString &text, int start, int end) const;
    // Puts the text on the clipboard as plain text only (no markup travels with it).
    Q_INVOKABLE void copyToClipboard(const QString &text) const;
    // A tap on a link: opens it, or shows why not.
    Q_INVOKABLE void open(const QString &link) const;
    static QCoro::Task<void> openLink(QString link);
    // Opens a page of our own (the policy pages); an address that cannot be parsed or opened is ignored.
    Q_INVOKABLE void openQuietly(const QString &address) const { openQuietlyTask(address); }
    static QCoro::Task<void> openQuietlyTask(QString address);
};

} // namespace qvl
