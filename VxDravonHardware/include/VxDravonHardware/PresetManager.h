#pragma once

#include <VxDravonHardware/Converters.h>
#include <VxDravonHardware/PresetMessages.h>

namespace dravon
{
class PresetManager;

struct PresetsChangedEvent
{
    PresetManager& manager;
};

/** The presets of one unit: a mode and a name per slot, the star preset's name apart, and the
    ids the user sees. Filled from the unit, then kept current by the unit's rename reports and
    by the preset commands. Message thread only. */
class PresetManager : public common::Subject<PresetsChangedEvent>,
                      public common::Observer<MessageEvent<protocol::IncomingMessage>>
{
public:
    struct StarPresetNameChangedEvent
    {
        juce::String name;
    };

    explicit PresetManager (Dravon& dravon);
    ~PresetManager() override;

    /** Reads every preset name from the unit (blocking); false, and nothing changed, on failure. */
    bool loadPresets (int timeoutMs);
    bool loadPresets (const protocol::PresetNamesQuery::Result& result);

    void update (const std::vector<PresetDescriptor>& all);
    void update (const std::vector<int>& indices, const std::vector<PresetDescriptor>& descriptors);
    bool updatePresetName (int index, juce::StringRef name);
    void setStarPresetName (juce::StringRef name);

    juce::String getPresetShortId (int index) const;
    juce::String getIdName (int index) const;

    const std::vector<PresetDescriptor>& getPresets() const noexcept { return presets_; }
    const juce::String& getStarPresetName() const noexcept { return starPresetName_; }
    common::Subject<StarPresetNameChangedEvent>& getStarPresetNameChangedSubject() noexcept { return starPresetNameChanged_; }

    common::observer::ObserveResult observe (const MessageEvent<protocol::IncomingMessage>& event) override;

private:
    Dravon& dravon_;
    std::vector<PresetDescriptor> presets_;
    juce::String starPresetName_;
    std::unique_ptr<PresetIdToNameConverter> presetIdToNameConverter_;
    common::Subject<StarPresetNameChangedEvent> starPresetNameChanged_;
};
} // namespace dravon
