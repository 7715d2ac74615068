/*
 * Keeps one plain counter without locking; Take returns the value from before its increment, so
 * results after Reset run 0, 1, 2.
 */
#include "scene5/frustum_cull_count.h"

namespace VTRL::FrustumCullCount {

namespace {

uint32_t g_count = 0;

}  // namespace

uint32_t Take()
{
    return g_count++;
}

void Release()
{
    if (g_count > 0)
        --g_count;
}

void Reset()
{
    g_count = 0;
}

uint32_t Get()
{
    return g_count;
}

}  // namespace VTRL::FrustumCullCount
