// Back-end registration, the current instance and CreateContext.
#include "ngl/ngl_backend.h"
#include "ngl/ngl_objects.h"
#include "current_instance.h"

namespace ngl {

namespace {

// A null entry means that no factory is registered for that back end, which CreateBackend reports
// instead of calling it.
BackendFactory g_factories[kBackendCount] = {};

// One pointer per back end; only the one of the back end CreateContext built is non-null.
NGL_instance* g_instances[kBackendCount] = {};

// Guards the array indexes in this file, since a Backend can be cast from any integer.
bool IsValid(Backend backend)
{
    const auto index = static_cast<int32_t>(backend);
    return index >= 0 && index < kBackendCount;
}

// Leaves the state of a failed CreateContext: no instance, every slot its stub.
void Abandon()
{
    // A factory can fail after its instance has registered itself, so there may be one to delete;
    // deleting null does nothing.
    DestroyCurrentInstance();
    InstallStubs();
}

}  // namespace

namespace detail {
// A copy of the first non-null entry of g_instances, recomputed by SetCurrentInstance after each
// change.
NGL_instance* g_current_instance = nullptr;
}  // namespace detail

const char* BackendName(Backend backend)
{
    switch (backend) {
    case Backend::direct3d11: return "Direct3D 11";
    case Backend::opengl4: return "OpenGL 4";
    case Backend::vulkan: return "Vulkan";
    case Backend::direct3d12: return "Direct3D 12";
    }
    return "unknown";
}

// Leaves backend unwritten when it returns false, so the result must be tested before backend is
// read.
bool BackendForApi(int32_t api, Backend& backend)
{
    switch (api) {
    case NGL_OPENGL:
    case NGL_OPENGL_ES: backend = Backend::opengl4; return true;
    case NGL_DIRECT3D_11: backend = Backend::direct3d11; return true;
    case NGL_DIRECT3D_12: backend = Backend::direct3d12; return true;
    case NGL_VULKAN: backend = Backend::vulkan; return true;
    default: return false;
    }
}

// Returns the replaced factory so that a caller can put it back; a null factory takes the
// registration away. An invalid back end changes nothing and gives null, the same answer as an
// empty entry.
BackendFactory RegisterBackend(Backend backend, BackendFactory factory)
{
    if (!IsValid(backend))
        return nullptr;
    BackendFactory previous = g_factories[static_cast<int32_t>(backend)];
    g_factories[static_cast<int32_t>(backend)] = factory;
    return previous;
}

NGL_instance* CurrentInstance(Backend backend)
{
    return IsValid(backend) ? g_instances[static_cast<int32_t>(backend)] : nullptr;
}

// Nothing is reset here, because the destructor of NGL_instance calls SetCurrentInstance with null
// and so clears the pointers.
void DestroyCurrentInstance()
{
    delete CurrentInstance();
}

void SetCurrentInstance(Backend backend, NGL_instance* instance)
{
    if (!IsValid(backend))
        return;
    g_instances[static_cast<int32_t>(backend)] = instance;
    // The first one set, should several be.
    detail::g_current_instance = nullptr;
    // Array order decides, not the order of creation; removing one instance can make another one
    // current.
    for (NGL_instance* set : g_instances) {
        if (set) {
            detail::g_current_instance = set;
            break;
        }
    }
}

namespace {

bool CreateBackend(const NGL_context_descriptor& descriptor)
{
    Backend backend;
    if (!BackendForApi(descriptor.m_api, backend)) {
        NGL_log_callback("!!!error: no graphics back end for API id %d.", static_cast<int>(descriptor.m_api));
        return false;
    }
    const BackendFactory factory = g_factories[static_cast<int32_t>(backend)];
    if (!factory) {
        NGL_log_callback("!!!error: the %s back end is not built into this program.", BackendName(backend));
        return false;
    }
    bool initialised = false;
    try {
        initialised = factory(descriptor);
    } catch (...) {
        // Cleaning up before the exception passes on lets a caller that catches it try
        // CreateContext again.
        Abandon();
        throw;
    }
    // A factory's true is not enough: the instance must be registered under the very back end that
    // was asked for.
    if (!initialised || !CurrentInstance(backend)) {
        NGL_log_callback("!!!error: the %s back end could not be initialised.", BackendName(backend));
        Abandon();
        return false;
    }
    return true;
}

}  // namespace

}  // namespace ngl

bool CreateContext(const NGL_context_descriptor& descriptor)
{
    // Taken over before the checks, so that a refusal already reaches the new function.
    if (descriptor.m_log_function)
        NGL_log_callback = descriptor.m_log_function;
    // Must come before InstallStubs, which would overwrite the slots of the living context.
    if (ngl::CurrentInstance()) {
        NGL_log_callback("!!!error: CreateContext: a context exists already.");
        return false;
    }
    // InstallFunctions leaves slots marked none as they are, so what an earlier back end put there
    // has to be wiped first.
    ngl::InstallStubs();
    return ngl::CreateBackend(descriptor);
}
