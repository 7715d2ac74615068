// What back ends share: registration with CreateContext, the current instance, the table as a
// value, the stubs and the matrix of which back end provides which slot.
//
// A back end library offers one registration call (for example `RegisterOpenGLBackend()`) that
// passes its factory to ngl::RegisterBackend; the library that links the back end makes that call
// before the first CreateContext. ngl/core itself knows no back end.
#pragma once

#include <cstdint>

#include "ngl/ngl_table.h"

struct NGL_instance;

namespace ngl {

// The four back ends; also the columns of the slot matrix.
enum class Backend : int32_t
{
    direct3d11 = 0,
    opengl4 = 1,
    vulkan = 2,
    direct3d12 = 3,
};
inline constexpr int32_t kBackendCount = 4;
const char* BackendName(Backend backend);

// The back end an API id builds; false for ids that build nothing (4, 5, 7 and any other).
bool BackendForApi(int32_t api, Backend& backend);

// Builds the back end for the descriptor: constructs its instance (whose base constructor makes
// it current), writes its functions into the table (InstallFunctions) and initialises it, reading
// the descriptor's platform handles. Returns false when initialisation fails; CreateContext then
// deletes the current instance and resets the table. Direct3D failures may raise instead.
using BackendFactory = bool (*)(const NGL_context_descriptor& descriptor);

// Registers the factory CreateContext uses for the back end; null unregisters. Returns the factory
// registered before, so that a test can put it back.
BackendFactory RegisterBackend(Backend backend, BackendFactory factory);

// The current instance if it belongs to the back end, else null.
NGL_instance* CurrentInstance(Backend backend);

namespace detail {
// What CurrentInstance() answers; only the instances' constructors and destructors change it.
extern NGL_instance* g_current_instance;
}  // namespace detail

// The current instance of whichever back end, or null. Inline: every draw and state request asks.
inline NGL_instance* CurrentInstance()
{
    return detail::g_current_instance;
}
// Deletes the current instance through its virtual destructor; nothing when there is none.
void DestroyCurrentInstance();

enum class Slot : uint32_t
{
#define NGL_SLOT_ENUM(slot, name, result, parameters) name = slot,
    NGL_FUNCTION_TABLE(NGL_SLOT_ENUM)
#undef NGL_SLOT_ENUM
};
inline constexpr uint32_t kSlotCount = 33;
const char* SlotName(Slot slot);

// The table as a value, one member per slot in slot order, named after the slot.
struct Functions
{
#define NGL_FUNCTIONS_MEMBER(slot, name, result, parameters) NGL_##name##_fn name = nullptr;
    NGL_FUNCTION_TABLE(NGL_FUNCTIONS_MEMBER)
#undef NGL_FUNCTIONS_MEMBER
};
static_assert(sizeof(Functions) == kSlotCount * sizeof(void (*)()), "one member per slot");

// The do-nothing stub of every slot.
const Functions& StubFunctions();
// A copy of what the table holds now.
Functions TableFunctions();
// True when both hold the same function in the slot.
bool SameFunction(const Functions& a, const Functions& b, Slot slot);

// Writes every slot: a null member gets the slot's stub.
void InstallAll(const Functions& functions);
void InstallStubs();

// Which back end provides which slot: its own function, the stub it installs itself, or none
// (it writes nothing, so the stub CreateContext installed stays).
//   slots 0, 1, 2, 29: stub on Direct3D 11 and OpenGL, own on Vulkan and Direct3D 12
//   3-9, 12, 14-21, 23, 27, 28: own everywhere
//   10, 11, 13: own on Direct3D 11 and OpenGL, none on Vulkan and Direct3D 12
//   22: stub on Direct3D 11 and Vulkan, own on OpenGL, none on Direct3D 12
//   24, 25: own on Direct3D 11 and OpenGL; Vulkan owns 24 and stubs 25; none on Direct3D 12
//   26: own on Direct3D 11 and OpenGL, stub on Vulkan and Direct3D 12
//   30, 31, 32: own on OpenGL and Vulkan, none on Direct3D 11 and Direct3D 12
enum class SlotUse
{
    own,
    stub,
    none,
};
SlotUse SlotUseOf(Backend backend, Slot slot);

// What every back end's constructor calls: writes the back end's own functions into its own
// slots (a null member gets the stub), stubs into its stub slots and nothing into its none slots.
void InstallFunctions(Backend backend, const Functions& own);

}  // namespace ngl
