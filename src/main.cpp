// The module's entry point: the engine calls it once, on the UI thread.
#include "qvl_module.h"

#include "shared/utils/app_version.h"
#include "shared/utils/module_context.h"
#include "shared/utils/app_paths.h"
#include "startup.h"
#include "shared/services/platform_channel.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int qvl_module_main(const QvlModuleContext *context)
{
    if (!context || context->struct_size < int(sizeof(QvlModuleContext)) || !context->qmlEngine)
        return 1;
    qvl::ModuleContext::set(*context);
#ifdef Q_OS_WIN
    // The support folder is named after the executable's version resource.
    const QString exe = qvl::ModuleContext::executablePath();
    qvl::AppPaths::setNames(qvl::AppVersion::resourceString(exe, QStringLiteral("CompanyName")),
                            qvl::AppVersion::resourceString(exe, QStringLiteral("ProductName")));
#endif
    qvl::PlatformChannel::setMessenger(context->messenger);
    qvl::StartupOptions options;
    options.engine = context->qmlEngine;
    options.window = context->window;
    qvl::Startup::run(options); // runs on; completes once step 15 is scheduled
    return 0;
}
