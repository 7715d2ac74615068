// The table's slots, their stubs and the table as a value.
#include <iterator>
#include <type_traits>

#include "ngl/ngl_backend.h"

namespace {

// Left undefined, so that a slot type which is not a plain function pointer fails to compile.
template <typename Function>
struct Stub;

template <typename Result, typename... Parameters>
struct Stub<Result (*)(Parameters...)>
{
    // Takes the slot's exact parameters and ignores them. The result is value-initialised, so
    // pointers come back null and numbers 0.
    static Result Call(Parameters...)
    {
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
};

// The initial NGL_log_callback, so that code can log before CreateContext without testing for
// null.
void LogNothing(const char*, ...) {}

// The list names every slot once, in slot order.
constexpr uint32_t kListedSlots[] = {
#define NGL_LISTED_SLOT(slot, name, result, parameters) slot,
    NGL_FUNCTION_TABLE(NGL_LISTED_SLOT)
#undef NGL_LISTED_SLOT
};

constexpr bool ListedInSlotOrder()
{
    for (uint32_t i = 0; i < std::size(kListedSlots); ++i) {
        if (kListedSlots[i] != i)
            return false;
    }
    // Catches a list that is in order but ends too early.
    return std::size(kListedSlots) == ngl::kSlotCount;
}
static_assert(ListedInSlotOrder(), "NGL_FUNCTION_TABLE lists slots 0 to 32 in order");

}  // namespace

// Every slot starts out at its stub, so a call before CreateContext does nothing instead of going
// through a null pointer.
#define NGL_DEFINE_SLOT(slot, name, result, parameters) NGL_##name##_fn name = &Stub<NGL_##name##_fn>::Call;
NGL_FUNCTION_TABLE(NGL_DEFINE_SLOT)
#undef NGL_DEFINE_SLOT

NGL_log_function NGL_log_callback = &LogNothing;

namespace ngl {

const char* SlotName(Slot slot)
{
    switch (slot) {
#define NGL_SLOT_NAME(slot, name, result, parameters) \
    case Slot::name: return #name;
        NGL_FUNCTION_TABLE(NGL_SLOT_NAME)
#undef NGL_SLOT_NAME
    }
    // Reached only for a value that is no listed slot.
    return "";
}

const Functions& StubFunctions()
{
    // Filled once, on the first call, and shared by reference afterwards.
    static const Functions stubs = [] {
        Functions functions;
#define NGL_STUB_MEMBER(slot, name, result, parameters) functions.name = &Stub<NGL_##name##_fn>::Call;
        NGL_FUNCTION_TABLE(NGL_STUB_MEMBER)
#undef NGL_STUB_MEMBER
        return functions;
    }();
    return stubs;
}

Functions TableFunctions()
{
    Functions functions;
// The leading :: picks the global slot; the result is a copy that later installs do not change.
#define NGL_READ_SLOT(slot, name, result, parameters) functions.name = ::name;
    NGL_FUNCTION_TABLE(NGL_READ_SLOT)
#undef NGL_READ_SLOT
    return functions;
}

bool SameFunction(const Functions& a, const Functions& b, Slot slot)
{
    switch (slot) {
#define NGL_COMPARE_SLOT(slot, name, result, parameters) \
    case Slot::name: return a.name == b.name;
        NGL_FUNCTION_TABLE(NGL_COMPARE_SLOT)
#undef NGL_COMPARE_SLOT
    }
    return false;
}

// Writes every slot, whatever the slot matrix says, and puts the stub where a member is null, so
// that no slot is left null.
void InstallAll(const Functions& functions)
{
    const Functions& stubs = StubFunctions();
#define NGL_WRITE_SLOT(slot, name, result, parameters) ::name = functions.name ? functions.name : stubs.name;
    NGL_FUNCTION_TABLE(NGL_WRITE_SLOT)
#undef NGL_WRITE_SLOT
}

void InstallStubs()
{
    InstallAll(StubFunctions());
}

// The slot matrix decides: an own slot takes the given function, or the stub if that is null; a
// stub slot gets the stub even if a function is given; a none slot keeps what it holds. LineWidth,
// for example, is own for OpenGL 4, stub for Vulkan and untouched for Direct3D 12.
void InstallFunctions(Backend backend, const Functions& own)
{
    const Functions& stubs = StubFunctions();
#define NGL_INSTALL_SLOT(slot, name, result, parameters)                   \
    switch (SlotUseOf(backend, Slot::name)) {                             \
    case SlotUse::own: ::name = own.name ? own.name : stubs.name; break;  \
    case SlotUse::stub: ::name = stubs.name; break;                       \
    case SlotUse::none: break;                                            \
    }
    NGL_FUNCTION_TABLE(NGL_INSTALL_SLOT)
#undef NGL_INSTALL_SLOT
}

}  // namespace ngl
