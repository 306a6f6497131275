#pragma once

#include "FirmwareReceiver.h"
#include "ProtocolUnit.h"

#include <map>

namespace dravonsim
{
/** A unit with memory: its presets (mode, name, parameter values per instance, speaker
    names), the star preset, a cabinet bank and user impulse-response banks, and the live
    parameter and setup values. It answers the preset, bank and speaker-name commands from
    the units' wire tables. */
class MemoryUnit : public ProtocolUnit
{
public:
    struct Preset
    {
        std::uint8_t mode = 0;
        std::string name;  // the bytes as the unit keeps them (Latin-1)
        std::vector<std::vector<std::uint8_t>> values;  // per instance, by report position
        std::string speakerNames[2];
    };

    /** Sizes follow the model's type: 100 presets and two instances on type 6, 3 presets on
        type 14, 128 otherwise. */
    MemoryUnit (EnumerationRecord record, Identity identity);

    int getPresetCount() const;
    Preset getPreset (int slot) const;  // the star preset at getPresetCount()
    void setPreset (int slot, const Preset& preset);

    /** A bank's slots: slot number to the slot's data block (as many bytes as given). A
        cabinet image the unit received (bank 0) is kept whole and listed by its header; one
        whose geometry or sums are wrong is refused with the error report [8, 3, 5, 1]. */
    std::map<int, std::vector<std::uint8_t>> getBank (int bank) const;
    void setBankSlot (int bank, int slot, const std::vector<std::uint8_t>& block);
    /** Empties a bank, as a unit wiped on its own panel. */
    void clearBank (int bank);

    /** Stores a user impulse response in a bank (1 to 4, or the memory card 8) as the unit
        keeps one sent to it: a version-3 block (96-byte header, 24-bit samples, chunk and
        block sums) named as given, with the samples' low 24 bits. A bank listing then names
        the slot. */
    void setUserIR (int bank, int slot, const std::string& name, const std::vector<std::int32_t>& samples);

    /** A version-3 user impulse-response block as the unit keeps it (format 3, header length 96, length code N / 896, chunk and block
        sums); whether the unit takes a block: version 3 so, or version 2 (format 2, header length 95, sums in header bytes 92 to 94,
        one chunk of 896 samples or three of 1792), every chunk sum and the block sum agreeing with its bytes. */
    static std::vector<std::uint8_t> userIRBlock (const std::string& name, const std::vector<std::int32_t>& samples);
    static bool hasValidUserIRSums (const std::vector<std::uint8_t>& block);

    /** How many received user impulse-response blocks the unit refused for their sums. */
    int getRejectedBlockCount() const;

    /** The speaker file names of the current preset, as [4, 51] and [4, 52] read them. */
    void setCurrentSpeakerName (int speaker, const std::string& name);

    std::uint8_t getParameter (int position) const;

    /** How many parameter positions the unit reports per instance in its parameter and preset
        answers; on an Orvel the setup items are numbered after them (count × 2 + item). */
    void setParameterCount (int count);
    /** How many setup items the unit reports to [4, 11] (the unified form sends 63). */
    void setSetupCount (int count);
    void setSetup (int item, std::uint8_t value);
    std::uint8_t getSetup (int item) const;
    /** Whether the unit answers [4, 13] once a preset's values are complete (the full-preset
        report of its last instance whose report number × 60 reaches the parameter count; in
        the short form, below 4.22, the reports of a slot and instance are counted from its
        name report on; the star preset's writes are never answered): -1 (the default, as a
        unit does) for every preset write, n for the next n only, 0 for none, so that tests
        can acknowledge by hand or leave a write unanswered. */
    void setPresetWriteAcknowledgements (int count);

    /** Whether an Orvel reports the preset it selected on [4, 101, p] with [4, 101, p] and
        the compare state it took on [4, 116, c] with [4, 116, c], as it does for a change
        made on its panel (on by default). */
    void setReportsSelections (bool shouldReport);

    /** The preset an Orvel selected ([4, 101]) and its compare state ([4, 116]). */
    int getSelectedPreset() const;
    bool isComparing() const;

    /** What goes wrong in the next impulse-response read ([4, 21]): a byte of the block
        flipped (offset ≥ 0), or the read stopping after that many reports (≥ 0). */
    void setUploadFault (int flipOffset, int stopAfterReports);
    /** Reports an error [8, 3, a, b] instead of the go after the header of the next send, or
        of the one after that many more go through. */
    void setSendError (std::uint8_t a, std::uint8_t b, int afterSends = 0);

    /** How the unit takes firmware and restarts after it (its restart and fault settings
        are there). The restart command [4, 3] takes the unit off the bus for the same time
        and brings it back in its boot loader (identification state 1); a restart after
        programming brings it back running its firmware (state 2), the version and build
        date of a programmed main part's header. Both states can be changed there. */
    FirmwareReceiver& getFirmwareReceiver() { return firmware_; }
    /** The identification state the unit came back in after each of its restarts, in order. */
    std::vector<std::uint8_t> getRestartStates() const;

    /** The report the unit sends when its own panel renames a preset. */
    static Report renameReport (int slot, std::uint8_t mode, const std::string& latin1Name);

protected:
    bool answer (const Report& fromHost) override;
    void reportTaken (const Report& toHost) override;

private:
    bool answerCommand (const Report& r);
    void sendName (int slot);
    void sendBank (int bank);
    void acknowledgeBatch();
    void sendParameters();
    void sendPreset (int slot);
    void sendSetups();
    void sendAudio (int bank, int slot);
    bool receiveAudio (const Report& r);
    std::uint8_t valueAt (const Preset& preset, int instance, int position) const;
    bool answerFirmware (const Report& r);
    void restartAfterProgramming();
    void setBootState (std::uint8_t state);
    /** A restart loses the short-form preset reports counted so far. */
    void forgetPartialWrites();
    void noteRestartState (std::uint8_t state);

    mutable std::mutex memoryMutex_;
    int presetCount_;
    int instances_;
    std::vector<Preset> presets_;  // presetCount_ + 1: the star preset last
    std::map<int, std::map<int, std::vector<std::uint8_t>>> banks_;
    std::string currentSpeakers_[2];
    std::map<int, std::uint8_t> parameters_;
    int parameterCount_ = 120;
    int setupCount_ = 25;
    std::map<int, std::uint8_t> setups_;
    int presetWriteAcknowledgements_ = -1;
    bool reportsSelections_ = true;
    int selectedPreset_ = 0;
    bool comparing_ = false;
    int flipOffset_ = -1;
    int stopAfterReports_ = -1;
    int sendErrorA_ = -1, sendErrorB_ = 0, sendErrorAfter_ = 0;
    int rejectedBlocks_ = 0;
    std::map<std::pair<int, int>, int> shortFormReports_;  // (slot, instance): reports taken
    int slotBeingWritten_ = -1;  // the slot of the last name report: where a slotless speaker name goes
    std::vector<std::uint8_t> restartStates_;
    struct Incoming
    {
        std::vector<std::uint8_t> block;
        std::size_t total = 0;
        std::size_t headerLength = 0;
        int bank = 0, slot = 0;
        int kind = 0; // 5 for a cabinet
    } incoming_;
    FirmwareReceiver firmware_;
};
} // namespace dravonsim
