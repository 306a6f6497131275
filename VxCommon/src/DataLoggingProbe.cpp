/*
 * Writes channel traffic as readable text to a log file chosen by a feature flag. The factory
 * takes the path from the flag's value, accepts it if it lies inside the log folder, and applies
 * the flag's options to the new probe. After that, the channel's reports arrive at the callbacks,
 * which pass their bytes to one dump routine. The file is opened anew for each entry and appended
 * to, so no handle stays open in between.
 */
#include <VxCommon/DataLoggingProbe.h>
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace common::probe
{
namespace
{
constexpr size_t fileBufferSize = 16384;

// Guards the folder provider, which is shared by the whole process.
std::mutex providerMutex;

juce::File defaultLogFolder()
{
    return RuntimeEnvironment::instance().getApplicationDataDirectory();
}

std::function<juce::File()>& logFolderProvider()
{
    // A local static is built on first use, so it is ready even when called during static
    // initialization.
    static std::function<juce::File()> provider (defaultLogFolder);
    return provider;
}

/** The real path of a folder that exists, or an empty string. */
juce::String realPathOf (const juce::File& folder)
{
    char resolved[PATH_MAX];
    // Resolves links and ".." and fails for a path that does not exist; callers treat the empty
    // result as a refusal.
    if (::realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
}

// Finds a word that is not part of a longer one. In "12,1" the word "1" matches at index 0 but is
// followed by a digit, so the search goes on and succeeds at index 3.
bool isWordIn (const juce::String& list, const juce::String& word)
{
    for (int from = list.indexOf (word); from >= 0; from = list.indexOf (from + 1, word))
    {
        const int end = from + word.length();
        const bool startsWord = from == 0 || ! juce::CharacterFunctions::isLetterOrDigit (list[from - 1]);
        const bool endsWord = end >= list.length() || ! juce::CharacterFunctions::isLetterOrDigit (list[end]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
} // namespace

DataLoggingProbe::DataLoggingProbe (const juce::File& file) : file_ (file)
{
    // Opened just to create the file and report an unusable one early; the stream closes again at
    // the end of the constructor. The probe is still built after a failure.
    juce::FileOutputStream stream (file_, fileBufferSize);
    if (stream.failedToOpen())
        Logger::instance().log (Logger::Error, "DataLoggingProbe@" + juce::String (__LINE__) + ": Cannot open "
                                                   + file_.getFullPathName() + " probe logging file");
}

void DataLoggingProbe::setLogFolderProvider (std::function<juce::File()> provider)
{
    const std::lock_guard<std::mutex> lock (providerMutex);
    // An empty provider restores the default, so getLogFolder() has something to call.
    logFolderProvider() = provider ? std::move (provider) : std::function<juce::File()> (defaultLogFolder);
}

juce::File DataLoggingProbe::getLogFolder()
{
    const std::lock_guard<std::mutex> lock (providerMutex);
    // The provider runs with the lock held, so it must not call getLogFolder() or
    // setLogFolderProvider() itself, or it would deadlock.
    return logFolderProvider()();
}

// Gives the file to log to, or an empty File when the path is blank, there is no folder, or the
// target lies outside it.
juce::File DataLoggingProbe::resolveLogFile (const juce::String& path, const juce::File& folder)
{
    if (path.trim().isEmpty() || folder == juce::File())
        return {};

    // getChildFile takes an absolute path as it stands and resolves ".." components, so the
    // containment test sees where the path really points.
    const auto target = folder.getChildFile (path.trim());
    // With the folder "/logs", "a/b.txt" passes, while "../b.txt" resolves to "/b.txt" and is
    // refused. A target that is itself a link is refused as well.
    if (! target.isAChildOf (folder) || target.isSymbolicLink())
        return {};

    // A link among the folders on the way could still lead elsewhere.
    const auto parent = target.getParentDirectory();
    if (parent.isDirectory() && folder.isDirectory())
    {
        const auto realFolder = realPathOf (folder);
        const auto realParent = realPathOf (parent);
        if (realFolder.isEmpty() || realParent.isEmpty())
            return {};
        // The added slash keeps a sibling out: "/logs2" starts with "/logs" but not with "/logs/".
        if (realParent != realFolder && ! realParent.startsWith (realFolder + "/"))
            return {};
    }
    return target;
}

std::shared_ptr<DataLoggingProbe> DataLoggingProbe::createFromFeatureFlag()
{
    const auto& flag = CommunicationChannel::loggingFeatureFlag_;
    if (! FeatureFlagCheckerAccessor::hasFeature (flag))
        return nullptr;

    const auto& path = FeatureFlagCheckerAccessor::getFeatureValue (flag);
    const auto folder = getLogFolder();
    const auto file = resolveLogFile (path, folder);
    // An empty flag value ends up here too, so turning the flag on without a path logs nothing.
    if (file == juce::File())
    {
        Logger::instance().log (Logger::Error, "createFromFeatureFlag@" + juce::String (__LINE__) + ": traffic log file '"
                                                   + path + "' is not inside " + folder.getFullPathName()
                                                   + "; traffic is not logged");
        return nullptr;
    }

    // Has to run before the probe is made, since its constructor creates the file again. Without
    // this option, new entries follow the old ones.
    if (FeatureFlagCheckerAccessor::featureHasOption (flag, "clear")
        && FeatureFlagCheckerAccessor::getFeatureOptionValue (flag, "clear").getIntValue() != 0
        && file.existsAsFile())
        file.deleteFile();

    auto probe = std::make_shared<DataLoggingProbe> (file);

    if (FeatureFlagCheckerAccessor::featureHasOption (flag, "packets-to-drop"))
        probe->setDropList (FeatureFlagCheckerAccessor::getFeatureOptionValue (flag, "packets-to-drop"));
    if (FeatureFlagCheckerAccessor::featureHasOption (flag, "max-log-count"))
        probe->setMaximumBytesPerDump (FeatureFlagCheckerAccessor::getFeatureOptionValue (flag, "max-log-count").getLargeIntValue());
    if (FeatureFlagCheckerAccessor::featureHasOption (flag, "log-timeout"))
        probe->setLogTimeout (FeatureFlagCheckerAccessor::getFeatureOptionValue (flag, "log-timeout").getIntValue() != 0);

    return probe;
}

bool DataLoggingProbe::isDropped (const uint8_t* data, size_t size) const
{
    // The first byte is matched as a decimal number: data starting with 0x10 is dropped when the
    // list holds "16".
    return size > 0 && dropList_.isNotEmpty() && isWordIn (dropList_, juce::String ((int) data[0]));
}

void DataLoggingProbe::dump (const char* label, const uint8_t* data, size_t size)
{
    juce::FileOutputStream stream (file_, fileBufferSize);
    if (stream.failedToOpen() || isDropped (data, size))
        return;

    // A limit below 1 or above the size means the whole block. With a limit of 16, a block of 40
    // bytes is logged as "40 bytes (16 logged)", and one of 10 bytes in full.
    const size_t count = (maximumBytesPerDump_ >= 1 && (juce::uint64) maximumBytesPerDump_ <= size)
                             ? (size_t) maximumBytesPerDump_
                             : size;

    juce::String text;
    text << " ================= BEGIN " << label << "\n"
         << juce::String ((juce::uint64) size) << " bytes (" << juce::String ((juce::uint64) count) << " logged)\n";
    for (size_t i = 0; i < count; ++i)
        text << "buf[" << juce::String ((juce::uint64) i) << "]: " << juce::String ((int) data[i]) << "\n";
    text << " ================= END " << label << "\n";

    // The entry is built in memory and written in one call, as UTF-8 with its line ends unchanged.
    stream.writeText (text, false, false, nullptr);
}

void DataLoggingProbe::dataWritten (const uint8_t* data, size_t size)
{
    dump ("Write DUMP (Remote->Dravon)", data, size);
}

void DataLoggingProbe::dataRead (uint8_t* data, size_t size)
{
    dump ("Read DUMP (Dravon->Remote)", data, size);
}

void DataLoggingProbe::failedToWriteData (const uint8_t* data, size_t size)
{
    dump ("Write failure DUMP (Remote->Dravon)", data, size);
}

void DataLoggingProbe::failedToReadData()
{
    // Failed reads carry no data, so they get a one-line mark, and just when the option asks for
    // it.
    if (! logTimeout_)
        return;

    juce::FileOutputStream stream (file_, fileBufferSize);
    if (stream.openedOk())
        stream.writeText ("----------------- READ TIMEOUT\n", false, false, nullptr);
}
} // namespace common::probe
