/*
 * Checks the logger by writing to a real file in a temporary folder and comparing the text read
 * back. The logger is a single instance shared by the process, so the fixture fixes its clock and
 * opens a log file before each test, and afterwards puts back its writing state, path, clock and
 * size limit. Observers are checked next to the file, because they hear messages even while
 * writing is off. Scrambled secrets are deciphered again and compared byte by byte. Trimming is
 * tested once directly, and once through opening the file.
 */
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/Logger.h>
#include <VxCommon/UserFileProblems.h>
#include <VxCommon/Scramblers.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>


namespace
{
const juce::String fixedTimeText = "25/03/2021 14:07:09";

class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // juce::Time counts months from 0, so month 2 is March and prints as "03". The final true
        // makes it local time, so the expected text holds in every time zone.
        logger.setClock ([] { return juce::Time (2021, 2, 25, 14, 7, 9, 0, true); });
        // The folders config/Orrinet need not exist: openLogFile creates them and turns writing
        // on. Setting only the path does neither.
        ASSERT_TRUE (logger.openLogFile (logFile));
    }

    void TearDown() override
    {
        // Writing is switched off first, so nothing can be logged to a path that is being cleared
        // or to a folder about to disappear.
        logger.setWriteToFile (false);
        logger.setFilePath ({});
        logger.setClock ({});
        logger.setMaxFileSize (common::Logger::defaultMaxFileSize);
        // The locator holds a plain pointer to the member flags, so it has to forget it before the
        // fixture is destroyed.
        common::ServiceLocator::instance().unregisterService ("common::FeatureFlagChecker");
    }

    juce::String fileText() const
    {
        // The bytes are read unchanged, so that CR LF pairs can be compared exactly. A file that
        // does not exist reads as empty text.
        juce::MemoryBlock data;
        logFile.loadFileAsData (data);
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
    }

    void setFlags (const juce::String& xml)
    {
        ASSERT_TRUE (flags.load (temp.writeFile ("Orrinet.features", xml)));
        // The final false leaves ownership with the fixture, since flags is a member and must not
        // be deleted by the locator.
        common::ServiceLocator::instance().registerServiceInstance<common::FeatureFlagChecker> (
            "common::FeatureFlagChecker", &flags, false);
    }

    /** The scrambled secret of a protected part, deciphered again. */
    static juce::MemoryBlock unprotect (const juce::String& protectedPart)
    {
        // Undoes the protection in reverse order: the two markers are cut off, the text between
        // them is decoded from Base64, and the bytes are deciphered. The result still includes the
        // zero byte that ended the secret.
        const auto& prefix = common::StringCipherer::cipheredPrefix_;
        const auto& postfix = common::StringCipherer::cipheredPostfix_;
        EXPECT_TRUE (protectedPart.startsWith (prefix) && protectedPart.endsWith (postfix)) << protectedPart;

        juce::MemoryOutputStream decoded;
        EXPECT_TRUE (juce::Base64::convertFromBase64 (
            decoded, protectedPart.substring (prefix.length(), protectedPart.length() - postfix.length())));

        return common::XorCiphering (common::XorCiphering::getDefaultKey(), common::XorCiphering::fromDataLength)
            .decipher (decoded.getMemoryBlock());
    }

    common::Logger& logger = common::Logger::instance();
    testsupport::TempFolder temp;
    // Must stay declared after temp, because members are initialized in order and this one asks
    // temp for its path.
    juce::File logFile = temp.getChildFile ("config/Orrinet/LogFile.txt");
    common::FileBasedFeatureFlagChecker flags;
};
} // namespace

TEST_F (LoggerTest, RecordsCarryTimeSeverityPrefixAndCrLf)
{
    // The type is an int so that values outside the named severities can be tried. 3 and -1 are
    // logged without a label, like information. A lone line feed becomes CR LF, while an existing
    // CR LF is not doubled.
    struct Case { int type; juce::String message; juce::String record; };
    const Case cases[] {
        { common::Logger::Warning, "f@12: hi", fixedTimeText + ": [Warning]: f@12: hi\r\n" },
        { common::Logger::Error, "load@7: failed", fixedTimeText + ": [Error]: load@7: failed\r\n" },
        { common::Logger::Information, "plain", fixedTimeText + ": plain\r\n" },
        { 3, "three", fixedTimeText + ": three\r\n" },
        { -1, "minus one", fixedTimeText + ": minus one\r\n" },
        { common::Logger::Warning, "", fixedTimeText + ": [Warning]: \r\n" },
        { common::Logger::Information, "two\nlines", fixedTimeText + ": two\r\nlines\r\n" },
        { common::Logger::Information, "two\r\nlines", fixedTimeText + ": two\r\nlines\r\n" },
    };

    // Grows with every record, and the whole file is compared after each call. That shows that
    // records are appended and that each one has reached the file by the time log returns.
    juce::String expected;

    for (const auto& c : cases)
    {
        logger.log ((common::Logger::LogType) c.type, c.message);
        expected += c.record;
        ASSERT_EQ (fileText(), expected) << "after type " << c.type << " \"" << c.message << "\"";
    }
}

TEST_F (LoggerTest, RecordTimeIsReadFromTheClockAsLocalTime)
{
    // An empty function gives the logger back its real clock, so only the shape of the time can be
    // checked, not its value.
    logger.setClock ({});
    logger.log (common::Logger::Information, "now");

    const auto text = fileText();
    // The time takes 19 characters, ": now" takes 5 and the line end 2, which makes 26.
    ASSERT_EQ (text.length(), 26); // "dd/mm/yyyy HH:MM:SS: now\r\n"
    EXPECT_TRUE (text.substring (0, 19).containsOnly ("0123456789/: "));
    // Picks out the separators at positions 2, 5, 10 and 13: two slashes, the blank between date
    // and time, and the first colon.
    EXPECT_EQ (text.substring (2, 3) + text.substring (5, 6) + text.substring (10, 11) + text.substring (13, 14), "// :");
    EXPECT_EQ (text.substring (19), ": now\r\n");
}

// With this flag on, the secret is written in clear between two markers, which still show where a
// protected part begins and ends.
TEST_F (LoggerTest, CipherLogUnderTheFlagWritesTheSecretBetweenClearMarkers)
{
    setFlags ("<features><feature name=\"DisableLogCiphering\"/></features>");

    std::vector<common::Logger::Event> events;
    common::ObserverFunction<common::Logger::Event> observer ([&] (const common::Logger::Event& e) { events.push_back (e); });
    logger.registerObserver (&observer);

    logger.cipherLog (common::Logger::Warning, "Update download failed: ", "x");

    const auto message = juce::String ("Update download failed: DisabledLogCiphering[[x]]DisabledLogCiphering");
    EXPECT_EQ (fileText(), fixedTimeText + ": [Warning]: " + message + "\r\n");
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, common::Logger::Warning);
    // Observers get the bare message, protected part included. The time and the severity label are
    // added only to the record in the file.
    EXPECT_EQ (events[0].message, message);
}

TEST_F (LoggerTest, CipherLogScramblesTheSecretAndTheTerminatingZero)
{
    // The last letter takes two bytes in UTF-8, so the secret has 20 characters but 21 bytes.
    // Counting characters where bytes are meant would show up here.
    const auto secret = juce::String::fromUTF8 ("user@example.org pa\xc3\x9f");
    logger.cipherLog (common::Logger::Error, "Login failed:", secret);

    const auto text = fileText();
    const auto head = fixedTimeText + ": [Error]: Login failed:";
    ASSERT_TRUE (text.startsWith (head)) << text;
    ASSERT_TRUE (text.endsWith ("\r\n"));
    EXPECT_FALSE (text.contains ("example"));

    const auto protectedPart = text.substring (head.length(), text.length() - 2);
    // getNumBytesAsUTF8 does not count the terminating zero, so one is added: 22 bytes are
    // expected for this secret.
    const juce::MemoryBlock expected (secret.toRawUTF8(), secret.getNumBytesAsUTF8() + 1);
    EXPECT_EQ (unprotect (protectedPart), expected);

    // An empty secret is one scrambled zero byte: the key byte at 1 mod 4.
    const auto empty = common::Logger::protectSecret ({});
    // Combining zero with a key byte by XOR gives the key byte itself, so the single scrambled
    // byte can be predicted.
    const auto keyByte = (char) common::XorCiphering::getDefaultKey()[1];
    EXPECT_EQ (empty, common::StringCipherer::cipheredPrefix_ + juce::Base64::toBase64 (&keyByte, 1)
                          + common::StringCipherer::cipheredPostfix_);
    // One byte encodes to two Base64 characters and two padding signs, hence the "==" just before
    // the closing marker.
    EXPECT_TRUE (empty.fromFirstOccurrenceOf ("<<", false, false).upToFirstOccurrenceOf (">>", false, false).endsWith ("=="));
    EXPECT_EQ (unprotect (empty), juce::MemoryBlock (1, true));
}

TEST_F (LoggerTest, ObserversSeeEveryCallInOrderAndMayLogAgain)
{
    logger.setWriteToFile (false);

    juce::StringArray seen;
    // Logs again from inside a notification, so log must not block or lose a message when it is
    // re-entered on the same thread. The test for "outer" keeps the inner call from starting
    // another one.
    common::ObserverFunction<common::Logger::Event> observer ([&] (const common::Logger::Event& e) {
        seen.add (juce::String ((int) e.type) + ":" + e.message);

        if (e.message == "outer")
            logger.log (common::Logger::Information, "inner");
    });
    logger.registerObserver (&observer);

    // Nothing reaches the disk until writing is enabled, but observers hear everything.
    logger.log (common::Logger::Error, "before");
    EXPECT_EQ (fileText(), "");

    logger.setWriteToFile (true);
    logger.log (common::Logger::Warning, "outer");

    // The numbers are the severities: 2 for an error, 1 for a warning, 0 for information.
    EXPECT_EQ (seen.joinIntoString (","), "2:before,1:outer,0:inner");
    // "outer" stands before "inner" although "inner" was logged while the observer was handling
    // "outer", so a record is written before the observers are told of it.
    EXPECT_EQ (fileText(), fixedTimeText + ": [Warning]: outer\r\n" + fixedTimeText + ": inner\r\n");

    logger.unregisterObserver (&observer);
    logger.log (common::Logger::Information, "unheard");
    EXPECT_EQ (seen.size(), 3);
}

/** A log file that cannot be written drops its records, and says so once per file: a warning
    (which reaches the observers) through common::UserFileProblems. */
TEST_F (LoggerTest, UnwritableFileDropsRecordsAndSaysSoOncePerFile)
{
    int notified = 0;
    common::ObserverFunction<common::Logger::Event> observer ([&] (const common::Logger::Event&) { ++notified; });
    logger.registerObserver (&observer);

    // Three paths that cannot take a record: a file in a folder that does not exist, a folder
    // itself, and no path at all.
    for (const auto& path : { temp.getChildFile ("missing/LogFile.txt").getFullPathName(),
                              temp.getFolder().getFullPathName(), juce::String() })
    {
        logger.setFilePath (path);
        logger.log (common::Logger::Error, "lost");
        logger.writeLineInFile ("lost too");
    }

    // Each path has one log call, which makes three events. writeLineInFile notifies nobody, and
    // its failure is the second for the same file, so it adds no warning. The empty path names no
    // file to report, which leaves two warnings.
    EXPECT_EQ (notified, 3 + 2) << "the three records, and one warning for each file with a path";
    EXPECT_TRUE (common::UserFileProblems::instance().wasReported (temp.getChildFile ("missing/LogFile.txt")));
    EXPECT_TRUE (common::UserFileProblems::instance().wasReported (temp.getFolder()));
    EXPECT_FALSE (temp.getChildFile ("missing").exists());
    // The parent here is an ordinary file, so the log's folder cannot be created and openLogFile
    // has to return false.
    EXPECT_FALSE (logger.openLogFile (temp.writeFile ("a-file", "x").getChildFile ("LogFile.txt")));
}

TEST_F (LoggerTest, ConcurrentCallsWriteWholeRecords)
{
    logger.setClock ({});
    constexpr int threads = 4, perThread = 100;
    // Atomic because the observer may run on several worker threads at once.
    std::atomic<int> notified { 0 };
    common::ObserverFunction<common::Logger::Event> observer ([&] (const common::Logger::Event&) { ++notified; });
    logger.registerObserver (&observer);

    std::vector<std::thread> workers;

    // Each worker takes its own copy of t, since the loop goes on changing it while the threads
    // run. The 300 filler characters make records long enough for a mixed-up write to show.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([t, this] {
            for (int i = 0; i < perThread; ++i)
                logger.log (common::Logger::Warning, "worker@" + juce::String (t) + ": record " + juce::String (i)
                                                 + " " + juce::String::repeatedString ("x", 300));
        });

    for (auto& w : workers)
        w.join();

    EXPECT_EQ (notified.load(), threads * perThread);

    juce::StringArray lines;
    // Splitting at the line feed leaves the carriage return on each line, which is why a whole
    // record ends in "x\r". The empty piece after the last line feed must go before the lines are
    // counted.
    lines.addTokens (fileText(), "\n", "");
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), threads * perThread);

    for (const auto& line : lines)
        ASSERT_TRUE (line.substring (19).startsWith (": [Warning]: worker@") && line.endsWith ("x\r")) << line;
}

// Only a file larger than the limit is cut, and what remains is a quarter of the limit, not of the
// file: 4001 bytes with a limit of 4000 leave the last 1000. For the default limit that quarter is
// 2359296 bytes.
TEST (LogFileTrimming, FileOverTheLimitIsCutToItsLastQuarterOfTheLimit)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("LogFile.txt");

    struct Case { juce::int64 size; juce::uint64 limit; juce::int64 kept; };
    const Case cases[] {
        { 4000, 4000, 4000 },   // at the limit: kept whole
        { 4001, 4000, 1000 },   // one byte over: the last quarter of the limit
        { 10, 4000, 10 },
        { (juce::int64) common::Logger::defaultMaxFileSize, common::Logger::defaultMaxFileSize, (juce::int64) common::Logger::defaultMaxFileSize },
        { (juce::int64) common::Logger::defaultMaxFileSize + 1, common::Logger::defaultMaxFileSize, 2359296 },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock content ((size_t) c.size);

        // The repeating alphabet gives a wrongly placed cut away. For 4001 bytes the kept part
        // starts at offset 3001, which is 11 past a multiple of 26, so its first letter is "l".
        for (juce::int64 i = 0; i < c.size; ++i)
            content[(int) i] = (char) ('a' + i % 26);

        ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        // Returns true as well when there is nothing to cut.
        EXPECT_TRUE (common::Logger::trimLogFile (file, c.limit));

        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        ASSERT_EQ ((juce::int64) after.getSize(), c.kept) << "size " << c.size;
        EXPECT_EQ (after, juce::MemoryBlock (static_cast<const char*> (content.getData()) + (c.size - c.kept),
                                             (size_t) c.kept)) << "size " << c.size;
    }

    // The log must be the only entry left in the folder, so trimming may not leave a helper file
    // behind.
    EXPECT_EQ (temp.getFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

TEST_F (LoggerTest, OpeningTheLogFileTrimsItThenAppends)
{
    logger.setWriteToFile (false);
    // The limit has to be set before the file is opened, because opening is when the trimming
    // happens. Writing was switched off above so that the test can see openLogFile turn it on.
    logger.setMaxFileSize (400);
    ASSERT_TRUE (logFile.replaceWithText (juce::String::repeatedString ("0123456789", 40) + "Z", false, false, "\n"));

    ASSERT_TRUE (logger.openLogFile (logFile));
    EXPECT_TRUE (logger.isWritingToFile());
    EXPECT_EQ (logger.getFilePath(), logFile.getFullPathName());
    logger.writeLineInFile ("header");
    logger.log (common::Logger::Information, "started");

    // The file had 401 bytes, one over the limit of 400, so its last 100 remain. They start at
    // offset 301, a "1": nine digits, nine full runs of ten and the "Z". The header line carries
    // no time, unlike the logged record.
    EXPECT_EQ (fileText(), "123456789" + juce::String::repeatedString ("0123456789", 9) + "Z"
                               + "header\r\n" + fixedTimeText + ": started\r\n");
}
