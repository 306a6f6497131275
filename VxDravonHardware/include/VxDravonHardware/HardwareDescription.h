#pragma once

// The hardware description is part of the unit's class.
#include <VxDravonHardware/Dravon.h>
