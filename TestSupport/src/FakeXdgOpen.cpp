/*
 * Puts a recording shell script named xdg-open at the front of PATH, or hides the installed one,
 * so that tests can see what would have been opened. The constructor builds the script and changes
 * PATH, the script leaves one file per call in the calls folder, and getCalls and waitForCalls
 * read those files back. PATH belongs to the whole process, so the destructor restores the earlier
 * value, and overlapping instances must end in reverse order.
 */
#include <testsupport/FakeXdgOpen.h>

#include <cstdlib>
#include <stdexcept>

namespace testsupport
{
namespace
{
// A single-quoted shell string cannot hold a quote, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
juce::String shellQuoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''") + "'";
}

juce::File callsFolder (const TempFolder& folder)
{
    return folder.getChildFile ("calls");
}
} // namespace

FakeXdgOpen::FakeXdgOpen (Behaviour behaviour)
{
    const auto calls = callsFolder (folder_);
    if (! calls.createDirectory())
        throw std::runtime_error ("FakeXdgOpen cannot create its folder");

    const char* path = std::getenv ("PATH");
    // An unset PATH is told apart from an empty one, since the destructor must unset it in the
    // first case.
    hadPath_ = path != nullptr;
    previousPath_ = hadPath_ ? juce::String (path) : juce::String();

    if (behaviour == Behaviour::missing)
    {
        juce::StringArray kept;
        kept.addTokens (previousPath_, ":", {});
        // A folder is dropped whole, so its other programs leave PATH too. Relative entries stay,
        // as juce::File needs absolute paths.
        kept.strings.removeIf ([] (const juce::String& folder)
                       { return juce::File::isAbsolutePath (folder) && juce::File (folder).getChildFile ("xdg-open").exists(); });
        ::setenv ("PATH", kept.joinIntoString (":").toRawUTF8(), 1);
        return;
    }

    // Each call writes its arguments, NUL-separated, to a file of its own named after the
    // time, and renames it only when complete, so a reader never sees half a call.
    const auto script = folder_.writeFile ("bin/xdg-open",
        "#!/bin/sh\n"
        "f=" + shellQuoted (calls.getFullPathName()) + "/\"$(date +%s%N)-$$\"\n"
        "printf '%s\\0' \"$@\" > \"$f.part\" && mv \"$f.part\" \"$f.call\"\n"
        "exit \"$(cat " + shellQuoted (folder_.getChildFile ("exit-status").getFullPathName()) + " 2>/dev/null || echo 0)\"\n");
    if (behaviour == Behaviour::fails)
        setExitStatus (failedStatus);
    if (! script.setExecutePermission (true))
        throw std::runtime_error ("FakeXdgOpen cannot make its recorder executable");

    const auto newPath = script.getParentDirectory().getFullPathName() + (hadPath_ ? ":" + previousPath_ : juce::String());
    ::setenv ("PATH", newPath.toRawUTF8(), 1);
}

FakeXdgOpen::~FakeXdgOpen()
{
    if (hadPath_)
        ::setenv ("PATH", previousPath_.toRawUTF8(), 1);
    else
        ::unsetenv ("PATH");
}

// The script reads this file at each call, so a new status holds for later calls; without the file
// it exits with 0.
void FakeXdgOpen::setExitStatus (int status)
{
    if (! folder_.getChildFile ("exit-status").replaceWithText (juce::String (status)))
        throw std::runtime_error ("FakeXdgOpen cannot set its exit status");
}

std::vector<juce::StringArray> FakeXdgOpen::getCalls() const
{
    auto files = callsFolder (folder_).findChildFiles (juce::File::findFiles, false, "*.call");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareNatural (b.getFileName()) < 0;
    });

    std::vector<juce::StringArray> calls;
    for (const auto& file : files)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        juce::StringArray arguments;
        const auto* bytes = static_cast<const char*> (data.getData());
        size_t start = 0;
        // The bytes a\0b\0 give a and b. A call without arguments gives one empty string, as
        // printf still runs its format once.
        for (size_t i = 0; i < data.getSize(); ++i)
            if (bytes[i] == '\0')
            {
                arguments.add (juce::String::fromUTF8 (bytes + start, (int) (i - start)));
                start = i + 1;
            }
        calls.push_back (arguments);
    }
    return calls;
}

bool FakeXdgOpen::waitForCalls (int count, int maxMilliseconds) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, maxMilliseconds);
    while ((int) getCalls().size() < count)
    {
        // One last look catches a call that landed after the loop's check.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return (int) getCalls().size() >= count;
        juce::Thread::sleep (5);
    }
    return true;
}
} // namespace testsupport
