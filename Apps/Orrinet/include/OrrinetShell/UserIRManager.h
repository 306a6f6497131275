#pragma once

// The tab lives with its options and slot list.
#include <OrrinetShell/user_ir_manager/UserIRManager.h>
