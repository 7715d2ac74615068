// The driver's table without any target back end: a stage that passes the analysis stops at
// the target choice, so these tests see the driver and the front end alone.
#include "target_table.h"

const QXSTargetBackEnd* QXSFindTargetBackEnd(int32_t)
{
    return nullptr;
}
