#pragma once
// All math types of the scene asset core.

#include "qxc/aabb.h"
#include "qxc/math_utils.h"
#include "qxc/matrix4x4.h"
#include "qxc/quaternion.h"
#include "qxc/vector.h"
