#pragma once

// Subjects and observers are one framework, declared together.
#include <VxCommon/Observer.h>
