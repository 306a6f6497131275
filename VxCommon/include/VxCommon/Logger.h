#pragma once

#include <VxCommon/RecursiveMutex.h>
#include <VxCommon/Subject.h>

#include <JuceHeader.h>

#include <atomic>
#include <functional>

namespace common
{
/** The process-wide logger.

    Each call formats one record "<dd/mm/yyyy HH:MM:SS>: <prefix><message>" in local time,
    appends it with a CR LF end to the log file once the application has enabled the file, and
    hands the message to the observers of the event subject. Every call is written and notified,
    whatever its severity. log() may be called from any thread; observers run on the logging
    thread while the logger's recursive lock is held, so they may log again. */
class Logger
{
public:
    enum LogType : int
    {
        Information = 0,
        Warning = 1,
        Error = 2
    };

    struct Event
    {
        LogType type;
        juce::String message; // as passed to log(), without time or prefix
    };

    /** Limit applied to the log file when it is opened at start-up: 9 MiB. */
    static constexpr juce::uint64 defaultMaxFileSize = 0x900000;

    static Logger& instance();

    void log (LogType type, const juce::String& message);

    /** Logs clearText followed, without separator, by secretText in a protected form: XOR
        scrambled with the default key and Base64-encoded between the StringCipherer markers,
        or, under the "DisableLogCiphering" feature flag, in clear between
        "DisabledLogCiphering[[" and "]]DisabledLogCiphering".
        The scrambling only keeps the text from being read at a glance; it does not make it
        safe to log a password or a key. */
    void cipherLog (LogType type, const juce::String& clearText, const juce::String& secretText);

    /** Appends line and a line end to the log file, whether or not writing is enabled, with
        every line feed written as CR LF. The file is opened and closed for each call; a file
        that cannot be opened drops the line, and the first such line of the file reports it
        to UserFileProblems. */
    void writeLineInFile (const juce::String& line);

    //==============================================================================
    // Set up by the application shell at start-up.

    /** Makes file the log file: creates it when missing, cuts it to its last quarter of the
        size limit when it is larger than the limit, and enables writing. The header block is
        the caller's to write, with writeLineInFile(). Returns false when the file cannot be
        created (reported to UserFileProblems); writing is not enabled then. */
    bool openLogFile (const juce::File& file);

    /** Cuts a file larger than maxFileSize to its final maxFileSize / 4 bytes (the cut may fall
        inside a record). A file of at most maxFileSize bytes is left alone. The shortened copy
        is written beside the file and renamed over it, so a failure leaves the file whole.
        Returns false only when a needed cut failed. */
    static bool trimLogFile (const juce::File& file, juce::uint64 maxFileSize);

    void setFilePath (const juce::String& fullPath);
    juce::String getFilePath() const;
    void setWriteToFile (bool shouldWrite);
    bool isWritingToFile() const;
    void setMaxFileSize (juce::uint64 bytes);
    juce::uint64 getMaxFileSize() const;

    //==============================================================================
    /** The subject to observe records with. Register and unregister through the two functions
        below when other threads may be logging: they take the logger's lock. */
    Subject<Event>& getEventSubject() noexcept { return eventSubject_; }
    void registerObserver (Observer<Event>* observer);
    void unregisterObserver (Observer<Event>* observer);

    /** The source of the record times; an empty function restores the system clock. */
    using Clock = std::function<juce::Time()>;
    void setClock (Clock clock);

    /** One record without its line end, as log() writes it. */
    static juce::String formatRecord (LogType type, const juce::String& message, juce::Time time);

    /** The protected part cipherLog() appends for secretText. */
    static juce::String protectSecret (const juce::String& secretText);

    Logger (const Logger&) = delete;
    Logger& operator= (const Logger&) = delete;

private:
    Logger() = default;
    ~Logger() = default; // never called: the logger lives until the process ends

    juce::Time now() const;

    bool writeToFile_ = false;
    juce::String filePath_;
    /** The log file could not be opened and that was reported: every line would fail alike. */
    std::atomic<bool> fileProblemReported_ { false };
    juce::uint64 maxFileSize_ = defaultMaxFileSize;
    mutable RecursiveMutex mutex_;
    Subject<Event> eventSubject_;
    Clock clock_;
};
} // namespace common
