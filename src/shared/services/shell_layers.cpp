/*
 * Tracks the objects laid over the shell and reports whether any exist. raise adds a layer once
 * and watches its destruction; lower and destruction both end in drop. shownChanged fires only
 * when the list goes from empty to non-empty or back.
 */
#include "shell_layers.h"

#include <QJSEngine>

namespace qvl {

ShellLayers &ShellLayers::instance()
{
    static ShellLayers *layers = new ShellLayers; // lives for the process
    return *layers;
}

ShellLayers *ShellLayers::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void ShellLayers::raise(QObject *layer)
{
    if (!layer || _layers.contains(layer))
        return;
    const bool before = shown();
    // Adding a second layer leaves shown() true, so no signal fires.
    _layers.append(layer);
    // A page that goes without being lowered (its route removed) lowers itself.
    connect(layer, &QObject::destroyed, this, &ShellLayers::drop);
    if (shown() != before)
        emit shownChanged();
}

void ShellLayers::lower(QObject *layer)
{
    // Disconnecting keeps the connection from lingering after an explicit lower.
    if (layer)
        disconnect(layer, &QObject::destroyed, this, &ShellLayers::drop);
    drop(layer);
}

void ShellLayers::drop(QObject *layer)
{
    const bool before = shown();
    // removeAll also covers a pointer that was never raised, which changes nothing.
    _layers.removeAll(layer);
    if (shown() != before)
        emit shownChanged();
}

} // namespace qvl
