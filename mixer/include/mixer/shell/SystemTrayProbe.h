#pragma once

namespace lyrel
{
/** Whether the X display the program runs on has a status-area (XEmbed system tray) manager:
    some client owns the "_NET_SYSTEM_TRAY_S<screen>" selection of the default screen. False
    when the display cannot be opened. */
bool displayHasSystemTray();
} // namespace lyrel
