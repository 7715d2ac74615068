// The graphics layer's records and codes.
#pragma once

#include "ngl/ngl_descriptors.h"
#include "ngl/ngl_enums.h"
#include "ngl/ngl_statistics.h"
