// The about panel: the version, and clearing the local chat cache.
#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class AboutPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionTextChanged)
    Q_PROPERTY(bool clearing READ clearing NOTIFY clearingChanged)
public:
    explicit AboutPanelState(QObject *parent = nullptr);

    QString versionText() const { return _versionText; }
    bool clearing() const { return _clearing; }
    // Starts the coroutine and drops its task. The clear runs on by itself, and its outcome shows
    // only through toasts and the clearing property.
    Q_INVOKABLE void clearCache() { runClearCache(); }
    QCoro::Task<void> runClearCache();

signals:
    void versionTextChanged();
    void clearingChanged();

private:
    void loadVersion();
    // Shown until loadVersion runs; after that it holds the version or "未知".
    QString _versionText = QStringLiteral("读取中…");
    // True from the start of a clear until it ends; runClearCache ignores calls while it is set.
    bool _clearing = false;
};

} // namespace qvl
