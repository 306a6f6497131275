/*
 * Stamps messages with a time and a type, appends them to a log file when that is switched on, and
 * in either case hands them to the registered observers. log() does this under one recursive
 * mutex, which the setters for the path, the switch, the size limit and the clock take too. It has
 * to be recursive: writeLineInFile() runs under it and gets the path through getFilePath(), which
 * locks again. openLogFile() prepares the writing: it checks or creates the file, trims it, and
 * only then sets the path and turns writing on.
 */
#include <VxCommon/Logger.h>

#include <VxCommon/Converter.h>
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Scramblers.h>

#include <VxCommon/PlainFile.h>
#include <VxCommon/ReplaceFile.h>
#include <VxCommon/UserFileProblems.h>

#include <mutex>

namespace common
{
namespace
{
    constexpr int fileBufferSize = 16384;

    using Lock = std::lock_guard<RecursiveMutex>;

    const char* prefixFor (Logger::LogType type)
    {
        switch (type)
        {
            case Logger::Warning: return "[Warning]: ";
            case Logger::Error:   return "[Error]: ";
            case Logger::Information:
            default:              return "";
        }
    }
} // namespace

Logger& Logger::instance()
{
    // Never destroyed, so that code running during static destruction can still log.
    static Logger* const logger = new Logger();
    return *logger;
}

// A warning "disk full" becomes the day and time followed by ": [Warning]: disk full"; an
// information record has no type word.
juce::String Logger::formatRecord (LogType type, const juce::String& message, juce::Time time)
{
    return time.formatted ("%d/%m/%Y %H:%M:%S") + ": " + prefixFor (type) + message;
}

juce::Time Logger::now() const
{
    return clock_ ? clock_() : juce::Time::getCurrentTime();
}

void Logger::log (LogType type, const juce::String& message)
{
    const Lock lock (mutex_);
    const auto record = formatRecord (type, message, now());

    if (writeToFile_)
        writeLineInFile (record);

    // Observers get the bare message and its type, without time or prefix. The lock is still held
    // here, so other threads that log wait until this returns.
    eventSubject_.notifyObservers (Event { type, message });
}

juce::String Logger::protectSecret (const juce::String& secretText)
{
    // With this feature on, the text stays readable between the two markers.
    if (FeatureFlagCheckerAccessor::hasFeature ("DisableLogCiphering"))
        return "DisabledLogCiphering[[" + secretText + "]]DisabledLogCiphering";

    // The terminating zero is part of the scrambled bytes, so even an empty secret shows.
    juce::MemoryBlock bytes;
    vx::Converter::stringToBytes (secretText, bytes);
    const auto scrambled = XorCiphering (XorCiphering::getDefaultKey(), XorCiphering::fromDataLength).cipher (bytes);

    return StringCipherer::cipheredPrefix_
         + juce::Base64::toBase64 (scrambled.getData(), scrambled.getSize())
         + StringCipherer::cipheredPostfix_;
}

void Logger::cipherLog (LogType type, const juce::String& clearText, const juce::String& secretText)
{
    // Built before the lock is taken: the flag look-up and the scrambling need no lock.
    log (type, clearText + protectSecret (secretText));
}

void Logger::writeLineInFile (const juce::String& line)
{
    const auto path = getFilePath();

    // An empty or relative path ends here without a report.
    if (! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);
    // The stream starts at the end of an existing file, so lines add up. It is opened and closed
    // again for each line.
    juce::FileOutputStream out (file, fileBufferSize);

    if (! out.openedOk())
    {
        // Only the first failure gets through the exchange; later ones stay quiet until
        // setFilePath() or openLogFile() clears the flag.
        if (! fileProblemReported_.exchange (true))
            UserFileProblems::instance().report (UserFileProblems::Access::write, file,
                                                 out.getStatus().getErrorMessage() + UserFileProblems::describeOwner (file));
        return;
    }

    out.writeText (line + "\n", false, false, "\r\n");
}

//==============================================================================
bool Logger::trimLogFile (const juce::File& file, juce::uint64 maxFileSize)
{
    const auto size = file.getSize();

    if (size < 0 || (juce::uint64) size <= maxFileSize)
        return true;

    // With a limit of 1000 and a file of 1200 bytes, the last 250 bytes are kept, from position
    // 950 on; the cut may fall inside a line. A limit below 4 gives 0 here, and the tail stays
    // empty.
    const auto keep = (juce::int64) (maxFileSize / 4);
    juce::MemoryBlock tail;

    {
        juce::FileInputStream in (file);

        if (! in.openedOk() || ! in.setPosition (size - keep))
            return false;

        if (keep > 0 && in.readIntoMemoryBlock (tail, (ssize_t) keep) != (size_t) keep)
            return false;
    }

    return replaceFileThroughTemporary (file, [&tail] (juce::OutputStream& out)
    {
        return tail.isEmpty() || out.write (tail.getData(), tail.getSize());
    });
}

bool Logger::openLogFile (const juce::File& file)
{
    // Lines written into a named pipe wait for its reader once it is full; a device takes
    // them nowhere: as with a folder there, the log stays out of the file.
    if (const auto why = whyNeitherFileNorFolder (file); why.isNotEmpty())
    {
        UserFileProblems::instance().report (UserFileProblems::Access::write, file, why);
        return false;
    }
    if (! file.existsAsFile())
    {
        if (const auto created = file.create(); created.failed())
        {
            const auto why = UserFileProblems::whyUnwritable (file);
            UserFileProblems::instance().report (UserFileProblems::Access::write, file,
                                                 why.isNotEmpty() ? why : created.getErrorMessage());
            return false;
        }
    }

    // A failure above returns before this point, so the earlier path and switch stay in force. The
    // result of the trimming is not looked at: a file that could not be shortened is still written
    // to.
    const Lock lock (mutex_);
    fileProblemReported_ = false;
    trimLogFile (file, maxFileSize_);
    filePath_ = file.getFullPathName();
    writeToFile_ = true;
    return true;
}

void Logger::setFilePath (const juce::String& fullPath)
{
    const Lock lock (mutex_);
    filePath_ = fullPath;
    fileProblemReported_ = false;
}

juce::String Logger::getFilePath() const
{
    const Lock lock (mutex_);
    return filePath_;
}

// Flips the switch alone: unlike openLogFile(), it neither creates nor trims the file.
void Logger::setWriteToFile (bool shouldWrite)
{
    const Lock lock (mutex_);
    writeToFile_ = shouldWrite;
}

bool Logger::isWritingToFile() const
{
    const Lock lock (mutex_);
    return writeToFile_;
}

// openLogFile() applies the limit; log() does not check it, so the file can grow past it in
// between.
void Logger::setMaxFileSize (juce::uint64 bytes)
{
    const Lock lock (mutex_);
    maxFileSize_ = bytes;
}

juce::uint64 Logger::getMaxFileSize() const
{
    const Lock lock (mutex_);
    return maxFileSize_;
}

void Logger::registerObserver (Observer<Event>* observer)
{
    const Lock lock (mutex_);
    eventSubject_.registerObserver (observer);
}

void Logger::unregisterObserver (Observer<Event>* observer)
{
    const Lock lock (mutex_);
    eventSubject_.unregisterObserver (observer);
}

void Logger::setClock (Clock clock)
{
    const Lock lock (mutex_);
    clock_ = std::move (clock);
}
} // namespace common
