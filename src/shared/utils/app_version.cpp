/*
 * Reads the application's version text and splits it into a version and a build at the first '+'.
 * read takes the test override when one is set. Otherwise it uses the executable's ProductVersion
 * resource string on Windows, or a build-time setting elsewhere, and throws when the text is
 * blank. The override sits in a function-local optional and stays in force until resetForTests
 * clears it.
 */
#include "app_version.h"

#include "shared/values/app_config.h"
#include "shared/utils/module_context.h"

#include <optional>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#include <vector>
#endif

namespace qvl {

namespace {
std::optional<QString> &overridden()
{
    static std::optional<QString> v;
    return v;
}
} // namespace

AppVersionInfo AppVersion::split(const QString &productVersion)
{
    // Only the first '+' splits the text: "1.2+3+4" gives {"1.2", "3+4"}.
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return {productVersion.trimmed(), {}};
    return {productVersion.left(plus).trimmed(), productVersion.mid(plus + 1).trimmed()};
}

void AppVersion::overrideForTests(const QString &v) { overridden() = v; }

void AppVersion::resetForTests() { overridden().reset(); }

QString AppVersion::resourceString(const QString &executable, const QString &name)
{
#ifdef Q_OS_WIN
    const std::wstring path = executable.toStdWString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return {};
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return {};
    const std::wstring key = L"\\StringFileInfo\\040904E4\\" + name.toStdWString();
    wchar_t *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void **>(&value), &length) || !value)
        return {};
    // The reported length counts the terminating null, so one unit is dropped: a length of 6 for
    // "0.1.0" gives its 5 characters.
    return QString::fromWCharArray(value, int(length > 0 ? length - 1 : 0));
#else
    Q_UNUSED(executable);
    Q_UNUSED(name);
    return {};
#endif
}

AppVersionInfo AppVersion::read()
{
    QString text;
    if (overridden()) {
        text = *overridden();
    } else {
#ifdef Q_OS_WIN
        text = resourceString(ModuleContext::executablePath(), QStringLiteral("ProductVersion"));
#else
        text = QStringLiteral(QVL_PRODUCT_VERSION_SETTING);
#endif
    }
    // Text made only of whitespace counts as missing too.
    if (text.trimmed().isEmpty())
        throw std::runtime_error("the version resource has no product version");
    return split(text);
}

} // namespace qvl
