/*
 * Presents each ALSA sound card as an audio device whose clock source can be read and switched and
 * whose sample rates can be read. The system class walks the cards and hands out IDs. A device
 * made from an ID reads its rates and finds its clock control once, in the constructor; the
 * selected clock source is read from the card on each call. ALSA counts cards and items from 0, so
 * both are shifted by one here to keep ID 0 for none.
 */
#include <uaclib/AudioHardware.h>

#include <alsa/asoundlib.h>

namespace UacLib
{
namespace
{
/** The kernel's USB audio driver shows a clock selector as an enumerated control whose
    items are the clock sources' names. */
bool isClockControl (const juce::String& name)
{
    return name.containsIgnoreCase ("Clock Source") || name.containsIgnoreCase ("Clock Selector");
}

class AlsaAudioDevice final : public CAHALAudioDevice
{
public:
    explicit AlsaAudioDevice (uint32_t id) : CAHALAudioDevice (id), card ((int) id - 1)
    {
        readStreamInfo();
        findClockControl();
    }

    ~AlsaAudioDevice() override
    {
        if (ctl != nullptr)
            snd_ctl_close (ctl);
        if (clockElement != nullptr)
            snd_ctl_elem_id_free (clockElement);
    }

    juce::String CopyName() const override
    {
        char* name = nullptr;
        if (snd_card_get_name (card, &name) != 0 || name == nullptr)
            return {};
        const auto result = juce::String::fromUTF8 (name);
        // ALSA allocates the name and the caller owns it, so it is released once the juce::String
        // holds a copy.
        std::free (name);
        return result;
    }

    // ALSA's control events would need a thread of their own; the clock manager reads
    // everything afresh on each call, so no notification is needed.
    void AddPropertyListener (PropertyListener) override {}
    void RemovePropertyListener() override {}

    // True only after findClockControl has opened the card and found an enumerated clock control.
    // The methods that use ctl or clockId test it first, and by then clockElement has been
    // allocated.
    bool HasClockSourceControl() const override { return ctl != nullptr && clockControl.isNotEmpty(); }

    uint32_t GetCurrentClockSourceID() const override
    {
        if (! HasClockSourceControl())
            return 0;
        snd_ctl_elem_value_t* value = nullptr;
        snd_ctl_elem_value_alloca (&value);
        snd_ctl_elem_value_set_id (value, clockId());
        if (snd_ctl_elem_read (ctl, value) != 0)
            return 0;
        // Item 0 is reported as ID 1, which leaves 0 for the failures above.
        return snd_ctl_elem_value_get_enumerated (value, 0) + 1;
    }

    void SetCurrentClockSourceByID (uint32_t id) override
    {
        // With three names, IDs 1 to 3 pass and become items 0 to 2, while 0 or 4 changes nothing.
        if (! HasClockSourceControl() || id == 0 || id > (uint32_t) clockNames.size())
            return;
        snd_ctl_elem_value_t* value = nullptr;
        snd_ctl_elem_value_alloca (&value);
        snd_ctl_elem_value_set_id (value, clockId());
        snd_ctl_elem_value_set_enumerated (value, 0, id - 1);
        snd_ctl_elem_write (ctl, value);
    }

    std::vector<uint32_t> GetAvailableClockSources() const override
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < clockNames.size(); ++i)
            ids.push_back ((uint32_t) i + 1);
        return ids;
    }

    bool CopyClockSourceNameForID (uint32_t id, juce::String& name) const override
    {
        if (id == 0 || id > (uint32_t) clockNames.size())
            return false;
        name = clockNames[(int) id - 1];
        return true;
    }

    // Uses the running rate if proc showed one, then the first listed rate, then 0. These were
    // read in the constructor, so it takes a new object to see a change.
    double GetNominalSampleRate() const override { return momentaryRate > 0.0 ? momentaryRate : (rates.empty() ? 0.0 : rates.front()); }

    // ALSA sets a card's rate only through an open stream, which belongs to the program
    // playing or recording; this layer cannot.
    bool SetNominalSampleRate (double) override { return false; }

    // Each rate becomes a range with equal ends, 48000 giving {48000, 48000}, which suits the
    // exact test on the first value in IsValidNominalSampleRate.
    std::vector<RateRange> GetAvailableNominalSampleRateRanges() const override
    {
        std::vector<RateRange> ranges;
        for (auto r : rates)
            ranges.push_back ({ r, r });
        return ranges;
    }

protected:
    bool HasActualSampleRate() const override { return momentaryRate > 0.0; }
    double ReadActualSampleRate() const override { return momentaryRate; }

private:
    // Selects the control by interface and name. The same element is refilled on each call and
    // stays owned by this object, so callers must not free it.
    snd_ctl_elem_id_t* clockId() const
    {
        snd_ctl_elem_id_set_interface (clockElement, SND_CTL_ELEM_IFACE_MIXER);
        snd_ctl_elem_id_set_name (clockElement, clockControl.toRawUTF8());
        return clockElement;
    }

    /** The USB audio driver lists the rates a stream offers, and the running rate, in proc. */
    void readStreamInfo()
    {
        const juce::File stream ("/proc/asound/card" + juce::String (card) + "/stream0");
        if (! stream.existsAsFile())
            return;
        juce::StringArray lines;
        stream.readLines (lines);
        for (auto& line : lines)
        {
            const auto trimmed = line.trim();
            // "Rates: 44100, 48000" is split at commas and spaces, which leaves an empty token
            // between the numbers; it parses as 0 and is dropped. Once a line has filled the list,
            // later ones are skipped.
            if (trimmed.startsWith ("Rates:") && rates.empty())
                for (auto& token : juce::StringArray::fromTokens (trimmed.fromFirstOccurrenceOf (":", false, false), ", ", ""))
                    if (token.getDoubleValue() > 0.0)
                        rates.push_back (token.getDoubleValue());
            // The number is read up to the first character that cannot belong to it, so "48000 Hz"
            // gives 48000. A missing line leaves 0, which the getters take as no running rate.
            if (trimmed.startsWith ("Momentary freq =") && momentaryRate <= 0.0)
                momentaryRate = trimmed.fromFirstOccurrenceOf ("=", false, false).trim().getDoubleValue();
        }
    }

    void findClockControl()
    {
        if (snd_ctl_open (&ctl, ("hw:" + juce::String (card)).toRawUTF8(), 0) != 0)
        {
            ctl = nullptr;
            return;
        }
        snd_ctl_elem_id_malloc (&clockElement);

        snd_ctl_elem_list_t* list = nullptr;
        snd_ctl_elem_list_alloca (&list);
        // The list has no space yet, so this call only obtains the count; the second call, after
        // the allocation, fills in the entries.
        if (snd_ctl_elem_list (ctl, list) != 0)
            return;
        const auto count = snd_ctl_elem_list_get_count (list);
        if (snd_ctl_elem_list_alloc_space (list, count) != 0 || snd_ctl_elem_list (ctl, list) != 0)
            return;

        for (unsigned int i = 0; i < count && clockControl.isEmpty(); ++i)
        {
            const juce::String name (snd_ctl_elem_list_get_name (list, i));
            if (! isClockControl (name))
                continue;

            snd_ctl_elem_info_t* info = nullptr;
            snd_ctl_elem_info_alloca (&info);
            snd_ctl_elem_info_set_numid (info, snd_ctl_elem_list_get_numid (list, i));
            if (snd_ctl_elem_info (ctl, info) != 0 || snd_ctl_elem_info_get_type (info) != SND_CTL_ELEM_TYPE_ENUMERATED)
                continue;

            clockControl = name;
            for (unsigned int item = 0; item < snd_ctl_elem_info_get_items (info); ++item)
            {
                // ALSA gives one item name per query, so the info is read again for each item. The
                // order must be kept, because a name's index plus one is its ID.
                snd_ctl_elem_info_set_item (info, item);
                snd_ctl_elem_info (ctl, info);
                clockNames.add (juce::String (juce::CharPointer_UTF8 (snd_ctl_elem_info_get_item_name (info))));
            }
        }
        snd_ctl_elem_list_free_space (list);
    }

    int card;
    snd_ctl_t* ctl = nullptr;
    snd_ctl_elem_id_t* clockElement = nullptr;
    juce::String clockControl;
    juce::StringArray clockNames;
    std::vector<double> rates;
    double momentaryRate = 0.0;

public:
    AlsaAudioDevice (const AlsaAudioDevice&) = delete;
    AlsaAudioDevice& operator= (const AlsaAudioDevice&) = delete;
};

class AlsaAudioSystem final : public AudioHardwareSystem
{
public:
    bool GetDeviceIDs (std::vector<uint32_t>& ids) override
    {
        ids.clear();
        // The walk starts from -1, and snd_card_next sets -1 again after the last card. Cards 0
        // and 2 give IDs 1 and 3. Having no cards still counts as success, with an empty list.
        int card = -1;
        while (snd_card_next (&card) == 0 && card >= 0)
            ids.push_back ((uint32_t) card + 1); // 0 is no device
        return true;
    }

    std::unique_ptr<CAHALAudioDevice> CreateDevice (uint32_t id) override
    {
        if (id == 0)
            return nullptr;
        return std::make_unique<AlsaAudioDevice> (id);
    }
};
} // namespace

std::unique_ptr<AudioHardwareSystem> createAlsaAudioHardwareSystem()
{
    return std::make_unique<AlsaAudioSystem>();
}
} // namespace UacLib
