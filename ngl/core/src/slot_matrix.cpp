// Which back end provides which slot of the table.
#include "ngl/ngl_backend.h"

namespace ngl {

namespace {

constexpr SlotUse O = SlotUse::own;
constexpr SlotUse S = SlotUse::stub;
constexpr SlotUse N = SlotUse::none;

// Rows in slot order; columns Direct3D 11, OpenGL 4, Vulkan, Direct3D 12.
constexpr SlotUse kMatrix[kSlotCount][kBackendCount] = {
    {S, S, O, O},  // 0 BeginCommandBuffer
    {S, S, O, O},  // 1 EndCommandBuffer
    {S, S, O, O},  // 2 SubmitCommandBuffer
    {O, O, O, O},  // 3 GenJob
    {O, O, O, O},  // 4 Begin
    {O, O, O, O},  // 5 NextSubpass
    {O, O, O, O},  // 6 End
    {O, O, O, O},  // 7 BlendState
    {O, O, O, O},  // 8 DepthState
    {O, O, O, O},  // 9 Draw
    {O, O, N, N},  // 10 DrawInstanced
    {O, O, N, N},  // 11 DrawIndirect
    {O, O, O, O},  // 12 Dispatch
    {O, O, N, N},  // 13 DispatchIndirect
    {O, O, O, O},  // 14 GenTexture
    {O, O, O, O},  // 15 GenVertexBuffer
    {O, O, O, O},  // 16 GenIndexBuffer
    {O, O, O, O},  // 17 ViewportScissor
    {O, O, O, O},  // 18 GetString
    {O, O, O, O},  // 19 GetInteger
    {O, O, O, O},  // 20 DeleteRenderers
    {O, O, O, O},  // 21 CustomAction
    {S, O, S, N},  // 22 LineWidth
    {O, O, O, O},  // 23 GetTextureContent
    {O, O, O, N},  // 24 GetVertexBufferContent
    {O, O, O, N},  // 25 ResizeTexture
    {O, O, S, S},  // 26 Flush
    {O, O, O, O},  // 27 Finish
    {O, O, O, O},  // 28 DestroyContext
    {S, S, O, O},  // 29 Barrier
    {N, O, O, N},  // 30 BeginStatistic
    {N, O, O, N},  // 31 EndStatistic
    {N, O, O, N},  // 32 GetStatistic
};

}  // namespace

SlotUse SlotUseOf(Backend backend, Slot slot)
{
    const auto row = static_cast<uint32_t>(slot);
    const auto column = static_cast<int32_t>(backend);
    if (row >= kSlotCount || column < 0 || column >= kBackendCount)
        return SlotUse::none;
    return kMatrix[row][column];
}

}  // namespace ngl
