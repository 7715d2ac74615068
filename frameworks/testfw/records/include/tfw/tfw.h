#pragma once
// Every test framework record.

#include "tfw/api_definition.h"
#include "tfw/descriptor.h"
#include "tfw/result.h"
#include "tfw/serializable.h"
