/*
 * Sends a list of presets to the unit one at a time: the callback of each message drops the front
 * preset and sends the next, and once the list is empty an end-of-batch message goes out, whose
 * callback finishes the command. An empty list finishes at once, with no message sent.
 */
#include <VxOrrinet/SendDravonPresetCommand.h>

#include <VxDravonHardware/IncomingMessages.h>
#include <VxDravonHardware/PresetMessages.h>

namespace remote
{
SendDravonPresetCommand::SendDravonPresetCommand (const std::list<Preset>& presets, common::ProgressBar* bar, int timeoutMs)
    : presets_ (presets), timeout_ (timeoutMs), progressBar_ (bar)
{
}

model::Command::Status SendDravonPresetCommand::start()
{
    if (presets_.empty())
        return status_ = statusFinished;
    if (getDravon() == nullptr)
        return failed ("Not connected");
    if (progressBar_ != nullptr)
        progressBar_->reset (0, (int) presets_.size());
    return sendNextPreset();
}

model::Command::Status SendDravonPresetCommand::sendNextPreset()
{
    const auto& preset = presets_.front();
    if (progressBar_ != nullptr)
        progressBar_->putMessage ("Sending " + preset.description.descriptor.name + " preset");
    sendMessage<dravon::protocol::UpdatePresetCommand> (timeout_, preset.position, preset.description, *getDravon()).function_ =
        [this] (const auto&) { return presetSent(); };
    return getStatus();
}

model::Command::Status SendDravonPresetCommand::presetSent()
{
    if (progressBar_ != nullptr)
        progressBar_->tick();
    // The sent preset stays at the front until its callback runs. Dropping it before the test is
    // what lets the last one lead on to the end of batch.
    presets_.pop_front();
    if (! presets_.empty())
        return sendNextPreset();
    sendMessage<dravon::protocol::EndOfBatchCommand> (timeout_).function_ = [this] (const auto&) { return status_ = statusFinished; };
    return getStatus();
}
} // namespace remote
