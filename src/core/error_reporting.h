// Records the UI toolkit's failures in "errors.log" in the application-support folder, and gives the card
// that stands in for a view that failed to build.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace qvl {

struct ErrorReport {
    QString error;
    QString context; // empty: none
    QString stack;   // empty: none
};

class ErrorReporting {
public:
    using Hook = std::function<void(const ErrorReport &)>;

    // Finds the folder, chains the toolkit's error hook and routes the QML engine's warnings into it.
    static QCoro::Task<void> install(QQmlEngine *engine = nullptr, const QString &supportDir = QString());
    // The toolkit's error hook: what every UI failure report goes through.
    static Hook &toolkitHook();
    static void report(const ErrorReport &report);
    // The log file, or none when the folder was not found.
    static std::optional<QString> logFile();
    // Composes one entry (tests use a fixed time).
    static QString entryText(const ErrorReport &report, qint64 wallUs);
    // Halves a file above the limit at a line break, then appends the entry; failures lose the entry.
    static void writeEntry(const QString &path, const QString &entry, qint64 limit = 262144);
    static void resetForTests();
};

// What QML reads: the log path, and reporting a view that failed to build.
class ErrorReportingObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ErrorReporting)
    QML_SINGLETON
    Q_PROPERTY(QString logPath READ logPath CONSTANT)
public:
    using QObject::QObject;
    QString logPath() const { return ErrorReporting::logFile().value_or(QString()); }
    Q_INVOKABLE void reportFailedView(const QString &error, const QString &context)
    {
        ErrorReporting::toolkitHook()({error, context, {}});
    }
};

} // namespace qvl
