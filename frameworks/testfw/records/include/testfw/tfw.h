#pragma once
// Every test framework record.

#include "testfw/api_definition.h"
#include "testfw/descriptor.h"
#include "testfw/result.h"
#include "testfw/serializable.h"
