/*
 * Generates, by macro, accessor classes whose static getInstance() hands out a shared read-only
 * dictionary, so callers hold a const reference and own nothing. Each model name is pasted into
 * three class names: Orvel gives OrvelParameterIndexDictionary, OrvelSetupIndexDictionary and
 * OrvelInfoIndexDictionary. A model added to the list therefore needs three getInstance()
 * definitions before code calling them links.
 */
#pragma once

#include <VxDravonHardware/HardwareDescription.h>

namespace dravon
{
// One process-wide dictionary per model, filled on first need and never destroyed.
#define VX_DRAVON_MODEL_DICTIONARY(ClassName, DictionaryType) \
    class ClassName                                            \
    {                                                          \
    public:                                                    \
        static const DictionaryType& getInstance();            \
    };

// Stands outside the per-model set, so one string dictionary serves without regard to model.
VX_DRAVON_MODEL_DICTIONARY (StringParameterDictionary, StringDictionary)

#define VX_DRAVON_MODEL_SET(Model)                                           \
    VX_DRAVON_MODEL_DICTIONARY (Model##ParameterIndexDictionary, ParameterDictionary) \
    VX_DRAVON_MODEL_DICTIONARY (Model##SetupIndexDictionary, SetupDictionary)         \
    VX_DRAVON_MODEL_DICTIONARY (Model##InfoIndexDictionary, InfoDictionary)

VX_DRAVON_MODEL_SET (LunetTessel)
VX_DRAVON_MODEL_SET (Orvel)
VX_DRAVON_MODEL_SET (Pivar)
VX_DRAVON_MODEL_SET (MarquenLyrel)
VX_DRAVON_MODEL_SET (EmbeddedTSKR)
VX_DRAVON_MODEL_SET (EmbeddedOsprin)
VX_DRAVON_MODEL_SET (DravonEmbedded)
VX_DRAVON_MODEL_SET (Vostrel)
VX_DRAVON_MODEL_SET (GenericEmbedded)

#undef VX_DRAVON_MODEL_SET
#undef VX_DRAVON_MODEL_DICTIONARY
} // namespace dravon
