// The recording back end's table functions: each logs its call, then keeps the id lists and the
// job state up to date as a real back end would (the state requests, the property slots and
// DestroyContext as the shared ones).
#include <algorithm>
#include <cstring>
#include <sstream>

#include "call_text.h"
#include "ngl/ngl_shared_slots.h"
#include "recording_objects.h"

namespace ngl::testing {

namespace {

// Null when there is no current instance; the functions below test for that and still log their
// call.
RecordingInstance* Instance()
{
    return Current<RecordingInstance>();
}

// Null for an unknown id as well as for a missing instance, so callers need a single test.
RecordingJob* FindJob(uint32_t job)
{
    RecordingInstance* instance = Instance();
    return instance ? instance->m_jobs.Find(job) : nullptr;
}

// The log belongs to the recorder, not the instance, so it stays readable after DestroyContext.
// Without an active recorder the call is dropped.
void Record(RecordedCall call)
{
    if (RecordingBackend* recorder = ActiveRecorder())
        recorder->Record(std::move(call));
}

// The bytes of each uniform value the renderer's uniform list declares.
std::vector<std::vector<uint8_t>> CopyUniformValues(const RecordingRenderer* renderer, const void** values)
{
    // Without a renderer there is no uniform list to give the sizes, so nothing is copied.
    std::vector<std::vector<uint8_t>> copies;
    if (!renderer)
        return copies;
    // Adds an entry even for a null value, so that positions match the uniform list: two uniforms
    // with a null second value give two entries, the second empty. The values array must be at
    // least as long as the list.
    for (size_t i = 0; i < renderer->m_uniforms.size(); ++i) {
        const void* value = values ? values[i] : nullptr;
        const uint32_t size = NGL_uniform_value_size(renderer->m_uniforms[i].m_format);
        std::vector<uint8_t> bytes(value ? size : 0);
        if (!bytes.empty())
            std::memcpy(bytes.data(), value, bytes.size());
        copies.push_back(std::move(bytes));
    }
    return copies;
}

// Adds the layout sums of the buffers found. A buffer listed twice counts twice, so a sum of 30
// gives 60; unknown ids add nothing. The sum is unsigned, so overflow wraps before the cast to the
// signed key field.
int32_t LayoutSum(uint32_t count, const uint32_t* buffers)
{
    RecordingInstance* instance = Instance();
    uint32_t sum = 0;
    for (uint32_t i = 0; instance && buffers && i < count; ++i) {
        if (const RecordingVertexBuffer* buffer = instance->m_vertex_buffers.Find(buffers[i]))
            sum += buffer->m_layout_sum;
    }
    return static_cast<int32_t>(sum);
}

// Selects the renderer of a draw or dispatch, building it on first use.
RecordingRenderer* PrepareRenderer(uint32_t job_id, uint32_t shader_code, int32_t layout_sum)
{
    RecordingJob* job = FindJob(job_id);
    if (!job)
        return nullptr;
    // The request must be complete before Renderer() is called, because CreateRenderer takes the
    // shader code and layout sum from it.
    job->m_requested_state.m_shader_code = static_cast<int32_t>(shader_code);
    job->m_requested_state.m_layout_sum = layout_sum;
    RecordingRenderer* renderer = job->Renderer();
    // Stored even when null, so a failed build does not leave the previous draw's renderer as the
    // current one. The applied state then stays as it was.
    job->m_current_renderer = renderer;
    if (renderer)
        job->m_applied_state = job->m_requested_state;
    return renderer;
}

// Common end of the three draw calls. The text must already hold all its arguments, since Done()
// closes the list here.
void RecordDraw(CallText& text, uint32_t job, uint32_t shader_code, uint32_t vertex_buffer_count,
                const uint32_t* vertex_buffers, const void** uniform_values)
{
    // Comes before the copy below, which needs the renderer's uniform list to know how many bytes
    // to read. A shader load caused by this draw is therefore recorded before the draw itself.
    RecordingRenderer* renderer =
        PrepareRenderer(job, shader_code, LayoutSum(vertex_buffer_count, vertex_buffers));
    RecordedCall call = text.Done();
    call.uniform_values = CopyUniformValues(renderer, uniform_values);
    Record(std::move(call));
}

// Writes the arguments the three draw calls share and requests the primitive and cull mode. It has
// to run before RecordDraw, which picks the renderer from the requested state. Returning the text
// lets a caller append its own arguments.
CallText& DrawArguments(CallText& text, uint32_t job, NGL_primitive primitive, uint32_t shader_code,
                        uint32_t vertex_buffer_count, const uint32_t* vertex_buffers, uint32_t index_buffer,
                        NGL_cull_mode cull)
{
    if (RecordingJob* found = FindJob(job)) {
        found->m_requested_state.m_primitive = primitive;
        found->m_requested_state.m_cull_mode = cull;
    }
    // The vertex buffer count is logged ahead of the list, so it shows even when the list pointer
    // is null. Two buffers 4 and 5 read "2, [4, 5]".
    return text.Arg(job)
        .Arg(primitive)
        .Arg(shader_code)
        .Arg(vertex_buffer_count)
        .List(vertex_buffers, vertex_buffer_count)
        .Arg(index_buffer)
        .Arg(cull);
}

void BeginCommandBuffer(uint32_t command_buffer)
{
    // Command buffers have no state in this back end; the call is logged and the id is not
    // checked.
    Record(CallText(Slot::BeginCommandBuffer).Arg(command_buffer).Done());
}

void EndCommandBuffer(uint32_t command_buffer)
{
    Record(CallText(Slot::EndCommandBuffer).Arg(command_buffer).Done());
}

void SubmitCommandBuffer(uint32_t command_buffer)
{
    Record(CallText(Slot::SubmitCommandBuffer).Arg(command_buffer).Done());
}

uint32_t GenJob(const NGL_job_descriptor& descriptor)
{
    RecordingInstance* instance = Instance();
    // The answer when no instance is current; the call is logged all the same.
    uint32_t id = NGL_REFUSED_ID;
    if (instance) {
        // The id is the list's size before the append, so the first job gets 0 and the second 1.
        // The job keeps it to label its shader loads.
        id = instance->m_jobs.Size();
        instance->m_jobs.Append(std::make_unique<RecordingJob>(descriptor, id, instance->m_recorder));
    }
    // A job is logged under its first subpass's name, or an empty one when it has no subpasses.
    const std::string name = descriptor.m_subpasses.empty() ? "" : descriptor.m_subpasses[0].m_name;
    Record(CallText(Slot::GenJob)
               .Arg(name)
               .Arg(descriptor.m_kind)
               .Arg(descriptor.m_attachments.size())
               .Arg(descriptor.m_subpasses.size())
               .Done(id));
    return id;
}

void Begin(uint32_t job, uint32_t command_buffer)
{
    Record(CallText(Slot::Begin).Arg(job).Arg(command_buffer).Done());
    // Starts over at subpass 0 with nothing applied and no current renderer. Of the requested
    // state only the subpass is reset, so blend, depth and viewport requests made before Begin
    // remain.
    if (RecordingJob* found = FindJob(job)) {
        found->m_is_started = true;
        found->m_current_subpass = 0;
        found->m_requested_state.m_subpass = 0;
        found->m_applied_state = NGL_pipeline_state{};
        found->m_current_renderer = nullptr;
    }
}

void NextSubpass(uint32_t job)
{
    Record(CallText(Slot::NextSubpass).Arg(job).Done());
    if (RecordingJob* found = FindJob(job)) {
        // Not limited to the subpasses declared; past the last one, Renderer() falls back to the
        // job's own name. The requested state is moved along so that the two stay equal.
        ++found->m_current_subpass;
        found->m_requested_state.m_subpass = static_cast<int32_t>(found->m_current_subpass);
    }
}

void End(uint32_t job)
{
    Record(CallText(Slot::End).Arg(job).Done());
    // Clears just the started flag; the requested state and the renderers stay for the next Begin.
    if (RecordingJob* found = FindJob(job))
        found->m_is_started = false;
}

void BlendState(uint32_t job, uint32_t attachment, NGL_blend_func func, uint32_t color_mask)
{
    Record(CallText(Slot::BlendState).Arg(job).Arg(attachment).Arg(func).Arg(color_mask).Done());
    // For an unknown id the job pointer passed here is null; the id goes with it. The call is
    // logged before the request is made, whatever comes of it.
    RequestBlend(FindJob(job), job, attachment, func, color_mask);
}

void DepthState(uint32_t job, NGL_depth_func func, int32_t depth_write)
{
    Record(CallText(Slot::DepthState).Arg(job).Arg(func).Arg(depth_write).Done());
    RequestDepth(FindJob(job), job, func, depth_write);
}

void Draw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values)
{
    CallText text(Slot::Draw);
    // Must precede RecordDraw, both for the order of the text and for the primitive and cull mode
    // it requests.
    DrawArguments(text, job, primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull);
    RecordDraw(text, job, shader_code, vertex_buffer_count, vertex_buffers, uniform_values);
}

void DrawInstanced(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                   const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                   const void** uniform_values, uint32_t instance_count)
{
    CallText text(Slot::DrawInstanced);
    // The uniform values sit between the cull mode and the instance count in the signature but are
    // left out of the text; their bytes go into the record's uniform_values.
    DrawArguments(text, job, primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull)
        .Arg(instance_count);
    RecordDraw(text, job, shader_code, vertex_buffer_count, vertex_buffers, uniform_values);
}

void DrawIndirect(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                  const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                  const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset)
{
    CallText text(Slot::DrawIndirect);
    // The argument buffer is logged by id and offset; it is neither looked up nor read.
    DrawArguments(text, job, primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull)
        .Arg(argument_buffer)
        .Arg(argument_offset);
    RecordDraw(text, job, shader_code, vertex_buffer_count, vertex_buffers, uniform_values);
}

// Common end of both dispatches. The result tells whether a renderer exists, so a failing shader
// code or an unknown job gives false, in the log as well as to the caller.
bool RecordDispatch(CallText& text, uint32_t job, uint32_t shader_code, const void** uniform_values)
{
    // A dispatch has no vertex buffers, so its layout sum is 0. The primitive and cull mode stay
    // as the last draw requested them.
    RecordingRenderer* renderer = PrepareRenderer(job, shader_code, 0);
    RecordedCall call = text.Done(renderer != nullptr);
    call.uniform_values = CopyUniformValues(renderer, uniform_values);
    Record(std::move(call));
    return renderer != nullptr;
}

bool Dispatch(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values)
{
    CallText text(Slot::Dispatch);
    text.Arg(job).Arg(shader_code).Arg(x).Arg(y).Arg(z);
    return RecordDispatch(text, job, shader_code, uniform_values);
}

bool DispatchIndirect(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z,
                      const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset)
{
    CallText text(Slot::DispatchIndirect);
    // The group counts and the argument buffer are both logged as passed; neither affects the
    // result.
    text.Arg(job).Arg(shader_code).Arg(x).Arg(y).Arg(z).Arg(argument_buffer).Arg(argument_offset);
    return RecordDispatch(text, job, shader_code, uniform_values);
}

bool GenTexture(uint32_t& texture, NGL_texture_descriptor& descriptor, std::vector<std::vector<uint8_t>>* subresources)
{
    CallText text(Slot::GenTexture);
    // Arguments are written to the stream at once, so this shows the id as passed in; the id after
    // Generate appears among the results.
    text.Arg(texture)
        .Arg(descriptor.m_name)
        .Arg(descriptor.m_type)
        .Arg(descriptor.m_format)
        .Arg(std::to_string(descriptor.m_width) + "x" + std::to_string(descriptor.m_height) + "x" +
             std::to_string(descriptor.m_depth))
        .Arg(descriptor.m_num_levels)
        .Arg(descriptor.m_num_array)
        .Arg(descriptor.m_is_renderable);
    // The pixel data is not kept; the log shows how many subresources came with the call.
    if (subresources)
        text.Arg(std::to_string(subresources->size()) + " subresources");
    else
        text.Arg("null");
    RecordingInstance* instance = Instance();
    // Generate works on the id by reference and hands the object to the lambda to fill. Without an
    // instance it is not called, so the id is unchanged and the result is false.
    const bool done = instance && instance->m_textures.Generate(texture, [&](RecordingTexture& object) {
        object.m_descriptor = descriptor;
        return true;
    });
    Record(text.Done(done, texture));
    return done;
}

bool GenVertexBuffer(uint32_t& buffer, const NGL_vertex_descriptor& layout, uint32_t vertex_count, const void* data)
{
    CallText text(Slot::GenVertexBuffer);
    // With a stride of 12, a layout sum of 30 and three vertices this reads "0, stride 12, sum 30,
    // count 3, data" for id 0.
    text.Arg(buffer)
        .Arg("stride " + std::to_string(layout.m_stride))
        .Arg("sum " + std::to_string(NGL_layout_sum(layout)))
        .Arg("count " + std::to_string(vertex_count))
        .Pointer(data);
    RecordingInstance* instance = Instance();
    const bool done = instance && instance->m_vertex_buffers.Generate(buffer, [&](RecordingVertexBuffer& object) {
        // Has to come first: the byte store below is sized by m_size, which depends on the layout
        // and the vertex count.
        object.SetLayout(layout, vertex_count);
        object.m_bytes.assign(object.m_size, 0);
        // Reads m_size bytes, so the caller's data must be at least that long. Without data the
        // buffer stays zeroed.
        if (data && !object.m_bytes.empty())
            std::memcpy(object.m_bytes.data(), data, object.m_bytes.size());
        return true;
    });
    Record(text.Done(done, buffer));
    return done;
}

bool GenIndexBuffer(uint32_t& buffer, NGL_format format, uint32_t index_count, const void* data)
{
    CallText text(Slot::GenIndexBuffer);
    text.Arg(buffer).Arg(format).Arg(index_count).Pointer(data);
    RecordingInstance* instance = Instance();
    // Keeps the format and count but not the indices, so the data pointer shows in the log only as
    // data or null.
    const bool done = instance && instance->m_index_buffers.Generate(buffer, [&](RecordingIndexBuffer& object) {
        object.m_format = format;
        object.m_count = index_count;
        return true;
    });
    Record(text.Done(done, buffer));
    return done;
}

void ViewportScissor(uint32_t job, const int32_t* viewport, const int32_t* scissor)
{
    // Both arrays are read as four integers when they are not null; a null one is logged as null.
    Record(CallText(Slot::ViewportScissor).Arg(job).List(viewport, 4).List(scissor, 4).Done());
    RequestViewportScissor(FindJob(job), job, viewport, scissor);
}

const char* GetString(NGL_property property)
{
    const char* text = CurrentString(property);
    // A null string is logged as the word null, because streaming a null character pointer is
    // undefined. The caller still gets the null itself.
    Record(CallText(Slot::GetString).Arg(property).Done(text ? text : "null"));
    return text;
}

int32_t GetInteger(NGL_property property)
{
    // Read once, so the value logged is the one returned.
    const int32_t value = CurrentInteger(property);
    Record(CallText(Slot::GetInteger).Arg(property).Done(value));
    return value;
}

void DeleteRenderers(uint32_t job)
{
    Record(CallText(Slot::DeleteRenderers).Arg(job).Done());
    // A draw after this has to build its renderer again, which runs the shader callback and adds
    // another shader load.
    if (RecordingJob* found = FindJob(job))
        found->ClearRenderers();
}

void CustomAction(uint32_t id, int32_t action)
{
    Record(CallText(Slot::CustomAction).Arg(id).Arg(action).Done());
}

void LineWidth(uint32_t job, float width)
{
    // The width is logged but not stored in the job's state.
    Record(CallText(Slot::LineWidth).Arg(job).Arg(width).Done());
}

bool GetTextureContent(uint32_t texture, uint32_t level, uint32_t layer, uint32_t face, NGL_format format,
                       NGL_resource_state state, uint32_t* width, uint32_t* height, std::vector<uint8_t>* data)
{
    CallText text(Slot::GetTextureContent);
    text.Arg(texture).Arg(level).Arg(layer).Arg(face).Arg(format).Arg(state);
    RecordingInstance* instance = Instance();
    const RecordingTexture* found = instance ? instance->m_textures.Find(texture) : nullptr;
    // A 64 by 32 texture at level 1 gives 32 by 16, so 2048 bytes; at level 7 both sides shift to
    // 0 and are raised to 1. The level is capped at 31 because shifting a 32-bit value further is
    // undefined. Format, layer and face do not change the result.
    if (found && width && height && data) {
        // Nothing is drawn: the content is the texture's size in zero bytes, four a pixel.
        *width = std::max(1u, found->m_descriptor.m_width >> std::min(level, 31u));
        *height = std::max(1u, found->m_descriptor.m_height >> std::min(level, 31u));
        data->assign(static_cast<size_t>(*width) * *height * 4, 0);
    }
    // The same test as above, so false means that the three outputs were left untouched.
    const bool done = found && width && height && data;
    Record(text.Done(done));
    return done;
}

bool GetVertexBufferContent(uint32_t buffer, NGL_resource_state state, std::vector<uint8_t>* data)
{
    CallText text(Slot::GetVertexBufferContent);
    text.Arg(buffer).Arg(state);
    RecordingInstance* instance = Instance();
    const RecordingVertexBuffer* found = instance ? instance->m_vertex_buffers.Find(buffer) : nullptr;
    // Gives back the bytes GenVertexBuffer stored, or zeros when it was given no data. The
    // requested state is just logged.
    if (found && data)
        *data = found->m_bytes;
    const bool done = found && data;
    Record(text.Done(done));
    return done;
}

bool ResizeTexture(uint32_t count, const uint32_t* textures, const int32_t* size)
{
    CallText text(Slot::ResizeTexture);
    text.List(textures, count).List(size, 3);
    RecordingInstance* instance = Instance();
    // The size array must hold three values: width, height and depth. A count of 0 with both
    // pointers set succeeds and changes nothing.
    bool done = instance && textures && size;
    // Stops at the first unknown id. With textures 1, 99 and 2, where 99 does not exist, texture 1
    // keeps its new size, texture 2 is not reached and the result is false.
    for (uint32_t i = 0; done && i < count; ++i) {
        RecordingTexture* found = instance->m_textures.Find(textures[i]);
        if (!found) {
            done = false;
            break;
        }
        found->m_descriptor.m_width = static_cast<uint32_t>(size[0]);
        found->m_descriptor.m_height = static_cast<uint32_t>(size[1]);
        found->m_descriptor.m_depth = size[2];
    }
    Record(text.Done(done));
    return done;
}

void Flush()
{
    Record(CallText(Slot::Flush).Done());
}

void Finish()
{
    Record(CallText(Slot::Finish).Done());
}

void DestroyContext()
{
    // The entry goes to the recorder, which outlives the instance deleted next, so a test can
    // still read it.
    Record(CallText(Slot::DestroyContext).Done());
    DestroyCurrentInstance();
}

std::string BarrierText(const NGL_texture_barrier& barrier)
{
    std::ostringstream out;
    // The numbers are texture, level, layer and face, then the old and new state codes, as in
    // "texture 3 0 0 0 1->2".
    out << "texture " << barrier.m_texture << ' ' << barrier.m_level << ' ' << barrier.m_layer << ' '
        << barrier.m_face << ' ' << barrier.m_old_state << "->" << barrier.m_new_state;
    return out.str();
}

std::string BarrierText(const NGL_buffer_barrier& barrier)
{
    std::ostringstream out;
    out << "buffer " << barrier.m_buffer << ' ' << barrier.m_old_state << "->" << barrier.m_new_state;
    return out.str();
}

void Barrier(uint32_t command_buffer, std::vector<NGL_texture_barrier>& textures,
             std::vector<NGL_buffer_barrier>& buffers)
{
    std::vector<std::string> texts;
    // Texture barriers come first, then buffer barriers, in one list; a test on the text can rely
    // on that order.
    for (const NGL_texture_barrier& barrier : textures)
        texts.push_back(BarrierText(barrier));
    for (const NGL_buffer_barrier& barrier : buffers)
        texts.push_back(BarrierText(barrier));
    RecordedCall call = CallText(Slot::Barrier).Arg(command_buffer).List(texts.data(), texts.size()).Done();
    // Copied, because the arguments are the caller's own vectors and may change after the call.
    call.texture_barriers = textures;
    call.buffer_barriers = buffers;
    Record(std::move(call));
}

// The caller's statistics record is not written to, here or in the two functions below.
void BeginStatistic(NGL_statistics&)
{
    Record(CallText(Slot::BeginStatistic).Done());
}

void EndStatistic()
{
    Record(CallText(Slot::EndStatistic).Done());
}

void GetStatistic()
{
    Record(CallText(Slot::GetStatistic).Done());
}

}  // namespace

// Builds a renderer from the job's requested state and runs the shader callback. Called through
// Renderer(), which has already made sure that the callback is set.
NGL_renderer* RecordingJob::CreateRenderer()
{
    auto renderer = std::make_unique<RecordingRenderer>();
    // These fields record what the renderer was built for, so they must be taken from the same
    // request that the draw or dispatch just filled in.
    renderer->m_layout_sum = m_requested_state.m_layout_sum;
    renderer->m_shader_code = m_requested_state.m_shader_code;
    renderer->m_subpass = m_current_subpass;

    ShaderLoad load;
    load.job = m_id;
    load.subpass = m_current_subpass;
    load.shader_code = static_cast<uint32_t>(m_requested_state.m_shader_code);
    m_descriptor.m_load_shader_callback(m_descriptor, load.subpass, load.shader_code, load.sources, load.uniforms);
    // Copied before the load is moved into the log on the next line. CopyUniformValues later reads
    // this list.
    renderer->m_uniforms = load.uniforms;
    m_recorder.RecordShaderLoad(std::move(load));
    // Checked after the load was recorded, so a test sees the callback's output even for a
    // renderer that fails. The renderer is freed on return and does not join m_renderers.
    if (m_recorder.Settings().failing_shader_codes.count(renderer->m_shader_code))
        return nullptr;

    m_renderers.push_back(std::move(renderer));
    // The job keeps ownership; the pointer is good until its renderers are cleared.
    return m_renderers.back().get();
}

// Finds the renderer for the requested state or builds it through CreateRenderer. A job without a
// shader callback gets null, so its draws are logged without uniform values and its dispatches
// return false.
RecordingRenderer* RecordingJob::Renderer()
{
    if (!m_descriptor.m_load_shader_callback)
        return nullptr;
    const std::vector<NGL_subpass>& subpasses = m_descriptor.m_subpasses;
    // Past the last declared subpass, or in a job with none, the job's own name stands in, which
    // keeps the index within the list.
    const std::string& subpass_name = m_current_subpass < subpasses.size() ? subpasses[m_current_subpass].m_name : Name();
    // The cast is valid because CreateRenderer returns either null or a RecordingRenderer.
    return FindOrBuildRenderer<RecordingRenderer>(
        subpass_name, [this] { return static_cast<RecordingRenderer*>(CreateRenderer()); });
}

// The table is built once, on the first call, and shared by later instances.
const Functions& RecordingFunctions()
{
    static const Functions functions = [] {
        Functions all;
// Expands to one assignment per slot, such as all.Draw = &Draw. The functions above must therefore
// bear their slot's name and signature; a missing or mismatched one stops the build.
#define NGL_RECORDING_SLOT(slot, name, result, parameters) all.name = &name;
        NGL_FUNCTION_TABLE(NGL_RECORDING_SLOT)
#undef NGL_RECORDING_SLOT
        return all;
    }();
    return functions;
}

}  // namespace ngl::testing
