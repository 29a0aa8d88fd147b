// What the engine handed the module at its entry point.
#pragma once

#include <QString>

struct QvlModuleContext;

namespace qvl {

class ModuleContext {
public:
    static void set(const QvlModuleContext &context);
    static QString executablePath();
    static QString assetsPath();
};

} // namespace qvl
