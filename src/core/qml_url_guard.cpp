#include "qml_url_guard.h"

#include "asset_image_provider.h"
#include "letter_avatar_provider.h"
#include "shared/services/request_service.h"
#include "shared/utils/log.h"

#include <QDir>
#include <QLibraryInfo>
#include <QObject>
#include <QQmlEngine>
#include <QSet>

#include <mutex>

namespace qvl {

namespace {
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

struct PickedFiles {
    std::mutex mutex;
    QSet<QString> paths; // cleaned; lower-cased on Windows
};
PickedFiles &picked()
{
    static PickedFiles p;
    return p;
}

QString pathKey(const QString &localPath)
{
    const QString clean = QDir::cleanPath(localPath);
    return kPathCase == Qt::CaseInsensitive ? clean.toLower() : clean;
}

bool isPicked(const QString &localPath)
{
    PickedFiles &p = picked();
    std::lock_guard lock(p.mutex);
    return p.paths.contains(pathKey(localPath));
}

bool isCode(QQmlAbstractUrlInterceptor::DataType type)
{
    return type == QQmlAbstractUrlInterceptor::QmlFile || type == QQmlAbstractUrlInterceptor::JavaScriptFile ||
           type == QQmlAbstractUrlInterceptor::QmldirFile;
}

// A local folder of the import path list as "<clean absolute path>/"; empty for a resource entry.
QString folderOf(const QString &entry)
{
    if (entry.isEmpty() || entry.startsWith(QLatin1Char(':')) || entry.startsWith(QLatin1String("qrc:")))
        return {};
    const QUrl asUrl(entry);
    const QString local = asUrl.isLocalFile() ? asUrl.toLocalFile() : entry;
    QString clean = QDir::cleanPath(QDir(local).absolutePath());
    if (!clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

// Owns the guard beside the engine: the engine does not own its interceptors.
class GuardHolder : public QObject {
public:
    GuardHolder(QQmlEngine *engine, QQmlAbstractUrlInterceptor *guard) : QObject(engine), guard(guard) {}
    // The engine is gone by now (its children go last): the guard is only freed.
    ~GuardHolder() override { delete guard; }
    QQmlAbstractUrlInterceptor *guard;
};
} // namespace

void QmlUrlGuard::install(QQmlEngine *engine)
{
    if (!engine)
        return;
    for (QQmlAbstractUrlInterceptor *existing : engine->urlInterceptors())
        if (dynamic_cast<QmlUrlGuard *>(existing))
            return;
    QStringList folders;
    QStringList entries = engine->importPathList();
    entries << QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    for (const QString &entry : std::as_const(entries))
        if (const QString folder = folderOf(entry); !folder.isEmpty() && !folders.contains(folder, kPathCase))
            folders << folder;
    auto *guard = new QmlUrlGuard(folders);
    new GuardHolder(engine, guard);
    engine->addUrlInterceptor(guard);
}

bool QmlUrlGuard::allows(const QUrl &url, DataType type, const QStringList &importFolders)
{
    if (url.isEmpty())
        return true;
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("qrc"))
        return true;
    if (isCode(type)) {
        // QML and scripts come from the resources or from Qt's modules on this computer, never from the
        // network: code from a server would run with the client's rights.
        if (scheme != QLatin1String("file") || !url.host().isEmpty())
            return false;
        const QString path = QDir::cleanPath(url.toLocalFile());
        for (const QString &folder : importFolders)
            if (path.startsWith(folder, kPathCase))
                return true;
        return false;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("image")) {
        return url.host() == QLatin1String(AssetImageProvider::kId) || url.host() == QLatin1String(LetterAvatarProvider::kId);
    }
    // A file the user picked, exactly: not its folder, not a share's other files.
    if (scheme == QLatin1String("file"))
        return isPicked(url.toLocalFile());
    return false;
}

void QmlUrlGuard::allowPickedFile(const QString &localPath)
{
    if (localPath.isEmpty())
        return;
    PickedFiles &p = picked();
    std::lock_guard lock(p.mutex);
    p.paths.insert(pathKey(localPath));
}

QUrl QmlUrlGuard::intercept(const QUrl &url, DataType type)
{
    if (allows(url, type, _importFolders))
        return url;
    // The address may be long (an inline blob) or name a person's folder: its scheme and a cut of the rest.
    Log::line(QStringLiteral("⚠️ [QmlUrlGuard] 已拒绝加载地址: ") +
              RequestService::cut(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment), 200));
    return {};
}

} // namespace qvl
