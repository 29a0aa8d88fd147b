/*
 * Finds and creates the per-user folders the client writes to. The company and product names live
 * in two function-local statics seeded from build-time settings. setNames can replace either name,
 * and supportDir reads both on every call, so names set before a call decide the folder that call
 * returns. ensure creates a path and returns its cleaned form, or empty on failure, which callers
 * read as "no folder".
 */
#include "app_paths.h"

#include "shared/values/app_config.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace qvl {

namespace {
QString &company()
{
    static QString c = QStringLiteral(QVL_COMPANY_NAME_SETTING);
    return c;
}
QString &product()
{
    static QString p = QStringLiteral(QVL_PRODUCT_NAME_SETTING);
    return p;
}
QString ensure(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (!QDir().mkpath(path))
        return {};
    // cleanPath drops repeated separators and resolves "..": "a//b/../c" becomes "a/c".
    return QDir::cleanPath(path);
}
} // namespace

// An empty argument keeps the current name, so a caller can replace just one of the pair.
void AppPaths::setNames(const QString &c, const QString &p)
{
    if (!c.isEmpty())
        company() = c;
    if (!p.isEmpty())
        product() = p;
}

QString AppPaths::companyName() { return company(); }
QString AppPaths::productName() { return product(); }

QString AppPaths::supportDir()
{
    // %APPDATA%\<company>\<product> on Windows, ~/.local/share/<company>/<product> elsewhere.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    const QString companyDir = base + QLatin1Char('/') + company();
    const QString dir = ensure(companyDir + QLatin1Char('/') + product());
#ifndef Q_OS_WIN
    // The store's backup, the chat cache and the logs live here: other users of the machine get nothing.
    if (!dir.isEmpty()) {
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QFile::setPermissions(companyDir, ownerOnly);
        QFile::setPermissions(dir, ownerOnly);
    }
#endif
    return dir;
}

QString AppPaths::documentsDir()
{
    return ensure(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

} // namespace qvl
