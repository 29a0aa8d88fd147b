/* The UI engine's C interface.
 *
 * The host creates a project (data folder, assets, ICU data, module path, entry arguments), then a view
 * controller of a given size. The controller starts the engine: the Qt application, the QML engine and the
 * view's window, then loads the application module and runs its entry point. The host embeds the view's
 * native window, hands top-level window messages to the engine first, registers the plug-ins by name and
 * destroys the controller when its window goes away.
 *
 * Nothing is owned or freed across this boundary except the controller and the project, each by its own
 * destroy call. All calls are made on the thread that created the controller.
 */
#ifndef QVL_ENGINE_H_
#define QVL_ENGINE_H_

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(QVL_ENGINE_BUILDING)
#define QVL_ENGINE_EXPORT __declspec(dllexport)
#else
#define QVL_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define QVL_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QvlEngineProject_ *QvlEngineProjectRef;
typedef struct QvlViewController_ *QvlViewControllerRef;
typedef struct QvlPluginRegistrar_ *QvlPluginRegistrarRef;

/* Project: the paths are UTF-8; relative ones are resolved against the executable's folder. */
typedef struct {
    size_t struct_size;        /* sizeof(QvlEngineProjectProperties) */
    const char *assets_path;   /* e.g. "data/assets" */
    const char *icu_data_path; /* e.g. "data/icudtl.dat"; accepted, Qt needs no ICU file of its own */
    const char *aot_library_path; /* the application module, e.g. "data/app.so" or "data\\app.dll" */
} QvlEngineProjectProperties;

QVL_ENGINE_EXPORT QvlEngineProjectRef QvlEngineProjectCreate(const QvlEngineProjectProperties *properties);
/* The entry arguments handed to the module's entry point (UTF-8, copied). */
QVL_ENGINE_EXPORT void QvlEngineProjectSetEntrypointArguments(QvlEngineProjectRef project, int argc,
                                                              const char **argv);
QVL_ENGINE_EXPORT void QvlEngineProjectDestroy(QvlEngineProjectRef project);

/* Creates the engine and a view of width x height physical pixels. Returns NULL when either cannot be
 * created (the module is missing, its entry point fails, no display). The project may be destroyed after. */
QVL_ENGINE_EXPORT QvlViewControllerRef QvlViewControllerCreate(int width, int height, QvlEngineProjectRef project);
QVL_ENGINE_EXPORT void QvlViewControllerDestroy(QvlViewControllerRef controller);

QVL_ENGINE_EXPORT int QvlViewControllerHasEngine(QvlViewControllerRef controller);
QVL_ENGINE_EXPORT int QvlViewControllerHasView(QvlViewControllerRef controller);

/* The view's native window: an HWND on Windows, an X11 window id (or the QWindow's WId) elsewhere. */
QVL_ENGINE_EXPORT intptr_t QvlViewControllerGetNativeWindow(QvlViewControllerRef controller);

/* Hands a top-level window message to the engine first. Returns 1 and sets *result when the engine
 * handled it; 0 when the host should handle it. Only meaningful on Windows (elsewhere always 0). */
QVL_ENGINE_EXPORT int QvlViewControllerHandleTopLevelWindowProc(QvlViewControllerRef controller, intptr_t hwnd,
                                                               unsigned int message, uintptr_t wparam,
                                                               intptr_t lparam, intptr_t *result);

QVL_ENGINE_EXPORT void QvlEngineReloadSystemFonts(QvlViewControllerRef controller);

/* One-shot: the callback runs once after the next frame the view draws. */
typedef void (*QvlNextFrameCallback)(void *user_data);
QVL_ENGINE_EXPORT void QvlEngineSetNextFrameCallback(QvlViewControllerRef controller, QvlNextFrameCallback callback,
                                                     void *user_data);

QVL_ENGINE_EXPORT void QvlViewControllerForceRedraw(QvlViewControllerRef controller);

/* A registrar for the named plug-in; valid as long as the controller. */
QVL_ENGINE_EXPORT QvlPluginRegistrarRef QvlEngineGetRegistrarForPlugin(QvlViewControllerRef controller,
                                                                       const char *plugin_name);

/* What a plug-in reaches through its registrar. The messenger is a qvl::ChannelMessenger (qvl_channel.h);
 * the window is the view's QWindow; the top-level window is the host's HWND on Windows and the view's
 * QWindow elsewhere. */
QVL_ENGINE_EXPORT void *QvlPluginRegistrarGetMessenger(QvlPluginRegistrarRef registrar);
QVL_ENGINE_EXPORT void *QvlPluginRegistrarGetViewWindow(QvlPluginRegistrarRef registrar);
QVL_ENGINE_EXPORT intptr_t QvlPluginRegistrarGetTopLevelWindow(QvlPluginRegistrarRef registrar);
QVL_ENGINE_EXPORT const char *QvlPluginRegistrarGetName(QvlPluginRegistrarRef registrar);

/* The DPI of a monitor (an HMONITOR on Windows; ignored elsewhere, where the primary screen's is given). */
QVL_ENGINE_EXPORT unsigned int QvlGetDpiForMonitor(intptr_t monitor);

/* After the host allocates a console, the engine reopens its standard streams onto it. */
QVL_ENGINE_EXPORT void QvlEngineResyncOutputStreams(void);

/* Runs the engine's event loop until the view's window is closed; returns the exit code (0 after a normal
 * quit). The Windows host runs its own message loop instead; the Linux stand-in uses this. */
QVL_ENGINE_EXPORT int QvlEngineRunLoop(QvlViewControllerRef controller);

#ifdef __cplusplus
}
#endif

#endif /* QVL_ENGINE_H_ */
