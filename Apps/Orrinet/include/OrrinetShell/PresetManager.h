#pragma once

namespace vx
{
/** The unit window's preset tab; here its folder choice. */
class PresetManager
{
public:
    static constexpr const char* folderMessageGroup = "Dialogs/PresetDirectory";

    /** Lets the user choose the user preset folder. */
    static void changePresetDirectory();
};
} // namespace vx
