/*
 * Keeps the context's two paths in function-local statics: set() overwrites them, and the getters
 * return whatever was last set.
 */
#include "module_context.h"

#include "qvl_module.h"

namespace qvl {

namespace {
QString &exe()
{
    static QString e;
    return e;
}
QString &assets()
{
    static QString a;
    return a;
}
} // namespace

void ModuleContext::set(const QvlModuleContext &c)
{
    // A null pointer is read as an empty path.
    exe() = QString::fromUtf8(c.executablePath ? c.executablePath : "");
    assets() = QString::fromUtf8(c.assetsPath ? c.assetsPath : "");
}

QString ModuleContext::executablePath() { return exe(); }
QString ModuleContext::assetsPath() { return assets(); }

} // namespace qvl
