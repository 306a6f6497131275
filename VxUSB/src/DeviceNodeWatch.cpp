#include <VxUSB/DeviceNodeWatch.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace usb
{
DeviceNodeWatch::DeviceNodeWatch (const juce::File& folder, const juce::String& namePrefix) : prefix_ (namePrefix)
{
    descriptor_ = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0)
        return;
    // Access counts too: udev hands a new node to its users only after it appeared.
    constexpr auto events = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    if (::inotify_add_watch (descriptor_, folder.getFullPathName().toRawUTF8(), events) < 0)
    {
        ::close (descriptor_);
        descriptor_ = -1;
    }
}

DeviceNodeWatch::~DeviceNodeWatch()
{
    if (descriptor_ >= 0)
        ::close (descriptor_);
}

bool DeviceNodeWatch::hasChanged()
{
    if (descriptor_ < 0)
        return true;

    bool changed = false, lost = false;
    alignas (inotify_event) char buffer[4096];
    for (;;)
    {
        const auto length = ::read (descriptor_, buffer, sizeof (buffer));
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;  // drained (EAGAIN)
        for (ssize_t offset = 0; offset + (ssize_t) sizeof (inotify_event) <= length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
            // Lost events or a folder that went: nothing is known any more.
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                changed = true;
            else if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0)
                lost = true;
            else if (event->len > 0 && juce::String::fromUTF8 (event->name, (int) ::strnlen (event->name, event->len)).startsWith (prefix_))
                changed = true;
            offset += (ssize_t) sizeof (inotify_event) + event->len;
        }
    }
    if (lost)
    {
        // The watch ended with its folder: from now on every question rescans.
        ::close (descriptor_);
        descriptor_ = -1;
        return true;
    }
    return changed;
}
} // namespace usb
