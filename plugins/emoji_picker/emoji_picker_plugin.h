// Emoji picking: Qt opens no emoji picker of the system on the desktop.
// Every call on the channel "qvl/emoji_picker" is answered with the error "unsupported" ("not supported on this
// platform").
#pragma once
#include "plugin_support.h"

namespace qvl {
void serveEmojiPicker(ChannelMessenger *messenger);
} // namespace qvl

QVL_PLUGIN_EXPORT void EmojiPickerPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
