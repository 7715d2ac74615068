// Installing the recording back end and building its instance.
#include "ngl/testing/recording_backend.h"

#include <stdexcept>

#include "recording_objects.h"

namespace ngl::testing {

namespace {

// The registered factory is a plain function without a context argument, so it finds its recorder
// here. Set by the constructor and cleared by the destructor.
RecordingBackend* g_recorder = nullptr;

// The constructor and destructor both walk this list, so that each factory replaced is also put
// back.
constexpr Backend kBackends[kBackendCount] = {Backend::direct3d11, Backend::opengl4, Backend::vulkan,
                                              Backend::direct3d12};

// Runs before ApplySettings, so that a test's values replace these.
void SetDefaultProperties(RecordingInstance& instance, const NGL_context_descriptor& descriptor)
{
    instance.m_strings[NGL_API] = "Recording";
    instance.m_strings[NGL_VENDOR] = "Vantrel";
    instance.m_strings[NGL_RENDERER] = "Recording back end";
    instance.m_strings[NGL_SYSTEM_COLOR_FORMAT] = "RGBA8";
    instance.m_strings[NGL_SYSTEM_DEPTH_FORMAT] = "D24";
    instance.m_integers[NGL_API] = descriptor.m_api;
    instance.m_integers[NGL_MAJOR_VERSION] = descriptor.m_major_version;
    instance.m_integers[NGL_MINOR_VERSION] = descriptor.m_minor_version;
    instance.m_integers[NGL_SYSTEM_COLOR_FORMAT] = 8888;
    instance.m_integers[NGL_SYSTEM_DEPTH_FORMAT] = 24;
}

void ApplySettings(RecordingInstance& instance, const RecordingSettings& settings)
{
    // A negative value keeps the descriptor's id. The integers below are applied later, so an
    // entry there for NGL_API wins over this one.
    if (settings.api >= 0)
        instance.m_integers[NGL_API] = settings.api;
    for (const auto& [property, value] : settings.integers) {
        // Keys outside the property range are skipped, as they would index past the instance's
        // arrays.
        if (property >= 0 && property < NGL_PROPERTY_COUNT)
            instance.m_integers[property] = value;
    }
    for (const auto& [property, value] : settings.strings) {
        if (property >= 0 && property < NGL_PROPERTY_COUNT)
            instance.m_strings[property] = value;
    }
}

bool CreateRecordingInstance(const NGL_context_descriptor& descriptor)
{
    Backend backend;
    // Refuses before anything is allocated: no recorder is active, or the API id belongs to no
    // back end.
    if (!g_recorder || !BackendForApi(descriptor.m_api, backend))
        return false;
    // Owned from here on by the current-instance pointer: DestroyContext, or CreateContext on
    // failure, deletes it.
    auto* instance = new RecordingInstance(backend, *g_recorder);
    // The table is filled even when the settings make initialisation fail at the end.
    InstallAll(RecordingFunctions());

    instance->m_context_descriptor = descriptor;
    SetDefaultProperties(*instance, descriptor);
    ApplySettings(*instance, g_recorder->Settings());
    // The instance is new and this is its first texture, which is how the screen gets id 0.
    // Without it, id 0 is free for the first texture a test generates.
    if (g_recorder->Settings().creates_system_color_texture) {
        auto screen = std::make_unique<RecordingTexture>();
        screen->m_descriptor.m_name = "system color buffer";
        screen->m_descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        screen->m_descriptor.m_is_renderable = true;
        screen->m_descriptor.m_width = static_cast<uint32_t>(descriptor.m_system_width);
        screen->m_descriptor.m_height = static_cast<uint32_t>(descriptor.m_system_height);
        screen->m_descriptor.m_readable = descriptor.m_system_color_buffer_readable;
        instance->m_textures.Append(std::move(screen));
    }
    // Failure is reported only after everything is built, so CreateContext has a complete instance
    // to delete.
    return !g_recorder->Settings().fails_initialisation;
}

}  // namespace

RecordingBackend* ActiveRecorder()
{
    return g_recorder;
}

RecordingBackend::RecordingBackend(RecordingSettings settings) : m_settings(std::move(settings))
{
    // Thrown before any global changes, so the first recorder keeps working; the destructor does
    // not run for an object whose constructor threw.
    if (g_recorder)
        throw std::logic_error("one RecordingBackend at a time");
    g_recorder = this;
    // RegisterBackend returns the factory it replaces, kept under the back end's own index for the
    // destructor.
    for (Backend backend : kBackends)
        m_previous_factories[static_cast<int32_t>(backend)] = RegisterBackend(backend, &CreateRecordingInstance);
}

RecordingBackend::~RecordingBackend()
{
    // The cast is null when no instance is current or when it belongs to another back end, which
    // is then left alone. A recording instance refers to this object, so it must go before the
    // members do.
    if (dynamic_cast<RecordingInstance*>(CurrentInstance())) {
        DestroyCurrentInstance();
        InstallStubs();
    }
    for (Backend backend : kBackends)
        RegisterBackend(backend, m_previous_factories[static_cast<int32_t>(backend)]);
    // Cleared last, so that calls made while the instance is torn down still find the recorder.
    g_recorder = nullptr;
}

std::vector<std::string> RecordingBackend::CallTexts() const
{
    std::vector<std::string> texts;
    texts.reserve(m_calls.size());
    for (const RecordedCall& call : m_calls)
        texts.push_back(call.text);
    return texts;
}

// Empties both logs but leaves the settings, the id lists and the renderers already built, so a
// later draw that reuses a renderer adds no new shader load.
void RecordingBackend::ClearCalls()
{
    m_calls.clear();
    m_shader_loads.clear();
}

}  // namespace ngl::testing
