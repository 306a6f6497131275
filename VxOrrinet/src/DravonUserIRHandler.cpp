/*
 * Follows and changes the user IR at one position of the unit and fetches its waveform for the
 * views. mode_ tells where the current IR comes from: 1 is the unit's "wave" parameters, 0 a file
 * previewed from the computer. setCurrentIR() starts a command, parameter observers bring the
 * unit's answer back, and notifyChanged() tells the views, which can then call requestIRData().
 * Waveforms reach them as events, from the cache at once or later from a command whose callback
 * checks that its IR is still current. On the Orvel the mode, name and file are also kept in a
 * text parameter.
 */
#include <VxOrrinet/DravonUserIRHandler.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/ExecutionContexts.h>

#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
// Null means that the slot has not been read yet. The pointer leads into the cache, so it must be
// used before clearBank() empties the bank; requestIRData() copies the samples at once.
const IRDataCache::DravonUserIRData* IRDataCache::find (dravon::Banks bank, int slot) const
{
    const auto b = banks_.find (bank);
    if (b == banks_.end())
        return nullptr;
    const auto s = b->second.find (slot);
    return s != b->second.end() ? &s->second : nullptr;
}

void IRDataCache::store (dravon::Banks bank, int slot, DravonUserIRData samples)
{
    // emplace() keeps samples already held for the slot, so new ones get in after clearBank() has
    // emptied the bank.
    banks_[bank].emplace (slot, std::move (samples));
}

//==============================================================================
namespace
{
constexpr const char* computerPreviewGroup = "AudioComponents/ComputerPreview";

// The local pointer is gone on return, so the reference relies on the unit's model to keep the
// linked set alive. Handlers therefore have to go before the model.
const model::ParameterSet& linkedOrOwn (const model::ParameterSet& set)
{
    const auto linked = set.getParameterSetReference ("linked-data");
    return linked != nullptr ? *linked : set;
}

/** The bank's listing entry of the slot, or null. */
const dravon::UserIRSlot* findSlot (const std::vector<dravon::UserIRSlot>& slots, int slot)
{
    // Compares slot numbers, not positions: with slots 3 and 7 listed, asking for 1 gives null.
    // The result points into the caller's vector.
    for (const auto& entry : slots)
        if (entry.slot == slot)
            return &entry;
    return nullptr;
}

void logWarning (const juce::String& function, int line, const juce::String& text)
{
    common::Logger::instance().log (common::Logger::Warning, function + "@" + juce::String (line) + ": " + text);
}
} // namespace

// The session must already have its unit model, which is dereferenced untested here. Model and
// handler set are kept by reference and have to outlive the handler.
DravonUserIRHandler::DravonUserIRHandler (DravonSession& session, const model::ParameterSet& handlerSet,
                                          const model::ParameterSet& filteringSet, int channel, int irIndex)
    : session_ (session),
      dravonModel_ (*session.getDravonModel()),
      handlerParameterSet_ (handlerSet),
      parameterSet_ (&linkedOrOwn (handlerSet)),
      filter_ (session, filteringSet),
      channel_ (channel),
      irIndex_ (irIndex)
{
    // For an active handler a new slot or bank number means that the unit plays its own IR, which
    // ends a file preview. An inactive one ignores it.
    waveChanged_.setFunction ([this] (const auto&)
    {
        if (! active_)
            return;
        mode_ = 1;
        notifyChanged();
    });
    // Runs for inactive handlers too, so the name is already right when one becomes active.
    waveNameChanged_.setFunction ([this] (const auto&)
    {
        updateSpeakerFilenameFromParameter();
        notifyChanged();
    });

    // Every handler of the unit follows every user-IR position of it.
    const int positions = isOrvel() ? 1 : 2;
    // Two positions give "wave0", "wave0-bank", "wave1" and "wave1-bank"; names the unit's set
    // lacks are passed over.
    for (int l = 0; l < positions; ++l)
    {
        const auto suffix = juce::String (l);
        for (const auto& name : { "wave" + suffix, "wave" + suffix + "-bank" })
            if (auto* parameter = intParameter (name))
                parameter->registerObserver (&waveChanged_);
        if (auto* name = stringParameter ("speaker_filename" + suffix))
            name->registerObserver (&waveNameChanged_);
    }

    if (isOrvel())
    {
        orvelIRDataChanged_.setFunction ([this] (const auto&) { updateIRMembers(); });
        if (auto* data = stringParameter ("orvel-ir-data"))
            data->registerObserver (&orvelIRDataChanged_);
        // When the channel turns to the unit's user IR, the text in "orvel-ir-data" no longer
        // decides and the wave parameters do, hence mode 1.
        orvelSpeakerModeChangedCallback_.setFunction ([this] (const model::ParameterValueChangedEvent&)
        {
            if (active_ && getChannelIntParameter ("orvel-speaker-mode") == orvelUnitUserIR)
            {
                mode_ = 1;
                notifyChanged();
            }
        });
        if (auto* mode = intParameter ("orvel-speaker-mode"))
            mode->registerObserver (&orvelSpeakerModeChangedCallback_);
    }
    else
    {
        previewModeChanged_.setFunction ([this] (const auto&) { previewModeChanged(); });
        if (auto* mode = intParameter ("speaker_mode"))
            mode->registerObserver (&previewModeChanged_);
    }

    presetModeChanged_.setFunction ([this] (const auto&) { presetModeChanged(); });
    if (auto* playMode = intParameter ("play-mode"))
        playMode->registerObserver (&presetModeChanged_);
    // Observers report later changes, so the starting state is taken here by a direct call. It
    // comes after the registrations, which leaves no gap between the two.
    presetModeChanged();
    updateOrvelModelParameters();

    bankManagerChanged_.setFunction ([this] (const dravon::UserIRBankManager::UserIRBankChangedEvent& event)
    {
        // The bank is emptied before the views are told, so one that asks for the waveform in
        // reply gets it from the unit and not from old samples. Other banks keep theirs.
        irDataCache_.clearBank (event.bank);
        notifyChanged();
    });
    if (auto* unit = session_.getDravon())
        unit->getUserIRBankManager().getChangedSubject().registerObserver (&bankManagerChanged_);

    updateSpeakerFilenameFromParameter();

    filter_.filteringStartedCallback_ = [this]
    {
        // The flag changes before the notification, so an observer that asks for it sees the new
        // state.
        filtering_ = true;
        filterChangedSubject_.notifyObservers (filterChangedEvent);
    };
    filter_.filteringFinishedCallback_ = [this]
    {
        filtering_ = false;
        filterChangedSubject_.notifyObservers (filterChangedEvent);
    };
}

DravonUserIRHandler::~DravonUserIRHandler()
{
    // Posted retrievals and completions find no handler from here on.
    masterReference.clear();
    // filter_ is a member and lives on after this body, while its callbacks capture this handler,
    // so they are cut off first.
    filter_.filteringStartedCallback_ = nullptr;
    filter_.filteringFinishedCallback_ = nullptr;
}

//==============================================================================
bool DravonUserIRHandler::isOrvel() const
{
    auto* unit = session_.getDravon();
    return unit != nullptr && unit->getHardwareDescription().type == 6;
}

// Looks in the handler's set first, then for the same name at the root: "play-mode" is also tried
// as "/play-mode". Null when neither place has an integer parameter of that name.
model::NumericalParameter<int>* DravonUserIRHandler::intParameter (const juce::String& name) const
{
    if (auto* own = findHandlerIntParameter (*parameterSet_, name))
        return own;
    // The play mode lives at the top of the unit's model.
    return dynamic_cast<model::NumericalParameter<int>*> (parameterSet_->getParameter ("/" + name).get());
}

model::StringParameter* DravonUserIRHandler::stringParameter (const juce::String& name) const
{
    return dynamic_cast<model::StringParameter*> (parameterSet_->getParameter (name).get());
}

int DravonUserIRHandler::getChannelIntParameter (juce::StringRef name) const
{
    const juce::String path (name);
    // Searches the set the handler was given, since parameterSet_ may be a linked one. A value
    // missing there is looked up with intParameter(), and one missing everywhere counts as 0.
    auto* parameter = dynamic_cast<model::NumericalParameter<int>*> (handlerParameterSet_.getParameter ("channel-data/" + path).get());
    if (parameter == nullptr)
        parameter = intParameter (path);
    return parameter != nullptr ? parameter->getValue() : 0;
}

// Gives the parameter's own numbering, which userIRBankFromParameterValue() must turn into a bank
// before the bank manager is asked. Index 1 reads "wave1-bank"; a missing parameter gives 0.
int DravonUserIRHandler::getBankParameterValue() const
{
    auto* bank = intParameter ("wave" + juce::String (irIndex_) + "-bank");
    return bank != nullptr ? bank->getValue() : 0;
}

int DravonUserIRHandler::getSlotParameterValue() const
{
    auto* slot = intParameter ("wave" + juce::String (irIndex_));
    return slot != nullptr ? slot->getValue() : 0;
}

ecosystem::UserIRDataExtractor::LatencyMode DravonUserIRHandler::latencyMode() const
{
    auto* latency = dynamic_cast<model::NumericalParameter<int>*> (parameterSet_->getParameter ("/options/ir-manager/latency").get());
    return (ecosystem::UserIRDataExtractor::LatencyMode) (latency != nullptr ? latency->getValue() : 0);
}

ecosystem::UserIRLibrary* DravonUserIRHandler::getUserIRLibrary()
{
    return common::ServiceLocator::instance().getServiceInstance<ecosystem::UserIRLibrary> ("ecosystem::UserIRLibrary");
}

std::list<DravonUserIRHandler::UserIR> DravonUserIRHandler::getIRs() const
{
    return filter_.getFilteredIRs();
}

// One change goes to two groups: observers of user IRs and then those of impulse responses in
// general.
void DravonUserIRHandler::notifyChanged()
{
    userIRChangedSubject_.notifyObservers (UserIRChangedEvent { *this });
    impulseResponseChangedSubject_.notifyObservers (ImpulseResponseChangedEvent { *this });
}

// An empty sample list is a normal answer: the source then says why there is nothing to draw.
void DravonUserIRHandler::notifyWaveformReceived (int irIndex, std::vector<int> samples, IRSource source)
{
    waveformReceivedSubject_.notifyObservers (IRWaveformReceivedEvent { irIndex, std::move (samples), source });
}

//==============================================================================
void DravonUserIRHandler::updateSpeakerFilenameFromParameter()
{
    auto* parameter = stringParameter ("speaker_filename" + juce::String (irIndex_));
    const auto path = parameter != nullptr ? parameter->getValue() : juce::String();
    // For example, "irs/Big.Room.wav" becomes "Big.Room.wav" and then "Big.Room": just the last
    // extension goes. A path without a slash is kept whole before that step.
    auto name = path.fromLastOccurrenceOf ("/", false, false);
    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);
    speakerFileName_ = name;
}

void DravonUserIRHandler::presetModeChanged()
{
    auto* playMode = intParameter ("play-mode");
    // A missing play mode counts as 0, which makes an Orvel handler active and others inactive.
    // With 2 both are active.
    const int mode = playMode != nullptr ? playMode->getValue() : 0;
    // The Orvel's channels use user IRs inside the simulation.
    active_ = mode == 2 || (mode == 0 && isOrvel());
    // Reads the unit's text before updateOrvelModelParameters() writes it below. In the other
    // order the handler's own state would overwrite the IR stored there.
    updateIRMembers();
    // On the Orvel the mode comes from the text just read, so the others alone are set to the
    // unit's wave parameters.
    if (active_ && ! isOrvel())
    {
        mode_ = 1;
        notifyChanged();
    }
    updateOrvelModelParameters();
}

// Writes mode, name and file as one line of XML that updateIRMembers() can read back. Going
// through text elements lets the XML class escape characters such as an ampersand in a file name.
void DravonUserIRHandler::updateOrvelModelParameters()
{
    if (! isOrvel())
        return;
    auto* data = stringParameter ("orvel-ir-data");
    if (data == nullptr)
        return;

    juce::XmlElement element ("orvel-ir-data");
    element.setAttribute ("mode", mode_);
    element.createNewChildElement ("name")->addTextElement (currentIRName_);
    element.createNewChildElement ("file")->addTextElement (currentIRFile_);
    const auto text = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    // An unchanged text is not written, which spares its observers. A changed one comes back to
    // updateIRMembers(), which finds its own values in it and stops.
    if (text != data->getValue())
        data->setValue (text);
}

void DravonUserIRHandler::updateIRMembers()
{
    if (! isOrvel())
        return;
    auto* data = stringParameter ("orvel-ir-data");
    // While the channel plays the unit's user IR, the wave parameters describe it, so the text is
    // not read. An empty text leaves the state as it is.
    if (getChannelIntParameter ("orvel-speaker-mode") == orvelUnitUserIR || data == nullptr || data->getValue().isEmpty())
        return;

    // The text comes from the unit and from preset files: one that does not parse, or lacks a
    // part, stands for no IR.
    juce::String name, file;
    int mode = 0;
    if (auto element = common::GuardedXml::parse (data->getValue(), { "orvel-ir-data" }))
    {
        auto* nameElement = element->getChildByName ("name");
        auto* fileElement = element->getChildByName ("file");
        // Second chance for tags in another case, such as "Name". An exact match wins, and of
        // several loose matches the first.
        for (auto* child : element->getChildIterator())
        {
            if (nameElement == nullptr && child->getTagName().equalsIgnoreCase ("name"))
                nameElement = child;
            if (fileElement == nullptr && child->getTagName().equalsIgnoreCase ("file"))
                fileElement = child;
        }
        if (nameElement != nullptr && fileElement != nullptr)
        {
            name = nameElement->getAllSubText();
            file = fileElement->getAllSubText();
            mode = element->getIntAttribute ("mode", 0);
            // An absolute path stays as it is and a relative one is taken from the working
            // directory, so the comparisons below work on full paths.
            if (file.isNotEmpty())
                file = juce::File::getCurrentWorkingDirectory().getChildFile (file).getFullPathName();
        }
        else
        {
            // Leaves name, file and mode untouched, so the IR shown before stays.
            logWarning ("updateIRMembers", __LINE__, "orvel-ir-data without name or file");
            return;
        }
    }
    else
    {
        logWarning ("updateIRMembers", __LINE__, "unreadable orvel-ir-data");
        return;
    }

    // Stops the echo of a text this handler wrote itself; without it the views would be told again
    // of a change they know.
    if (name == currentIRName_ && file.equalsIgnoreCase (currentIRFile_) && mode == mode_)
        return;

    currentIRFile_ = file;
    currentIRName_ = name;
    mode_ = mode;
    // Done before the notification, so a view that calls getCurrentIR() in reply gets the library
    // entry that belongs to the new name. Outside mode 0 the empty path clears the entry.
    resolveLibraryIR (mode == 0 ? currentIRFile_ : juce::String());
    notifyChanged();
}

// While one position previews a file, the other is disabled. If handler 0 sends a file, it has
// mode_ 0 and reads its waveform, while handler 1 still has mode_ 1 and shows disabledName until
// the preview ends.
void DravonUserIRHandler::previewModeChanged()
{
    auto* speakerMode = intParameter ("speaker_mode");
    auto* playMode = intParameter ("play-mode");
    const bool preview = speakerMode != nullptr && speakerMode->getValue() == computerPreview;
    const bool userIRMode = playMode != nullptr && playMode->getValue() == 2;

    if (preview && userIRMode)
    {
        if (mode_ == 0)
        {
            enabled_ = true;
            retrieveWaveformFromFile (juce::File::getCurrentWorkingDirectory().getChildFile (currentIRFile_));
            return;
        }
        // Cleared before both events: a view that answers them with getCurrentIR() must already
        // get the disabled name.
        enabled_ = false;
        notifyWaveformReceived (irIndex_, {}, IRWaveformReceivedEvent::NoIR);
        notifyChanged();
        return;
    }

    enabled_ = true;
    if (mode_ == 0)
    {
        // An inactive handler keeps mode_ 0 and its file, and tells nobody. An active one goes
        // back to the unit's IR.
        if (! active_)
            return;
        mode_ = 1;
    }
    notifyChanged();
}

//==============================================================================
DravonUserIRHandler::UserIR DravonUserIRHandler::getCurrentIR() const
{
    // The order of the tests decides: a disabled position hides both sources, and a file preview
    // hides the unit's parameters. A bank below 0 or a slot that is not listed gives this IR back
    // blank.
    UserIR ir;
    if (! enabled_)
    {
        ir.name = disabledName;
        return ir;
    }
    if (mode_ == 0)
    {
        ir.name = currentIRName_;
        ir.libraryIR = currentLibraryIR_;
        return ir;
    }

    const int p = getBankParameterValue();
    const int s = getSlotParameterValue();
    const auto bank = userIRBankFromParameterValue (p);
    if (bank < 0)
        return ir;
    // This bank is not looked up in a slot listing: the name comes from "speaker_filename", and
    // requestIRData() answers that the data is on the memory card.
    if (bank == 8)
    {
        ir.location = Device;
        ir.name = speakerFileName_;
        ir.description = getDescriptionFromBank (p, s);
        return ir;
    }
    auto* unit = session_.getDravon();
    const auto* entry = unit != nullptr ? findSlot (unit->getUserIRBankManager().getSlots (bank), s) : nullptr;
    if (entry == nullptr)
        return ir;
    ir.location = Device;
    ir.name = entry->name;
    // Holds the bank parameter and the slot in one text, from which step() takes both numbers
    // back.
    ir.description = getDescriptionFromBank (p, s);
    return ir;
}

void DravonUserIRHandler::setCurrentIR (const UserIR& ir)
{
    switch (ir.location)
    {
        case Device:
        {
            // The preview state is dropped and announced before the command is posted, so the
            // views leave the file's name without waiting for the unit.
            mode_ = 1;
            currentIRName_.clear();
            currentIRFile_.clear();
            resolveLibraryIR ({});
            notifyChanged();
            updateOrvelModelParameters();
            // The unit's new "wave"/"wave-bank" values come back through the observers.
            model::Editor editor (dravonModel_);
            editor.post<SelectDravnoUserIRCommand> (nullptr, parameterSet_, ir, irIndex_);
            break;
        }
        case Computer: sendComputerIR (ir); break;
        // An IR with another location is ignored and the current one stays.
        default: break;
    }
}

void DravonUserIRHandler::sendComputerIR (const UserIR& ir)
{
    // The state is complete before the command starts: if "speaker_mode" turns to the computer
    // preview meanwhile, previewModeChanged() must find mode_ 0 here, or it would disable the very
    // position that plays the file.
    currentIRName_ = ir.name;
    currentIRFile_ = juce::File::getCurrentWorkingDirectory().getChildFile (ir.description).getFullPathName();
    mode_ = 0;
    resolveLibraryIR (currentIRFile_);
    const auto latency = latencyMode();
    updateOrvelModelParameters();

    const common::UserMessageAccessor messages (computerPreviewGroup);
    auto* context = new ModalExecutionContext (dravonModel_, SelectUserIRBaseCommand::progressContexts_);
    // The context may have no such bar; the command then gets null.
    common::ProgressBar* bar = context->getBar (SelectUserIRBaseCommand::overallProgressContextName_);
    if (bar != nullptr)
        bar->putMessage (messages ("Sending"));

    model::ExecutionContext::LaunchOption option;
    option.text = messages ("Title");
    option.component = parent();
    // The handler may be gone when the command ends, for instance after clearHandlers(), so the
    // callback asks the weak reference before it touches a member.
    juce::WeakReference<DravonUserIRHandler> self (this);
    context->launch<SelectComputerUserIRCommand> (option, [self] (const SelectComputerUserIRCommand& command)
    {
        auto* handler = self.get();
        if (handler == nullptr)
            return;
        if (command.getStatus() != model::Command::statusFailed)
        {
            handler->notifyChanged();
            return;
        }
        // After a failure the unit's own IR counts as current again. The command is marked as
        // reported because the message is shown here.
        handler->mode_ = 1;
        command.setFailureReported();
        const common::UserMessageAccessor texts (computerPreviewGroup);
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, texts ("Title"), texts ("Error", command.getMessage()));
    }, ir, latency, parameterSet_, bar);
}

//==============================================================================
void DravonUserIRHandler::requestIRData()
{
    // Answers with a waveform event, at once when the samples are cached or when there is nothing
    // to read. The tests run from the general to the particular: file preview, no unit, unit that
    // cannot be read, memory card, then the slot itself.
    if (mode_ == 0)
    {
        retrieveWaveformFromFile (juce::File::getCurrentWorkingDirectory().getChildFile (currentIRFile_));
        return;
    }

    auto* unit = session_.getDravon();
    if (unit == nullptr)
    {
        notifyWaveformReceived (irIndex_, {}, IRWaveformReceivedEvent::NoIR);
        return;
    }
    if (! unit->getHardwareDescription().canReadUserIRs)
    {
        notifyWaveformReceived (irIndex_, {}, IRWaveformReceivedEvent::NoDataOnDevice);
        return;
    }
    const auto bank = userIRBankFromParameterValue (getBankParameterValue());
    if (bank == 8)
    {
        notifyWaveformReceived (irIndex_, {}, IRWaveformReceivedEvent::OnMemoryCard);
        return;
    }

    const int s = getSlotParameterValue();
    // A disabled position, an unknown bank and an unlisted slot all skip this block and are
    // answered with NoIR, without a command to the unit.
    if (bank >= 0 && enabled_ && findSlot (unit->getUserIRBankManager().getSlots (bank), s) != nullptr)
    {
        if (const auto* cached = irDataCache_.find (bank, s))
            notifyWaveformReceived (irIndex_, *cached, IRWaveformReceivedEvent::FromDevice);
        else if (parent() != nullptr)
            doRetrieveDravonIRWaveform (bank, s);
        else
            retrieveDravonIRWaveform (bank, s);
        return;
    }
    notifyWaveformReceived (irIndex_, {}, IRWaveformReceivedEvent::NoIR);
}

// Puts the reading off to a later turn of the message loop, used when the handler has no parent
// component yet. The weak reference covers a handler that goes before that turn.
void DravonUserIRHandler::retrieveDravonIRWaveform (dravon::Banks bank, int slot)
{
    juce::WeakReference<DravonUserIRHandler> self (this);
    juce::MessageManager::callAsync ([self, bank, slot]
    {
        if (auto* handler = self.get())
            handler->doRetrieveDravonIRWaveform (bank, slot);
    });
}

// Shared by the handlers, so several failed reads give one message box. Closing the box clears it
// and lets a later failure show again.
bool DravonUserIRHandler::readFailureShowing = false;

namespace
{
/** Whether the session's unit has gone: nothing can be read from it. */
bool unitHasGone (const DravonSession& session)
{
    // A missing unit counts as gone, a unit without a channel does not.
    const auto* unit = session.getDravon();
    if (unit == nullptr)
        return true;
    // A unit restarting as it said it would is not gone.
    const auto* channel = unit->getChannel();
    return channel != nullptr && channel->isOnError() && ! unit->disconnectionCanOccur();
}
} // namespace

void DravonUserIRHandler::doRetrieveDravonIRWaveform (dravon::Banks bank, int slot)
{
    // A unit that has gone has nothing to read, and whoever saw it go has told the user.
    if (unitHasGone (session_))
        return;
    // Asked again while its answer is on the way (each view of the IR asks when it changes):
    // the answer on the way serves both, and a failure is one failure.
    if (! retrieving_.insert ({ bank, slot }).second)
        return;

    auto* context = new ExecutionContext (dravonModel_, {});
    model::ExecutionContext::LaunchOption option;
    option.hideProgressWindow = 1;
    juce::WeakReference<DravonUserIRHandler> self (this);
    context->launch<RetrieveUserIRDataCommand> (option, [self, bank, slot] (const RetrieveUserIRDataCommand& command)
    {
        auto* handler = self.get();
        if (handler == nullptr)
            return;
        // Taken out before the status is looked at, so a failed read can be asked for again.
        handler->retrieving_.erase ({ bank, slot });
        if (command.getStatus() == model::Command::statusFailed)
        {
            command.setFailureReported();
            // The unit went while it was read: its going is the one thing to tell.
            if (readFailureShowing || unitHasGone (handler->session_))
                return;
            readFailureShowing = true;
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                    common::UserMessageAccessor ("Dialogs/RetrieveIRFromDravon") ("Error"), command.getMessage(),
                                                    {}, handler->parent(),
                                                    juce::ModalCallbackFunction::create ([] (int) { readFailureShowing = false; }));
            return;
        }
        // Not read (the unit went before its turn): there are no samples to keep or show.
        if (command.getStatus() != model::Command::statusFinished)
            return;
        // Stored even when the user has moved on: coming back to the slot is then served from the
        // cache.
        handler->irDataCache_.store (command.getBank(), command.getSlot(), command.getData());
        // A slow answer for an IR the user has since left would replace the waveform shown.
        if (handler->isCurrentDravonIR (command.getBank(), command.getSlot()))
            handler->notifyWaveformReceived (handler->irIndex_, command.getData(), IRWaveformReceivedEvent::FromDevice);
    }, bank, slot);
}

// If slot 5 was asked for and the user has gone on to slot 6, this is false for the late answer.
// Bank numbers are compared after conversion from the parameter.
bool DravonUserIRHandler::isCurrentDravonIR (dravon::Banks bank, int slot) const
{
    return mode_ == 1 && enabled_ && userIRBankFromParameterValue (getBankParameterValue()) == bank && getSlotParameterValue() == slot;
}

// Resolves the stored path in the same way as the callers that start the reading, so equal files
// compare equal.
bool DravonUserIRHandler::isCurrentFile (const juce::File& file) const
{
    return mode_ == 0 && file == juce::File::getCurrentWorkingDirectory().getChildFile (currentIRFile_);
}

void DravonUserIRHandler::retrieveWaveformFromFile (const juce::File& file)
{
    // Paths from the unit or a preset are opened only when the user's own library or IR
    // folder holds them; the IR then shows by name alone.
    if (! irfile::isTrustedIRFile (file))
    {
        logWarning ("retrieveWaveformFromFile", __LINE__,
                    "not reading " + common::LogRedaction::escapeOutsideText (file.getFullPathName()) + ": not a file of the user IR library");
        return;
    }

    auto* context = new ExecutionContext (dravonModel_, {});
    model::ExecutionContext::LaunchOption option;
    option.hideProgressWindow = 1;
    // Reads with the latency mode that sendComputerIR() also passes on.
    SendIROptions options { latencyMode(), SendIROptions::ms40 };
    juce::WeakReference<DravonUserIRHandler> self (this);
    context->launch<ReadIRDataFromFileCommand> (option, [self, file] (const ReadIRDataFromFileCommand& command)
    {
        auto* handler = self.get();
        // Failure is silent here: no message and no event. An answer for a file that is no longer
        // current is dropped, and since files are not cached, a later request reads again.
        if (handler == nullptr || command.getStatus() == model::Command::statusFailed || ! handler->isCurrentFile (file))
            return;
        handler->notifyWaveformReceived (handler->irIndex_, command.getData(), IRWaveformReceivedEvent::FromComputer);
    }, file, options);
}

//==============================================================================
void DravonUserIRHandler::toNext()
{
    step (+1);
}

void DravonUserIRHandler::toPrevious()
{
    step (-1);
}

void DravonUserIRHandler::step (int direction)
{
    // Both walks wrap around: after the last comes the first, before the first the last.
    const auto wrapped = [direction] (auto begin, auto end, auto found)
    {
        // With slots 3, 5 and 9, next from 9 gives 3 and previous from 3 gives 9. An IR that is
        // not in the list counts as before the first or after the last. The range must not be
        // empty, which both callers check.
        if (direction > 0)
            return (found == end || std::next (found) == end) ? begin : std::next (found);
        return (found == end || found == begin) ? std::prev (end) : std::prev (found);
    };

    const auto current = getCurrentIR();
    if (current.location == Device)
    {
        // Both numbers come from the description and not from the parameters, so the step starts
        // from the IR that getCurrentIR() has just given.
        const int p = bankParameterValueFromDescription (current.description);
        const auto bank = userIRBankFromParameterValue (p);
        auto* unit = session_.getDravon();
        // Bank 8 is not walked through.
        if (bank < 0 || bank == 8 || unit == nullptr)
            return;
        const auto& slots = unit->getUserIRBankManager().getSlots (bank);
        if (slots.empty())
            return;
        const int s = slotFromDescription (current.description);
        // The walk follows the order of the listing, so gaps between slot numbers do no harm.
        const auto found = std::find_if (slots.begin(), slots.end(), [s] (const auto& entry) { return entry.slot == s; });
        const auto& entry = *wrapped (slots.begin(), slots.end(), found);
        UserIR ir;
        ir.location = Device;
        ir.name = entry.name;
        ir.description = getDescriptionFromBank (p, entry.slot);
        setCurrentIR (ir);
        return;
    }

    // The whole library, not the filtered list; an empty one leaves the current IR.
    if (currentLibraryIR_ == nullptr || librarySnapshot_ == nullptr || librarySnapshot_->empty())
        return;
    const auto& irs = *librarySnapshot_;
    // Searches by pointer, which works because the entry and the snapshot were taken together in
    // resolveLibraryIR(). A file outside the library has no entry, and the step then does nothing.
    const auto found = std::find (irs.begin(), irs.end(), currentLibraryIR_);
    setCurrentIR (UserIR::buildFromLibraryIR (*wrapped (irs.begin(), irs.end(), found)));
}

void DravonUserIRHandler::resolveLibraryIR (const juce::String& path)
{
    // Held with the index it points into: a rescan of the folder cannot leave it dangling.
    currentLibraryIR_ = nullptr;
    // Old entry and snapshot are dropped first, so an early return below leaves both empty and not
    // a pair that no longer matches.
    librarySnapshot_.reset();
    auto* library = getUserIRLibrary();
    if (library == nullptr || path.isEmpty())
        return;
    librarySnapshot_ = library->getIRs();
    if (librarySnapshot_ == nullptr)
        return;
    // The path must match in full, and callers pass absolute ones. Without a match the snapshot
    // stays but the entry is null.
    for (const auto* ir : *librarySnapshot_)
        if (ir != nullptr && ir->getFile().getFullPathName() == path)
        {
            currentLibraryIR_ = ir;
            return;
        }
}
} // namespace remote
