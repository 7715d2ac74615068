#include "vk_fixture.h"
