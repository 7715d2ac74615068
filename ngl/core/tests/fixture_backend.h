// A back end for the core's own tests: it declares one column of the slot matrix and its own
// functions only say which slot was called.
#pragma once

#include <stdexcept>
#include <type_traits>

#include "ngl/ngl_backend.h"
#include "ngl/ngl_objects.h"

namespace fixture {

inline int g_last_slot = -1;
inline int g_destroyed = 0;

// The function of slot `Number` in a set of functions tagged `Set`.
template <int Set, int Number, typename Function>
struct Marker;

template <int Set, int Number, typename Result, typename... Parameters>
struct Marker<Set, Number, Result (*)(Parameters...)>
{
    static Result Call(Parameters...)
    {
        g_last_slot = Number;
        if constexpr (std::is_same_v<Result, bool>)
            return true;
        else if constexpr (std::is_same_v<Result, const char*>)
            return "own";
        else if constexpr (!std::is_void_v<Result>)
            return Result{7};
    }
};

template <int Set>
ngl::Functions MarkerFunctions()
{
    ngl::Functions functions;
#define FIXTURE_MARKER(slot, name, result, parameters) functions.name = &Marker<Set, slot, NGL_##name##_fn>::Call;
    NGL_FUNCTION_TABLE(FIXTURE_MARKER)
#undef FIXTURE_MARKER
    return functions;
}

// The functions a fixture back end installs as its own.
inline const ngl::Functions& OwnFunctions()
{
    static const ngl::Functions functions = MarkerFunctions<0>();
    return functions;
}

struct Instance : NGL_instance
{
    using NGL_instance::NGL_instance;
    ~Instance() override { ++g_destroyed; }
};

// Builds an instance for the column and fills the table as a back end's constructor does.
inline void Build(ngl::Backend backend)
{
    new Instance(backend);  // owned by the current-instance pointer
    ngl::InstallFunctions(backend, OwnFunctions());
}

template <ngl::Backend Column>
bool Succeeding(const NGL_context_descriptor&)
{
    Build(Column);
    return true;
}

template <ngl::Backend Column>
bool Failing(const NGL_context_descriptor&)
{
    Build(Column);
    return false;
}

template <ngl::Backend Column>
bool Throwing(const NGL_context_descriptor&)
{
    Build(Column);
    throw std::runtime_error("device lost");
}

// Reports success without building anything.
inline bool Hollow(const NGL_context_descriptor&)
{
    return true;
}

inline constexpr ngl::Backend kColumns[] = {ngl::Backend::direct3d11, ngl::Backend::opengl4, ngl::Backend::vulkan,
                                            ngl::Backend::direct3d12};

// Registers factories for a test and puts the process-wide state back afterwards.
class Registrations
{
public:
    Registrations()
    {
        for (ngl::Backend backend : kColumns)
            m_saved[static_cast<int>(backend)] = ngl::RegisterBackend(backend, nullptr);
        m_log = NGL_log_callback;
    }
    ~Registrations()
    {
        ngl::DestroyCurrentInstance();
        ngl::InstallStubs();
        for (ngl::Backend backend : kColumns)
            ngl::RegisterBackend(backend, m_saved[static_cast<int>(backend)]);
        NGL_log_callback = m_log;
    }

private:
    ngl::BackendFactory m_saved[ngl::kBackendCount] = {};
    NGL_log_function m_log = nullptr;
};

}  // namespace fixture
