#pragma once
// Everything of the core runtime library.
#include "hexrt/format.h"
#include "hexrt/json.h"
#include "hexrt/log.h"
#include "hexrt/require.h"
#include "hexrt/result.h"
#include "hexrt/timer.h"
