// A back end for tests: it keeps real id lists, answers the properties a test sets, calls each
// job's shader callback as renderer creation does, and logs every table call with its arguments.
// It is reached through CreateContext while a RecordingBackend object lives: that object stands
// in for every back end (API ids 0, 1, 2, 3 and 6; the other ids still build nothing).
//
// One RecordingBackend at a time, on the test's thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ngl/ngl_backend.h"

namespace ngl::testing {

// One table call. The text is the slot's name and its arguments in slot order, then " = " and
// the result for slots that give one, for example "Draw(0, 2, 7, 1, [1], 0, 2)" or
// "GenVertexBuffer(0, stride 12, sum 30, count 3, data) = true, 0" (result, id written back).
// Records are shown by their main fields; enumerations as their codes.
struct RecordedCall
{
    Slot slot = Slot::BeginCommandBuffer;
    std::string text;
    // Draws and dispatches: one entry per entry of the renderer's uniform list, holding the bytes
    // of one element of its declared type; empty for a null pointer or an undeclared type.
    std::vector<std::vector<uint8_t>> uniform_values;
    // Barrier: copies of the two lists.
    std::vector<NGL_texture_barrier> texture_barriers;
    std::vector<NGL_buffer_barrier> buffer_barriers;
};

// One call of a job's m_load_shader_callback, with what the callback filled in.
struct ShaderLoad
{
    uint32_t job = 0;
    uint32_t subpass = 0;
    uint32_t shader_code = 0;
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    std::vector<NGL_shader_uniform> uniforms;
};

// Read when CreateContext builds the instance.
struct RecordingSettings
{
    // What GetInteger(NGL_API) answers (0, 1, 2, 3, 6 or 7); -1 answers the descriptor's id.
    int32_t api = -1;
    // Property values over the defaults (strings: "Recording" for 0, "Vantrel" for 3,
    // "Recording back end" for 4, "RGBA8" for 29, "D24" for 30; integers: the descriptor's
    // version for 1 and 2, 8888 for 29, 24 for 30, 0 elsewhere).
    std::map<int32_t, int32_t> integers;
    std::map<int32_t, std::string> strings;
    // The back end creates texture 0, the system colour buffer, during initialisation.
    bool creates_system_color_texture = true;
    // Initialisation reports failure, so CreateContext returns false.
    bool fails_initialisation = false;
    // Shader codes whose renderers fail to build after the shader callback ran.
    std::set<int32_t> failing_shader_codes;
};

class RecordingBackend
{
public:
    // Registers the recording factory for every back end.
    explicit RecordingBackend(RecordingSettings settings = {});
    // Deletes a recording instance that is still current, resets the table to the stubs and puts
    // back the factories registered before.
    ~RecordingBackend();
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;

    RecordingSettings& Settings() { return m_settings; }

    const std::vector<RecordedCall>& Calls() const { return m_calls; }
    std::vector<std::string> CallTexts() const;
    const std::vector<ShaderLoad>& ShaderLoads() const { return m_shader_loads; }
    void ClearCalls();

    // Used by the back end's functions.
    void Record(RecordedCall call) { m_calls.push_back(std::move(call)); }
    void RecordShaderLoad(ShaderLoad load) { m_shader_loads.push_back(std::move(load)); }

private:
    RecordingSettings m_settings;
    std::vector<RecordedCall> m_calls;
    std::vector<ShaderLoad> m_shader_loads;
    BackendFactory m_previous_factories[kBackendCount] = {};
};

}  // namespace ngl::testing
