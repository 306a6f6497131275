/*
 * Selects the user IR the unit plays, either a slot of its own or a file on the computer, and
 * reads the samples of a slot back. Both selections share a base whose setPreviewMode() sets the
 * mode and then calls sendUserIR(), which each of them implements; the computer one first converts
 * its file on a worker. The Orvel takes its mode and slot through model parameters, other units
 * through messages whose callbacks start the next step. The small functions at the top translate
 * between a slot's position and the text kept in a user IR's description.
 */
#include <VxOrrinet/UserIRCommands.h>

#include <VxEcosystem/DeviceIRBlocks.h>
#include <VxEcosystem/KuvFileReader.h>

#include <VxDravonModel/ChangeParameterCommands.h>
#include <VxDravonModel/Model.h>
#include <VxDravonModel/ParameterChangeManager.h>

#include <VxDravonHardware/AudioDataMessages.h>
#include <VxDravonHardware/PresetMessages.h>

#include <VxModel/Input.h>

#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/LogRedaction.h>

namespace remote
{
// The argument is a position in the table, not a bank number: 3 gives bank 4 and 4 gives bank 8.
// Outside 0 to 4 the result is -1.
dravon::Banks userIRBankFromParameterValue (int value)
{
    static const dravon::Banks banks[] = { 1, 2, 3, 4, 8 };
    return value >= 0 && value < 5 ? banks[value] : -1;
}

// This text is the address of a slot and is parsed by the two functions below, so the three must
// change together. Position 2 and slot 7 give Bank2_7.
juce::String userIRDescriptionFromBank (int bankParameterValue, int slot)
{
    return "Bank" + juce::String (bankParameterValue) + "_" + juce::String (slot);
}

// Reads the single character after the prefix, so the form holds for positions 0 to 9: Bank2_7
// gives 2. A text without the prefix or the digit gives -1.
int bankParameterValueFromDescription (const juce::String& description)
{
    if (! description.startsWith ("Bank") || description.length() < 5)
        return -1;
    const auto digit = description[4];
    return digit >= '0' && digit <= '9' ? (int) (digit - '0') : -1;
}

// Bank2_7 gives 7. Text that does not start with a number after the last underscore gives 0, not
// an error, so a valid description has to be recognised by its bank.
int slotFromDescription (const juce::String& description)
{
    return description.fromLastOccurrenceOf ("_", false, false).getIntValue();
}

namespace
{
/** Writes what the unit was told to play into every parameter bound to that unit parameter,
    as a report of the unit would: the views follow at once, and nothing is sent back. A unit
    that echoes the value later changes nothing more. */
void takeAsReported (model::Model* model, dravon::symbolic::ParameterIndex index, int value)
{
    auto* unitModel = dynamic_cast<dravonmodel::Model*> (model);
    if (unitModel == nullptr)
        return;
    auto& manager = unitModel->getParameterChangeManager();
    const auto& bound = manager.getParameters (dravonmodel::IntParameterValue::Parameter);
    // Several parameters can be bound to the same unit parameter, hence a range and not a single
    // lookup.
    const auto range = bound.equal_range ((int) index);
    for (auto it = range.first; it != range.second; ++it)
    {
        const auto* binding = dynamic_cast<const dravonmodel::IntParameterValue*> (&it->second->getParameterValueReference());
        // Bindings to a channel above 0 are left alone. A parameter whose value reference is of
        // another class has no channel to test and is changed like the rest.
        if (binding != nullptr && binding->getChannel() > 0)
            continue;
        dravonmodel::ChangeParameterValue change (manager, *it->second, value);
        change.execute (*unitModel, unitModel->getDefaultProgressBarProvider());
    }
}
} // namespace

// The set's own parameter wins over the one under channel-data. A parameter of another type counts
// as absent, and null comes back when neither fits. The plain pointer is good only while the set
// keeps the parameter.
model::NumericalParameter<int>* findHandlerIntParameter (const model::ParameterSet& set, const juce::String& name)
{
    if (auto* own = dynamic_cast<model::NumericalParameter<int>*> (set.getParameter (name).get()))
        return own;
    return dynamic_cast<model::NumericalParameter<int>*> (set.getParameter ("channel-data/" + name).get());
}

//==============================================================================
const common::ProgressBarContext SelectUserIRBaseCommand::overallProgressContextName_ { "overall" };
const std::vector<common::ProgressBarContext> SelectUserIRBaseCommand::progressContexts_ { overallProgressContextName_ };
// A preview mode without an entry here leaves the Orvel's mode parameter as it is, because
// setPreviewMode() skips a failed lookup.
const std::map<SimuHPreviewMode, OrvelSimuHPMode> SelectUserIRBaseCommand::orvelModes_ {
    { noPreview, orvelUnitUserIR },
    { computerPreview, orvelUserIRPreview },
};

SelectUserIRBaseCommand::SelectUserIRBaseCommand (const model::ParameterSet* set, ecosystemgui::UserIRHandler::UserIR ir,
                                                  SimuHPreviewMode mode, int sendTimeoutMs)
    : parameterSet (set), userIR (std::move (ir)), previewMode (mode), sendTimeout (sendTimeoutMs)
{
}

// The test is on the shared base, so a selection from the computer can replace one from the unit
// and the other way round.
bool SelectUserIRBaseCommand::canReplace (const Command& other) const
{
    return dynamic_cast<const SelectUserIRBaseCommand*> (&other) != nullptr;
}

model::Command::Status SelectUserIRBaseCommand::start()
{
    return setPreviewMode();
}

// Also false when no unit is connected, so start() of the computer selection and setPreviewMode()
// test for the unit before asking.
bool SelectUserIRBaseCommand::isOrvel() const
{
    const auto* unit = getDravon();
    return unit != nullptr && unit->getHardwareDescription().type == 6;
}

// The mode comes before the user IR. With a message, sendUserIR() waits for the callback; on the
// Orvel it follows at once, since a parameter change has no answer to wait for here.
model::Command::Status SelectUserIRBaseCommand::setPreviewMode()
{
    if (getDravon() == nullptr)
        return failed ("No unit");

    if (isOrvel())
    {
        // The model's parameter synchronisation sends the mode to the unit.
        const auto mode = orvelModes_.find (previewMode);
        auto* parameter = parameterSet != nullptr ? findHandlerIntParameter (*parameterSet, "orvel-speaker-mode") : nullptr;
        // A missing set, parameter or table entry is not an error: the user IR is still sent, with
        // the mode left unchanged.
        if (parameter != nullptr && mode != orvelModes_.end())
            parameter->setValue (mode->second);
        return sendUserIR();
    }

    sendMessage<dravon::protocol::SetParameterCommand> (previewTimeout, dravon::symbolic::PARAM_SIMUHP_PREVIEW, (int) previewMode).function_ =
        [this] (const auto&) { return sendUserIR(); };
    return getStatus();
}

//==============================================================================
SelectDravnoUserIRCommand::SelectDravnoUserIRCommand (const model::ParameterSet* set, const ecosystemgui::UserIRHandler::UserIR& ir,
                                                      int speakerIndex)
    : SelectUserIRBaseCommand (set, ir, noPreview, sendTimeoutMs), speaker (speakerIndex)
{
}

model::Command::Status SelectDravnoUserIRCommand::sendUserIR()
{
    const int slot = slotFromDescription (userIR.description);
    if (isOrvel())
    {
        // The Orvel has one bank: the slot is all it needs, set through the model.
        auto* wave = parameterSet != nullptr ? findHandlerIntParameter (*parameterSet, "wave0") : nullptr;
        if (wave != nullptr)
            wave->setValue (slot);
        // No message was sent from here, so there is no answer to wait for.
        return status_ = statusFinished;
    }

    const int bank = bankParameterValueFromDescription (userIR.description);
    // Zero is a valid position; only a negative value means that the description names no slot.
    if (bank < 0)
        return failed ("Not a slot of the unit: " + userIR.description);
    using namespace dravon::symbolic;
    const auto folderIndex = speaker == 0 ? PARAM_SIMUHP_FOLDER_IR_0 : PARAM_SIMUHP_FOLDER_IR_1;
    const auto waveIndex = speaker == 0 ? PARAM_SIMUHP_WAVE0 : PARAM_SIMUHP_WAVE1;
    // The folder goes first, since the slot number counts within it: Bank2_7 sends 2 and, from the
    // callback, 7. The folder parameter takes the position from the description, not the number
    // userIRBankFromParameterValue() would give. The lambdas capture by value because these locals
    // are gone by the time they run.
    sendMessage<dravon::protocol::SetParameterCommand> (sendTimeout, folderIndex, bank).function_ = [this, folderIndex, waveIndex, bank, slot] (const auto&)
    {
        sendMessage<dravon::protocol::SetParameterCommand> (sendTimeout, waveIndex, slot).function_ = [this, folderIndex, waveIndex, bank, slot] (const auto&)
        {
            // The unit plays the slot now; the handler and its views take it from the model.
            takeAsReported (getModel(), folderIndex, bank);
            // Folder and slot reach the model only after the second message, so a failure between
            // the two leaves it on the previous choice.
            takeAsReported (getModel(), waveIndex, slot);
            return status_ = statusFinished;
        };
        return getStatus();
    };
    return getStatus();
}

//==============================================================================
SelectComputerUserIRCommand::SelectComputerUserIRCommand (const ecosystemgui::UserIRHandler::UserIR& ir,
                                                          ecosystem::UserIRDataExtractor::LatencyMode mode, const model::ParameterSet* set,
                                                          common::ProgressBar* bar)
    : SelectUserIRBaseCommand (set, ir, computerPreview, sendTimeoutMs), latencyMode (mode), progressBar (bar)
{
}

// Replaces the base's direct call of setPreviewMode(), which converted() makes once the data is
// ready. A file that cannot be used therefore leaves the unit's mode untouched.
model::Command::Status SelectComputerUserIRCommand::start()
{
    if (getDravon() == nullptr)
        return failed ("No unit");

    // An absolute path in the description is taken as it stands; a relative one starts from the
    // working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (userIR.description);
    const auto path = file.getFullPathName();
    if (! irfile::isTrustedIRFile (file))
        return failed ("Failed to read " + common::LogRedaction::escapeOutsideText (path));

    // Read and converted on a worker, so that a slow file never holds the message thread;
    // the resources are read here first.
    auto conversion = std::make_shared<Conversion>();
    // Held by both the command and the worker's lambda, so the worker still has somewhere to write
    // if the command goes first.
    conversion_ = conversion;
    const bool orvel = isOrvel();
    // The reference kernel serves the 48K extraction alone, so the Orvel gets an empty block and
    // nothing is loaded.
    auto reference = orvel ? juce::MemoryBlock() : irfile::loadReferenceKernel();
    // The lambda captures its own copies and not this, which keeps the worker away from the
    // command's members.
    auto work = [conversion, file, orvel, reference = std::move (reference), mode = latencyMode]
    {
        using namespace ecosystem;
        // An exception must not escape the worker. Its text travels in the shared result, and
        // converted() turns it into a failure.
        try
        {
            UserIRDataExtractor extractor (UserIRDataExtractor::getUserIRShortName (file));
            if (irfile::isKuvFile (file))
            {
                KuvFileReader reader (file);
                // Set as soon as the reader exists, so converted() can tell a file that could not
                // be opened from one that gave no data.
                conversion->readable = true;
                if (orvel)
                    extractor.extract96KDravonIR (reader, conversion->data);
                else
                    extractor.extract48KDravonIRV2<structWave48K_V3_40ms> (reader, reference, conversion->data, mode);
                return;
            }
            auto reader = irfile::openWav (file);
            if (reader == nullptr)
                return;
            conversion->readable = true;
            if (orvel)
                extractor.extract96KDravonIR (*reader, conversion->data);
            else
                extractor.extract48KDravonIRV2<structWave48K_V3_40ms> (*reader, reference, conversion->data, mode);
        }
        catch (const std::exception& e)
        {
            conversion->error = e.what();
        }
        catch (...)
        {
            conversion->error = "Unexpected exception while converting";
        }
    };
    return waitForInput<model::edition::BackgroundProcessingInput> (std::move (work), [this] { return converted(); });
}

model::Command::Status SelectComputerUserIRCommand::converted()
{
    const auto path = common::LogRedaction::escapeOutsideText (juce::File::getCurrentWorkingDirectory().getChildFile (userIR.description).getFullPathName());
    // Moving the result out empties the member, so a conversion is used once, and a null pointer
    // is reported as a read failure.
    auto conversion = std::move (conversion_);
    if (conversion == nullptr)
        return failed ("Failed to read " + path);
    // The order picks the most precise message: the exception text first, then an unreadable file,
    // then an extraction that ended without data.
    if (conversion->error.isNotEmpty())
        return failed (conversion->error);
    if (! conversion->readable)
        return failed ("Failed to read " + path);
    data = std::move (conversion->data);
    if (data.isEmpty())
        return failed ("Failed to extract" + path);
    return setPreviewMode();
}

model::Command::Status SelectComputerUserIRCommand::sendUserIR()
{
    const bool orvel = isOrvel();
    int speakerMode = 0;
    // The value stays 0 for other units or when the parameter is missing. On the Orvel,
    // setPreviewMode() has just written this parameter, so the mode it chose is read back here.
    if (orvel && parameterSet != nullptr)
        if (auto* mode = findHandlerIntParameter (*parameterSet, "orvel-speaker-mode"))
            speakerMode = mode->getValue();

    // The unit's family picks the strategy: streamed on the Orvel (file type 7), one report per
    // go elsewhere (file type 6).
    const auto type = orvel ? dravon::orvelUserIRFile : dravon::userIRFile;
    sendMessage<dravon::protocol::SendAudioDataCommand> (sendTimeout, data, speakerMode, previewBank, 0, type, progressBar).function_ =
        [this] (const auto&) { return status_ = statusFinished; };
    return getStatus();
}

//==============================================================================
RetrieveUserIRDataCommand::RetrieveUserIRDataCommand (dravon::Banks bankToRead, int slotToRead) : bank (bankToRead), slot (slotToRead)
{
}

model::Command::Status RetrieveUserIRDataCommand::start()
{
    // Asked for while the unit was busy (under a restore, say) and its turn came after the unit
    // went: nothing can be read, and whoever saw the unit go has told the user.
    const auto* unit = getDravon();
    const auto* channel = unit != nullptr ? unit->getChannel() : nullptr;
    // A missing channel does not cancel the request, and neither does a channel error while a
    // disconnection is allowed, as during a firmware update: the message is then sent anyway.
    if (unit == nullptr || (channel != nullptr && channel->isOnError() && ! unit->disconnectionCanOccur()))
        return status_ = statusCancelled;

    sendMessage<dravon::protocol::UploadAudioDataCommand> (timeout, bank, slot).function_ = [this] (const auto& result)
    {
        const auto* reply = result.get();
        // No reply and a reply without samples are both failures; in the first case the name in
        // the text is empty.
        if (reply == nullptr || reply->samples.empty())
            return failed ("Fail to get " + common::LogRedaction::escapeOutsideText (reply != nullptr ? reply->name : juce::String()) + " data");
        // The samples are copied into the command, so they do not depend on the reply staying
        // alive.
        data.assign (reply->samples.begin(), reply->samples.end());
        return status_ = statusFinished;
    };
    return getStatus();
}
} // namespace remote
