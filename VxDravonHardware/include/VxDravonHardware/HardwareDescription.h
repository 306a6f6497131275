#pragma once

#include <VxCommon/VersionNumber.h>
#include <VxDravonHardware/HardwareIndexDictionary.h>
#include <VxDravonHardware/SymbolicIndex.h>

#include <set>
#include <vector>

namespace dravon
{
/** The type byte of the identification reply. */
using DeviceType = juce::int32;
/** The host product of an embedded engine (type 9); the reply's 255 arrives as -1. */
using EmbeddedProductType = juce::int32;
/** A memory bank of the unit: 0 is the cabinet bank, user impulse responses live in 1 to 4. */
using Banks = juce::int32;

using ParameterDictionary = HardwareIndexDictionary<symbolic::ParameterIndex>;
using SetupDictionary = HardwareIndexDictionary<symbolic::SetupIndex>;
using InfoDictionary = HardwareIndexDictionary<symbolic::InfoIndex>;
using StringDictionary = HardwareIndexDictionary<symbolic::StringIndex>;

/** A connected unit. This header holds what is known of a unit's model. */
class Dravon
{
public:
    /** The model code: 1 ZP-110, 2 ZP-220, 3 Lunet, 4 Tessel, 6 Orvel, 7 Pivar, 9 embedded
        engine, 14 Marquen Lyrel; 0 while the unit is not identified. */
    using Type = juce::int32;

    enum PlayMode : juce::int32
    {
        simulation = 0,
        arcade = 1,
        userImpulseResponse = 2
    };

    struct FullType
    {
        Type type = 0;
        EmbeddedProductType embeddedProductType = 0;

        friend bool operator== (const FullType& a, const FullType& b) noexcept
        {
            return a.type == b.type && a.embeddedProductType == b.embeddedProductType;
        }
        friend bool operator!= (const FullType& a, const FullType& b) noexcept { return ! (a == b); }
        friend bool operator< (const FullType& a, const FullType& b) noexcept
        {
            return a.type != b.type ? a.type < b.type : a.embeddedProductType < b.embeddedProductType;
        }
    };

    static constexpr FullType ZP110 { 1, 0 };
    static constexpr FullType ZP220 { 2, 0 };
    static constexpr FullType Lunet { 3, 0 };
    static constexpr FullType Tessel { 4, 0 };
    static constexpr FullType Orvel { 6, 0 };
    static constexpr FullType Pivar { 7, 0 };
    static constexpr FullType MarquenLyrel { 14, 0 };
    static constexpr FullType TSKR { 9, 3 };
    static constexpr FullType OsprinQ1 { 9, 4 };
    static constexpr FullType OsprinQ2 { 9, 6 };
    static constexpr FullType VostrelTestBench { 9, 7 };
    static constexpr FullType Vostrel { 9, 8 };
    static constexpr FullType Calderin { 9, 9 };
    static constexpr FullType DravonEmbedded { 9, 127 };
    static constexpr FullType DravonEmbeddedGeneric { 9, -1 };

    static const std::vector<FullType> AllDravons;

    /** What is known of one unit. Copies share the process-wide dictionaries. */
    struct HardwareDescription
    {
        juce::String name;
        juce::int32 parameterCount = 0;
        juce::int32 setupCount = 0;
        juce::int32 infoCount = 0;
        juce::int32 presetCount = 0;
        juce::int32 presetListSize = 0;
        juce::int32 cabinetSlotCount = 0;
        juce::int32 channelCount = 0;
        Type type = 0;
        juce::String serialNumber;
        juce::String channelSerial;
        juce::int32 identificationState = 1;
        common::VersionNumber bootLoaderVersion;
        common::VersionNumber firmwareVersion;
        juce::int32 sampleRate = 48000;
        juce::Time buildDate { 0 };
        bool hasBuildDate = false;
        bool canUpgradeFirmware = true;
        bool hasUserIRs = true;
        bool canReadUserIRs = true;
        juce::int32 userIRLayout = 0;
        std::set<PlayMode> playModes;
        juce::int32 extendedSpeakerNames = 0;
        const ParameterDictionary* parameterDictionary = nullptr;
        const SetupDictionary* setupDictionary = nullptr;
        const InfoDictionary* infoDictionary = nullptr;
        const StringDictionary* stringDictionary = nullptr;
        bool isEmbedded = false;
        EmbeddedProductType embeddedProductType = -1;
        bool isTSKR = false;
        juce::int32 presetInstanceCount = 0;
        FullType fullType {};
        std::vector<Banks> banks;

        /** Points the dictionaries at the model's set for `type` (and `embeddedProductType`
            on embedded engines), then sets the three counts. A type without a set keeps the
            earlier pointers. */
        void buildIndexDictionaries();

        /** The embedded engine's part of the above. */
        void buildEmbeddedDictionaries();
    };
};
} // namespace dravon
