#pragma once

#include "SessionTestEnvironment.h"

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

#include <VxEcosystem/UserIRLibrary.h>

#include <VxModel/Command.h>

#include <testsupport/TempFolder.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orrinettest
{
/** Impulse-response files of the computer, written by the tests themselves. */
namespace irfiles
{
/** A mono WAV file: a decaying click of the given length at the rate. */
bool writeWav (const juce::File& file, double sampleRate = 48000.0, int samples = 4800, int bits = 24);
/** The same as AIFF (a format only the platform's decoders read). */
bool writeAiff (const juce::File& file);
/** A valid KUV file: three sections of a flat spectrum (an impulse). */
bool writeKuv (const juce::File& file);
/** Samples the unit stores for a slot: n values, the slot's number in the first. */
std::vector<std::int32_t> storedSamples (int n, int first);
} // namespace irfiles

/** A session over a simulated unit as the unit window sees it: typed model, session model,
    the unit's user-IR banks loaded, an impulse-response folder with a user-IR library over it
    and the cabinet-search preferences, all registered as the program registers them.

    The unit holds named slots in its banks 1 to 4 before the session reads them:
    bank 1 slots 0 to 2 ("CLUB", "HALL", "ROOM"), bank 2 slots 0, 5 and 7 ("WIDE", "TIGHT",
    "DARK"), bank 3 slot 12 ("CAVE"); bank 4 is empty. The folder holds "Plate.wav" and
    "sub/Spring.wav". */
class UserIRSession
{
public:
    /** largeTransfers false: the unit sits on a channel that refuses large transfers. */
    explicit UserIRSession (const std::string& model = "tessel", bool withLibrary = true, bool largeTransfers = true);
    ~UserIRSession();

    bool isReady() const noexcept { return session_ != nullptr; }
    remote::DravonSession& session() { return *session_; }
    dravon::Dravon& unit() { return *session_->getDravon(); }
    dravonsim::MemoryUnit& simulated() { return *environment_.getUnit(); }
    SessionTestEnvironment& environment() { return environment_; }
    ecosystemgui::preference::CabinetSearchPreferences& preferences() { return preferences_; }
    ecosystem::DefaultUserIRLibrary* library() { return library_.get(); }
    const juce::File& folder() const noexcept { return folder_; }

    std::shared_ptr<model::ParameterSet> unitSet() const { return session_->getDravonModel()->getParameterSet(); }
    std::shared_ptr<model::ParameterSet> sessionSet() const { return session_->getSessionModel()->getParameterSet(); }
    model::NumericalParameter<int>& unitInt (const juce::String& path) const;
    model::NumericalParameter<int>& sessionInt (const juce::String& path) const;

    /** Reads the unit's user-IR banks again (blocking), as after a change on the unit. */
    void reloadBanks();

    /** The unit's hardware index of a value the program names symbolically. */
    int hardwareIndex (dravon::symbolic::ParameterIndex index);

    /** Parameter reports [1, index, value] the host wrote, oldest first, as (index, value). */
    std::vector<std::pair<int, int>> parameterWrites();
    /** How many bank reads [4, 21] the host asked for. */
    int uploadRequests();
    /** The header reports [110, ...] of blocks the host sent: (bank, slot, file type). */
    struct Transfer
    {
        int bank, slot, type;
        size_t length;
    };
    std::vector<Transfer> transfers();

    /** Checks what a computer preview on a 48 kHz unit leaves: the preview switch written
        first, then exactly one 40 ms block sent to bank 5, slot 0, as file type 6, which the
        unit kept with its sums right. */
    void expectOnePreviewTransfer();

    /** Posts the command on the unit's model and runs the message loop until it ends. */
    template <typename CommandType, typename... Args>
    bool run (Args&&... args)
    {
        ended_ = false;
        observer_.setFunction ([this] (const model::CommandExecutionEvent& event)
        {
            ended_ = true;
            status = event.command.getStatus();
            reason = event.command.getMessage();
            onEnded (event.command);
        });
        {
            model::Editor editor (*session_->getDravonModel());
            editor.post<CommandType> (&observer_, std::forward<Args> (args)...);
        }
        return waitForEnd();
    }
    bool waitForEnd (int timeoutMs = 20000);

    std::function<void (const model::Command&)> onEnded = [] (const model::Command&) {};
    int status = 0;
    juce::String reason;

private:
    SessionTestEnvironment environment_;
    testsupport::TempFolder irFolder_;
    juce::File folder_;
    ecosystemgui::preference::CabinetSearchPreferences preferences_;
    std::unique_ptr<ecosystem::DefaultUserIRLibrary> library_;
    std::unique_ptr<remote::DravonSession> session_;
    common::ObserverFunction<model::CommandExecutionEvent> observer_;
    bool ended_ = false;
};
} // namespace orrinettest
