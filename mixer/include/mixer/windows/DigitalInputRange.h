#pragma once

#include <mixer/SystemModel.h>

namespace digitalinputs
{
/** Whether the digital channel of this index (counted over all optical inputs) carries audio
    with the ports' current formats: each port gives 8 channels up to 48 kHz and 4 above, a
    port in S/PDIF format only its first two, starting at 8 × its number. `ports` is the
    product's number of optical inputs. */
bool isInActiveRange (const SystemModel&, int ports, unsigned index);
} // namespace digitalinputs
