#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxEcosystem/Cabinet.h>

#include <VxCommon/Future.h>
#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <list>
#include <memory>
#include <vector>

namespace remote
{
/** Writes catalogue cabinets into consecutive slots of the unit's cabinet bank, from the
    first slot on: each cabinet's IR data is converted on a worker into the image the unit
    takes (the 96 kHz image with fresh checksums on the Orvel, a 48 kHz image elsewhere), the
    runner polling the worker at most 10 ms per step, then sent into the next slot; the batch
    is closed and the listing read back and handed to the unit's bank manager.

    "overall" counts two steps per cabinet, one for the end of batch and one for the listing
    (0 to 2N + 2); "detail" shows the transfer. A cabinet whose conversion gives nothing is
    skipped with the skip flag (taking no slot) and fails the command with "Failed to extract "
    and its name without it; cabinets already sent stay. An empty list finishes at once and
    null cabinets are skipped. Texts come from the caller's message group. Message thread
    only, apart from the conversion. */
class SendCabinetsToDravonCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const common::ProgressBarContext cabinetProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    /** The sizes of a cabinet's IR data (a 96 kHz image) and of the 48 kHz image. */
    static constexpr size_t image96KSize = 1148376;
    static constexpr size_t image48KSize = 191704;

    SendCabinetsToDravonCommand (common::UserMessageAccessor accessor, const std::list<const ecosystem::Cabinet*>& cabinets, int firstSlot,
                                 int timeoutMs, bool skipFailedCabinets = false);
    ~SendCabinetsToDravonCommand() override;

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

    /** The image a unit takes of a cabinet's IR data: the 96 kHz image with its chunk, body and
        header sums made again on the Orvel family, the 48 kHz image (the first of every three
        96 kHz chunks resampled, a cabinet named "Tarnbeck" renamed "TArnbeck", byte 64 set to
        1) elsewhere. Empty unless the data is exactly one 96 kHz image. */
    static juce::MemoryBlock convert (const juce::MemoryBlock& irData, bool orvel);

private:
    common::ProgressBar* bar (const common::ProgressBarContext& context) const;
    Status processCurrentCabinet();
    Status extractNextCabinetData();
    Status waitingForCabData();
    Status cabDataReady();
    Status sendCurrentCabinet();
    Status sendNextCabinet();
    Status nextCabinetOrEnd();
    Status endOfBatch();
    Status refreshBank();
    void waitForExtractor();

    common::UserMessageAccessor accessor_;
    std::list<const ecosystem::Cabinet*> cabinets_;
    int timeout_;
    int nextSlot_;
    juce::MemoryBlock cabinetData_;
    bool extracting_ = false;
    std::unique_ptr<vx::future<juce::MemoryBlock>> extractor_;
    const ecosystem::Cabinet* currentCabinet_ = nullptr;
    bool skipFailedCabinets_;
};
} // namespace remote
