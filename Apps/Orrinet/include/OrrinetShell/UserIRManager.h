#pragma once

namespace vx
{
/** The unit window's user impulse-response tab; here its folder choice. */
class UserIRManager
{
public:
    static constexpr const char* folderMessageGroup = "Dialogs/UserIRDirectory";

    /** Lets the user choose the local user impulse-response folder. */
    static void changeIRDirectory();
};
} // namespace vx
