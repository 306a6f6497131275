/*
 * Provides the base of the exchange with the unit: identifiers that tell which message a report
 * belongs to, and the sending, acknowledging and waiting that the message classes share.
 * Identifiers are ordered so that a report compares equal to a pattern that covers it, which
 * allows a lookup by report in a sorted container. Waiting returns Reply for an expected report,
 * passes others on to the connected unit, and reports lack of an answer as Pending or Failed.
 */
#include <VxDravonHardware/Protocol.h>

#include <chrono>

namespace dravon::protocol
{
//======================================================================================
IncomingMessageIdentifier IncomingMessageIdentifier::forMode (ModeType mode) noexcept
{
    IncomingMessageIdentifier identifier;
    identifier.mode = mode;
    return identifier;
}

// Both ends of the range belong to it, so forRange (mode, 13, 13) matches the second byte 13
// alone.
IncomingMessageIdentifier IncomingMessageIdentifier::forRange (ModeType mode, juce::uint8 min, juce::uint8 max) noexcept
{
    IncomingMessageIdentifier identifier;
    identifier.mode = mode;
    identifier.hasRange = true;
    identifier.rangeMin = min;
    identifier.rangeMax = max;
    return identifier;
}

// The identifier stores the report's address, not a copy, so the report must outlive it.
IncomingMessageIdentifier IncomingMessageIdentifier::forReport (const Report& report) noexcept
{
    IncomingMessageIdentifier identifier;
    identifier.report = &report;
    identifier.mode = report[0];
    return identifier;
}

bool IncomingMessageIdentifier::matches (const Report& r) const noexcept
{
    return r[0] == (juce::uint8) (mode & 0xff) && (! hasRange || (rangeMin <= r[1] && r[1] <= rangeMax));
}

namespace
{
// A report against a pattern: the report's mode byte meets the pattern's mode by its low byte.
bool reportBeforePattern (const Report& r, const IncomingMessageIdentifier& p) noexcept
{
    const int patternMode = p.mode & 0xff;
    if (r[0] != patternMode)
        return r[0] < patternMode;
    // A report inside the range is neither before nor after the pattern and so counts as equal.
    // Against the range 10 to 20, byte 9 comes before, 21 comes after and 15 is equal. Without a
    // range the mode alone decides.
    return p.hasRange && r[1] < p.rangeMin;
}

bool patternBeforeReport (const IncomingMessageIdentifier& p, const Report& r) noexcept
{
    const int patternMode = p.mode & 0xff;
    if (r[0] != patternMode)
        return patternMode < r[0];
    return p.hasRange && r[1] > p.rangeMax;
}
} // namespace

bool IncomingMessageIdentifier::operator< (const IncomingMessageIdentifier& other) const noexcept
{
    if (report != nullptr && other.report != nullptr)
        return std::make_pair ((*report)[0], (*report)[1]) < std::make_pair ((*other.report)[0], (*other.report)[1]);
    if (report != nullptr)
        return reportBeforePattern (*report, other);
    if (other.report != nullptr)
        return patternBeforeReport (*this, *other.report);

    // Two patterns: one without range is equivalent to every pattern of its mode, so a mode
    // is registered once without range or several times with ranges that rise at both ends.
    if (mode != other.mode)
        return mode < other.mode;
    // Both ends must rise: 10-20 comes before 15-25, but 10-20 and 12-18 are equivalent, so a
    // sorted container would keep just one of them.
    return hasRange && rangeMin < other.rangeMin && rangeMax < other.rangeMax;
}

bool IncomingMessageIdentifier::operator== (const IncomingMessageIdentifier& other) const noexcept
{
    // Equality means that neither side sorts before the other, not that the fields are the same.
    return ! (*this < other) && ! (other < *this);
}

//======================================================================================
bool OutgoingMessage::writeFrame (common::CommunicationChannel& channel, const std::vector<juce::uint8>& frame)
{
    jassert (frame.size() <= maxFrameSize);
    if (frame.size() > maxFrameSize)
    {
        // A frame that is too long is not written at all, but it is still reported to the channel
        // as a failed write.
        channel.reportWrite (frame.data(), frame.size(), false);
        return false;
    }

    const bool written = channel.writeData (frame.data(), frame.size());
    channel.reportWrite (frame.data(), frame.size(), written);
    return written;
}

void OutgoingMessage::acknowledge (common::CommunicationChannel& channel)
{
    writeFrame (channel, { ack_ });
}

// Returns Done once the frame is written, which says nothing about a reply; callers compare the
// result with Failed and then set their own status.
int OutgoingMessage::sendFrame (Dravon& dravon, const std::vector<juce::uint8>& frame)
{
    auto* channel = dravon.getChannel();
    if (channel == nullptr)
    {
        fail ("Device not connected");
        return Failed;
    }
    if (channel->isOnError())
    {
        fail (channel->getLastError());
        return Failed;
    }
    if (! writeFrame (*channel, frame))
    {
        // A frame that is too long never reaches writeData, so the channel has no error text for
        // it.
        fail (frame.size() > maxFrameSize ? juce::String ("Frame longer than 64 bytes") : channel->getLastError());
        return Failed;
    }
    return isFailed() ? Failed : Done;
}

int OutgoingMessage::waitForResponse (Dravon& dravon, const std::vector<IncomingMessageIdentifier>& expected, Report& reply, int timeoutMs)
{
    // With nothing to wait for, the answer is Reply at once; reply is left untouched and no
    // channel is needed.
    if (expected.empty())
        return Reply;

    auto* channel = dravon.getChannel();

    // Reply when the report matches; Pending when it went to the unit as unsolicited; 0 when
    // it was only acknowledged and the wait goes on.
    const auto handle = [&] () -> int
    {
        for (const auto& identifier : expected)
        {
            if (identifier.matches (reply))
            {
                acknowledge (*channel);
                return Reply;
            }
        }
        if (dravon.isConnected())
        {
            // The handler gets a copy, so it does not work on the caller's buffer. Pending then
            // ends even a timed wait early; when the caller processes the message again, the
            // deadline starts anew.
            const Report report = reply;
            dravon.processIncomingMessage (report);
            return Pending;
        }
        acknowledge (*channel);
        return 0;
    };

    // A timeout of 0 or less polls once: a report already there is handled, otherwise the result
    // is Pending without any wait.
    if (channel != nullptr && timeoutMs <= 0)
    {
        if (! channel->isOnError() && ! dravon.isClosing())
        {
            if (dravon.readReport (reply, 0) <= 0)
                return Pending;
            const int handled = handle();
            return handled == 0 ? Pending : handled;
        }
    }
    else if (channel != nullptr)
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! channel->isOnError() && ! dravon.isClosing())
        {
            // Each read gets just the time that remains. With 500 ms in all and an unrelated
            // report after 200, the next read may take 300.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
            if (left <= 0)
                break;
            if (dravon.readReport (reply, (int) left) > 0)
            {
                const int handled = handle();
                if (handled != 0)
                    return handled;
            }
        }
    }

    if (dravon.isClosing())
    {
        fail ("Not connected");
        return Failed;
    }
    // While a disconnection can occur, a missing reply is not an error, and the caller may try
    // again.
    if (dravon.disconnectionCanOccur())
        return Pending;
    // A channel that is not on error has no error of its own to tell (its last error then
    // reads "Success"): the reply simply did not come in time.
    juce::String why ("Device not connected");
    if (channel != nullptr)
        why = channel->isOnError() ? channel->getLastError() : "no reply within " + juce::String (juce::jmax (0, timeoutMs)) + " ms";
    fail ("Fail to get response: " + why);
    return Failed;
}
} // namespace dravon::protocol
