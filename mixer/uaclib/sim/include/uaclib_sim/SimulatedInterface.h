#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <JuceHeader.h>

namespace UacSim
{
/** One control transfer as the simulated interface saw it. For OUT transfers `data` holds
    the bytes sent; for IN transfers, the bytes it replied with. */
struct RecordedRequest
{
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t wLength = 0;
    std::vector<uint8_t> data;
};

/** A USB Audio Class 2 interface at the level of its default control pipe: it answers the
    standard descriptor requests from its own descriptors and the class requests CUR, RANGE
    and MEM addressed to the entities of its audio-control interface (interface 0). */
class SimulatedInterface
{
public:
    struct Options
    {
        uint16_t vendorId = 0x2708;
        uint16_t productId = 0x0004;
        uint16_t bcdDevice = 0x0103;
        juce::String productName = "Lyrel";
        juce::String manufacturer = "Marquen";
        juce::String serialNumber = "SIM00001";
        /** Channels of an optical output fed by the routing unit, which then has these outputs
            after its four analogue ones; 0 for the Lyrel, which has no optical output. */
        uint8_t opticalOutputChannels = 0;
        /** Entities of the Lyrel layout left out of its descriptors, for interfaces whose
            configuration lacks a unit (a mixer, the monitor controller, the routing unit, a
            clock). An entity fed by a left-out one is fed by what fed that one instead. */
        std::vector<uint8_t> omittedEntities;
    };

    /** Entity ids of the Lyrel layout. */
    enum LyrelIds : uint8_t
    {
        clockSelectorId = 0x28,
        internalClockId = 0x29,
        opticalClockId = 0x2C,
        usbPlaybackTerminalId = 0x01,
        analogueInputTerminalId = 0x02,
        opticalInputTerminalId = 0x03,
        inputFeatureUnitId = 0x0A,
        mixerUnitId = 0x0B,
        mixFeatureUnitId = 0x0C,
        headphoneFeatureUnitId = 0x0D,
        routingUnitId = 0x33,
        monitorUnitId = 0x36,
        blendMixerUnitId = 0x38,
        inputControlUnitId = 0x3A,
        outputControlUnitId = 0x3B,
        analogueOutputTerminalId = 0x14,
        usbRecordTerminalId = 0x15,
        opticalOutputTerminalId = 0x16
    };

    /** A Lyrel interface: three analogue inputs behind an input-control unit, eight optical
        inputs, four playback channels, a 15-in, 4-out mixer whose inputs follow the product's
        channel layout (analogue, optical, playback), a blend mixer, a routing unit, a monitor
        controller and an output-control unit, an internal and an optical clock behind a clock
        selector, streaming interfaces and a run-time DFU interface. */
    static std::shared_ptr<SimulatedInterface> createLyrel (const Options& options);
    static std::shared_ptr<SimulatedInterface> createLyrel() { return createLyrel (Options()); }

    /** An interface with the given descriptors, for malformed-device tests. */
    SimulatedInterface (const Options& options, std::vector<uint8_t> configurationDescriptor,
                        std::map<uint8_t, juce::String> strings);

    const Options& getOptions() const noexcept { return options; }
    std::vector<uint8_t> getDeviceDescriptor() const;
    const std::vector<uint8_t>& getConfigurationDescriptor() const noexcept { return configuration; }

    //==============================================================================
    /** Handles one transfer on the default pipe. Returns 0, or 2 for a stall. */
    int handleControlTransfer (uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                               uint8_t* data, uint16_t length, uint32_t& lengthDone);

    //==============================================================================
    /** The current value of a control; empty when it was never set. */
    std::vector<uint8_t> getControl (uint8_t entity, uint8_t control, uint8_t channel) const;
    void setControl (uint8_t entity, uint8_t control, uint8_t channel, std::vector<uint8_t> value);

    /** The block that GET MEM at this offset of the entity's memory returns. */
    void setMemory (uint8_t entity, uint16_t offset, std::vector<uint8_t> block);

    /** The level of one channel (1-based) of an input terminal as the interface's meters
        measure it, 0 (silence) to 65535 (full scale). Unless a block was set with setMemory,
        GET MEM of a mixer unit at offset 0 returns these levels, two bytes (little-endian) per
        mixer input in the order of the mixer's input pins, and offset 2 one peak byte per
        input (1 at full scale). */
    void setInputSignal (uint8_t terminalId, uint8_t channel, uint16_t level);

    /** A moving meter signal, for running the program without hardware: while it is on, GET
        MEM of a mixer unit (unless a block was set with setMemory) answers levels that move
        from one poll to the next in place of the levels set with setInputSignal. Each input
        and output follows slow waves of its own with, every few hundred polls, a short burst
        near full scale.
        One poll is one read of the input levels (offset 0): it advances every wave by one
        step, and the output levels (offset 1) and both peak blocks (offsets 2 and 3) answer
        the step the last input read made, so the signal depends only on the reads. */
    void setMeterSignal (bool shouldMove);
    bool hasMeterSignal() const;
    /** The number of polls the meter signal has advanced by. */
    uint32_t getMeterSignalStep() const;
    /** The level of a moving meter signal at a step, for a channel numbered across the mixer's
        inputs (0-based) or, with `output`, across its outputs. */
    static uint16_t meterSignalLevel (uint32_t step, unsigned int channel, bool output);

    void setSampleRate (uint8_t clockId, int32_t rate);
    void setClockValid (uint8_t clockId, bool valid);
    /** The selector's current input pin, 1-based. */
    uint8_t getSelectedClockPin() const;
    /** The clock id behind the selector's current pin; 0 when none. */
    uint8_t getSelectedClockId() const;
    /** Moves the selector to the pin of this clock id; false when it has no such pin. */
    bool selectClock (uint8_t clockId);
    /** Every clock source: its id and the text of its string descriptor, in descriptor order. */
    std::vector<std::pair<uint8_t, juce::String>> getClockSourceNames() const;
    int32_t getSampleRate (uint8_t clockId) const;

    /** The requests received, oldest first: at most the last maxLoggedRequests (a program
        that runs for hours on the simulator polls millions). */
    std::vector<RecordedRequest> getRequestLog() const;
    void clearRequestLog();
    static constexpr std::size_t maxLoggedRequests = 1 << 16;

    //==============================================================================
    // Faults.
    /** What opening the device gives: 0, 1 (held exclusively elsewhere), 2, or 3 (no
        permission for this user: then, as on the platform, a request to the device while it
        is not open fails too, since sending one opens it). */
    void setOpenResult (int result);
    int getOpenResult() const;
    /** Every class request stalls. */
    void setStallClassRequests (bool shouldStall);
    /** Replies to IN transfers carry at most this many bytes; negative for none of this. */
    void setShortReply (int maxBytes);
    /** A detached interface fails every transfer (set by the bus on unplug). */
    void setDetached (bool detached);
    bool isDetached() const;

    int getOpenCount() const;
    void noteOpened();
    void noteClosed();

    //==============================================================================
    // Firmware update: DFU 1.1 plus the maker's vendor requests 0xF2 (enter DFU mode, wIndex
    // the run-time DFU interface), 0xF3 (reboot to the application) and 0xF1 (revert to the
    // factory image). Switching mode takes the device off the bus for a while.
    struct DfuBehaviour
    {
        int returnDelayMs = 1000;  // time off the bus when switching mode
        bool comesBack = true;     // false: never returns after entering DFU mode
        int stallAtBlock = -1;     // the DNLOAD carrying data with this block number stalls
        int errorAfterBlock = -1;  // GETSTATUS after this data block reports errWRITE in dfuERROR
        uint8_t stateOnEntry = 2;  // bState after coming back in DFU mode (dfuIDLE)
        bool stallReboot = false;  // the reboot request stalls
    };

    enum class ModeSwitch { none, toDfu, toApplication };

    void setDfuBehaviour (const DfuBehaviour& behaviour);
    DfuBehaviour getDfuBehaviour() const;
    bool isInDfuMode() const;
    uint8_t getDfuState() const;
    /** Every DNLOAD the device took, the closing zero-length one included: block number and data. */
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> getDownloadedBlocks() const;
    int getRevertCount() const;
    /** Whether the interface exists in the configuration now shown. */
    bool hasInterface (uint8_t number) const;

    /** Used by the bus: the mode switch a request has asked for, handed out once. */
    ModeSwitch takePendingModeSwitch();
    /** Used by the bus before the device comes back. */
    void completeModeSwitch (ModeSwitch to);

private:
    int dfuRequest (uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex, const uint8_t* out,
                    uint16_t length, std::vector<uint8_t>& reply);
    int runTimeDfuRequest (uint8_t bRequest, uint16_t wIndex);
    int runTimeDfuClassRequest (uint8_t bmRequestType, uint8_t bRequest, std::vector<uint8_t>& reply);
    /** The number of the run-time DFU interface of the application's configuration, or -1. */
    int runTimeDfuInterface() const;
    /** An entity's descriptor bytes; every byte reads 0 when there is no such entity. */
    struct EntityBytes
    {
        const std::vector<uint8_t>* bytes = nullptr;
        uint8_t at (std::size_t i) const { return bytes != nullptr && i < bytes->size() ? (*bytes)[i] : (uint8_t) 0; }
    };
    EntityBytes entityAt (uint8_t id, int depth) const;
    unsigned int outputChannelsOf (uint8_t id, int depth) const;
    /** The input terminal whose channels reach this entity one to one, or 0. */
    uint8_t terminalBehind (uint8_t id, int depth) const;
    std::vector<uint8_t> meterBlock (uint8_t mixerId, bool peaks) const;
    std::vector<uint8_t> movingMeterBlock (uint8_t mixerId, bool outputs, bool peaks) const;
    const std::vector<uint8_t>& currentConfiguration() const;

    using ControlKey = std::tuple<uint8_t, uint8_t, uint8_t>;

    int standardRequest (uint8_t bRequest, uint16_t wValue, uint16_t wIndex, std::vector<uint8_t>& reply);
    int classRequest (uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                      const uint8_t* out, uint16_t length, std::vector<uint8_t>& reply);
    bool hasEntity (uint8_t id) const;
    std::vector<uint8_t> stringDescriptor (uint8_t index) const;

    Options options;
    std::vector<uint8_t> configuration;
    std::map<uint8_t, juce::String> strings;
    std::map<ControlKey, std::vector<uint8_t>> controls;
    std::map<std::pair<uint8_t, uint16_t>, std::vector<uint8_t>> memory;
    std::map<uint8_t, std::vector<uint8_t>> entities; // id -> descriptor
    std::map<std::pair<uint8_t, uint8_t>, uint16_t> signals; // (terminal, channel) -> level
    bool meterSignal = false;
    uint32_t meterStep = 0;
    std::map<uint8_t, std::vector<uint8_t>> selectorPins;
    std::vector<std::pair<uint8_t, uint8_t>> clockStrings; // clock id, string index
    std::vector<RecordedRequest> log;
    int openResult = 0;
    bool stallClass = false;
    int shortReply = -1;
    bool detached = false;
    int openCount = 0;

    std::vector<uint8_t> dfuConfiguration;
    DfuBehaviour dfuBehaviour;
    bool dfuMode = false;
    uint8_t dfuState = 2;
    uint8_t dfuStatus = 0;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> downloadedBlocks;
    int revertCount = 0;
    ModeSwitch pendingSwitch = ModeSwitch::none;
    mutable juce::CriticalSection lock;
};
} // namespace UacSim
