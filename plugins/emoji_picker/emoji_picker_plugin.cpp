/*
 * Answers every call on the emoji picker channel with the shared unsupported error.
 */
#include "emoji_picker_plugin.h"

void qvl::serveEmojiPicker(ChannelMessenger *messenger)
{
    serveUnsupported(messenger, QStringLiteral("qvl/emoji_picker"));
}

void EmojiPickerPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    qvl::serveEmojiPicker(qvl::messengerOf(registrar));
}
