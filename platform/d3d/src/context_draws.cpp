// Draws and dispatches: each checks the bound state, raising one message per problem, then
// appends a record of everything bound, with the constant buffers' bytes of that moment.

#include "context.h"

#include "device.h"
#include "objects.h"
#include "view.h"

#include <algorithm>
#include <cstring>

namespace d3dref {
namespace {

constexpr auto kExecution = D3D11_MESSAGE_CATEGORY_EXECUTION;

// An empty slot gives id 0, so 0 in a record means that nothing was bound there.
template <class T>
UINT64 idOf(const RefPtr<T>& object) {
    const ChildBase* child = implOf<ChildBase>(object.get());
    return child ? child->id() : 0;
}

// Ids of slots 0 up to the highest bound one.
template <class T, size_t N>
std::vector<UINT64> idsOf(const std::array<RefPtr<T>, N>& slots) {
    // Trailing empty slots are trimmed but gaps are kept, so an index in the result is still the
    // slot number: slots {A, null, B, null} give count 3 and ids {A's id, 0, B's id}.
    size_t count = N;
    while (count > 0 && !slots[count - 1]) --count;
    std::vector<UINT64> ids(count);
    for (size_t i = 0; i < count; ++i) ids[i] = idOf(slots[i]);
    return ids;
}

// Stands in for the blend state when none is bound. Zero initialisation already leaves
// alpha-to-coverage and independent blending off, but the targets must be filled in, because a
// zero write mask would mean that no channel is written.
D3D11_BLEND_DESC defaultBlend() {
    D3D11_BLEND_DESC d{};
    for (auto& rt : d.RenderTarget)
        rt = {FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
    return d;
}

// Used when no depth-stencil state is bound: depth test LESS with depth writes, stencil off. The
// values are positional, so they must follow the field order of the D3D11 structure; the last two
// are the front and back faces.
D3D11_DEPTH_STENCIL_DESC defaultDepthStencil() {
    const D3D11_DEPTH_STENCILOP_DESC keep{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
    return {TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS, FALSE, D3D11_DEFAULT_STENCIL_READ_MASK, D3D11_DEFAULT_STENCIL_WRITE_MASK, keep, keep};
}

// Used when no rasterizer state is bound: solid fill, back faces culled, clockwise triangles in
// front. The single TRUE is DepthClipEnable, and its place in the list matters because the values
// are positional.
D3D11_RASTERIZER_DESC defaultRasterizer() {
    return {D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0.0f, 0.0f, TRUE, FALSE, FALSE, FALSE};
}

// Any format other than R32_UINT counts as 16-bit, DXGI_FORMAT_UNKNOWN included.
UINT indexBytes(DXGI_FORMAT format) { return format == DXGI_FORMAT_R32_UINT ? 4 : 2; }

} // namespace

// Fills in the bound state only; the caller adds counts, start positions and argument buffer
// before passing the result to record(). Vertex buffers, index buffer and views are kept by id,
// while constant buffers are also copied byte for byte, since a later map or update would change
// them.
DrawRecord Context::snapshot(DrawKind kind) const {
    DrawRecord r;
    r.kind = kind;
    r.inputLayout = idOf(inputLayout_);
    // The same trimming as in idsOf, written out because a slot here is a binding with stride and
    // offset rather than a bare pointer.
    size_t vertexSlots = vertexBuffers_.size();
    while (vertexSlots > 0 && !vertexBuffers_[vertexSlots - 1].buffer) --vertexSlots;
    for (size_t i = 0; i < vertexSlots; ++i)
        r.vertexBuffers.push_back({idOf(vertexBuffers_[i].buffer), vertexBuffers_[i].stride, vertexBuffers_[i].offset});
    r.indexBuffer = idOf(indexBuffer_);
    r.indexFormat = indexFormat_;
    r.indexOffset = indexOffset_;
    r.topology = topology_;
    // All stages are copied for draws and dispatches alike, so a dispatch record also shows the
    // graphics shaders bound at that time.
    for (int s = 0; s < StageCount; ++s) {
        const StageBindings& in = stages_[s];
        StageRecord& out = r.stages[s];
        out.shader = idOf(in.shader);
        out.constantBuffers = idsOf(in.constantBuffers);
        // Runs parallel to constantBuffers: an empty slot between bound ones adds an empty vector,
        // so that one index serves both lists.
        for (size_t slot = 0; slot < out.constantBuffers.size(); ++slot) {
            ResourceCore* buffer = resourceOf(in.constantBuffers[slot].get());
            out.constantBufferBytes.push_back(buffer ? buffer->subresource(0)->bytes : std::vector<BYTE>{});
        }
        out.shaderResources = idsOf(in.shaderResources);
        out.samplers = idsOf(in.samplers);
    }
    r.unorderedAccessViews = idsOf(unorderedAccessViews_);
    r.streamOutTargets = idsOf(streamOutTargets_);
    r.blendState = idOf(blendState_);
    // The full description is stored beside the id, so a record with state id 0 still tells which
    // settings were in effect. Depth-stencil and rasterizer state below follow the same pattern.
    r.blend = blendState_ ? implOf<BlendState>(blendState_.get())->desc() : defaultBlend();
    std::copy(blendFactor_, blendFactor_ + 4, r.blendFactor);
    r.sampleMask = sampleMask_;
    r.depthStencilState = idOf(depthStencilState_);
    r.depthStencil = depthStencilState_ ? implOf<DepthStencilState>(depthStencilState_.get())->desc() : defaultDepthStencil();
    r.stencilRef = stencilRef_;
    r.rasterizerState = idOf(rasterizerState_);
    r.rasterizer = rasterizerState_ ? implOf<RasterizerState>(rasterizerState_.get())->desc() : defaultRasterizer();
    r.viewports = viewports_;
    r.scissors = scissors_;
    r.renderTargets = idsOf(renderTargets_);
    r.depthStencilView = idOf(depthStencilView_);
    return r;
}

// Copies the arguments of an indirect call out of the buffer's host memory. On a refusal it raises
// one message, leaves out untouched and returns false; the callers then skip their assignments but
// still record the call.
bool Context::readArguments(const char* call, ID3D11Buffer* buffer, UINT offset, UINT bytes, void* out) {
    ResourceCore* core = resourceOf(accept<Buffer>(call, buffer));
    auto refuse = [&](const char* why) {
        raise(kExecution, D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE, std::string(call) + ": " + why);
        return false;
    };
    if (!core) return refuse("no argument buffer");
    if (!(core->shape().miscFlags & D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS)) return refuse("buffer was not created for indirect arguments");
    if (offset % 4) return refuse("argument offset is not a multiple of 4");
    // The sum is taken in 64 bits because it could wrap in 32: offset 4294967292 plus 16 bytes
    // would become 12 and pass the test.
    if (static_cast<UINT64>(offset) + bytes > core->shape().width) return refuse("arguments past the end of the buffer");
    std::memcpy(out, core->subresource(0)->bytes.data() + offset, bytes);
    return true;
}

// Gathers the resources bound for output, then compares each shader-resource view of the stages in
// use with them by resource pointer. A resource sitting in two input slots raises two messages,
// one per slot.
void Context::checkHazards(bool isCompute) {
    // A resource read through a shader-resource slot while it is written as a target or UAV.
    std::vector<ID3D11Resource*> written;
    if (isCompute) {
        for (const auto& uav : unorderedAccessViews_)
            if (uav) written.push_back(viewOf(uav.get())->resource());
    } else {
        for (const auto& target : renderTargets_)
            if (target) written.push_back(viewOf(target.get())->resource());
        if (depthStencilView_) written.push_back(viewOf(depthStencilView_.get())->resource());
    }
    // Relies on the graphics stages being numbered without a gap from StageVertex to StagePixel,
    // with StageCompute outside that range.
    const int first = isCompute ? StageCompute : StageVertex;
    const int last = isCompute ? StageCompute : StagePixel;
    for (int s = first; s <= last; ++s)
        for (UINT slot = 0; slot < stages_[s].shaderResources.size(); ++slot) {
            const auto& view = stages_[s].shaderResources[slot];
            // The count is used as a yes or no, so a resource bound to several outputs still gives
            // one message for this slot.
            if (view && std::count(written.begin(), written.end(), viewOf(view.get())->resource()))
                raise(kExecution, D3D11_MESSAGE_ID_REF_DRAW_INPUT_OUTPUT_HAZARD,
                      "resource in shader-resource slot " + std::to_string(slot) + " is also bound for output");
        }
}

// Compares what the shaders' reflection data says they read with what is bound: constant buffer
// sizes, view dimensions and vertex inputs. It only raises messages and returns nothing, so a
// mismatch does not keep the call from being recorded.
void Context::checkShaderBindings(bool isCompute) {
    // Indexed by stage number, so the order must match the stage constants.
    static const char* const kStageNames[StageCount] = {"vertex", "hull", "domain", "geometry", "pixel", "compute"};
    const int first = isCompute ? StageCompute : StageVertex;
    const int last = isCompute ? StageCompute : StagePixel;
    for (int s = first; s <= last; ++s) {
        const ShaderCode* code = implOf<ShaderCode>(stages_[s].shader.get());
        // Stages without a shader have nothing to compare; a missing vertex or compute shader is
        // reported by checkDraw or record.
        if (!code) continue;
        const shader::Reflection& reflection = code->reflection();
        const std::string stage = std::string(kStageNames[s]) + " shader: ";
        for (const shader::Binding& b : reflection.bindings) {
            if (b.type == D3D_SIT_CBUFFER) {
                // A binding holds the name and slot but the size is listed with the constant
                // buffers, so the two are joined by name.
                const auto buffer = std::find_if(reflection.constantBuffers.begin(), reflection.constantBuffers.end(),
                                                 [&](const shader::ConstantBuffer& c) { return c.name == b.name; });
                ResourceCore* bound = b.bindPoint < stages_[s].constantBuffers.size() ? resourceOf(stages_[s].constantBuffers[b.bindPoint].get()) : nullptr;
                // Only a bound buffer that is too small is reported: a shader needing 80 bytes
                // complains about a 64-byte buffer, while a larger buffer or an empty slot passes.
                if (buffer != reflection.constantBuffers.end() && bound && bound->shape().width < buffer->size)
                    raise(kExecution, D3D11_MESSAGE_ID_REF_DRAW_CONSTANT_BUFFER_SIZE,
                          stage + "constant buffer " + b.name + " needs " + std::to_string(buffer->size) + " bytes but the buffer in slot " +
                              std::to_string(b.bindPoint) + " has " + std::to_string(bound->shape().width));
                continue;
            }
            // Samplers, unordered-access views and the other binding types are not compared here.
            if (b.type != D3D_SIT_TEXTURE && b.type != D3D_SIT_STRUCTURED) continue;
            // A texture array takes consecutive slots: bind point 2 with count 3 checks slots 2, 3
            // and 4. The second condition keeps the walk inside the slot array.
            for (UINT slot = b.bindPoint; slot < b.bindPoint + b.bindCount && slot < stages_[s].shaderResources.size(); ++slot) {
                ID3D11ShaderResourceView* view = stages_[s].shaderResources[slot].get();
                if (!view) continue;
                D3D11_SHADER_RESOURCE_VIEW_DESC desc;
                view->GetDesc(&desc);
                // Buffer views come in two dimensions, BUFFER and BUFFEREX. They are folded into
                // one for the comparison, while the message still prints the view's own value.
                const D3D_SRV_DIMENSION dimension = desc.ViewDimension == D3D11_SRV_DIMENSION_BUFFEREX ? D3D_SRV_DIMENSION_BUFFER : desc.ViewDimension;
                if (dimension != static_cast<D3D_SRV_DIMENSION>(b.dimension))
                    raise(kExecution, D3D11_MESSAGE_ID_REF_DRAW_SRV_DIMENSION,
                          stage + b.name + " expects view dimension " + std::to_string(b.dimension) + " but the view in slot " +
                              std::to_string(slot) + " has dimension " + std::to_string(desc.ViewDimension));
            }
        }
        // Every value the vertex shader reads from vertex buffers needs an element of the bound layout.
        const InputLayout* layout = implOf<InputLayout>(inputLayout_.get());
        // Without a layout nothing is compared, so a vertex shader that builds its vertices from
        // system values alone can be drawn with none bound.
        if (s != StageVertex || !layout) continue;
        for (const shader::Parameter& p : reflection.inputs) {
            // System values such as SV_VertexID are supplied by the pipeline and need no layout
            // element.
            if (p.systemValue != D3D_NAME_UNDEFINED) continue;
            // Name and index must both match, so an input TEXCOORD1 is not satisfied by an element
            // TEXCOORD0. Component formats are not compared.
            const bool found = std::any_of(layout->elements().begin(), layout->elements().end(), [&](const InputElement& e) {
                return sameSemantic(e.semanticName, p.semanticName) && e.semanticIndex == p.semanticIndex;
            });
            if (!found)
                raise(kExecution, D3D11_MESSAGE_ID_REF_DRAW_INPUT_LAYOUT_MISMATCH,
                      stage + "input " + p.semanticName + std::to_string(p.semanticIndex) + " is missing from the bound input layout");
        }
    }
}

// Checks the pipeline state and the buffer ranges a draw would read. Counts and start positions
// come from the record, bindings from the context itself, so both must describe the same moment.
// It goes on after a problem to report the others, and returns false if there was at least one.
bool Context::checkDraw(const DrawRecord& r, bool isIndexed) {
    bool ok = true;
    auto problem = [&](D3D11_MESSAGE_ID id, const std::string& text) {
        raise(kExecution, id, text);
        ok = false;
    };
    if (!stages_[StageVertex].shader) problem(D3D11_MESSAGE_ID_REF_DRAW_SHADER_MISSING, "draw without a vertex shader");
    if (topology_ == D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED) problem(D3D11_MESSAGE_ID_REF_DRAW_TOPOLOGY_UNDEFINED, "draw without a primitive topology");

    // The highest vertex each draw reads, from the indices when indexed.
    UINT64 vertexEnd = static_cast<UINT64>(r.startVertex) + r.vertexCount;
    if (isIndexed) {
        ResourceCore* ib = resourceOf(indexBuffer_.get());
        if (!ib) {
            problem(D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE, "indexed draw without an index buffer");
            // With no usable indices the vertex range is unknown; 0 makes the loop below skip
            // per-vertex elements, so one bad index buffer does not bring further messages about
            // them.
            vertexEnd = 0;
        } else {
            const UINT size = indexBytes(indexFormat_);
            // Computed in 64 bits so that large counts cannot wrap. With offset 12, start index 6,
            // 30 indices and 2 bytes each, the end is 12 + 36 * 2 = 84 bytes.
            const UINT64 end = indexOffset_ + (static_cast<UINT64>(r.startIndex) + r.indexCount) * size;
            if (end > ib->shape().width) {
                problem(D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE, "indices past the end of the index buffer");
                vertexEnd = 0;
            } else {
                // Starts at -1 so that a draw of no indices ends with vertexEnd 0. Indices 0, 2
                // and 5 with base vertex 10 give highest 15 and vertexEnd 16.
                INT64 highest = -1;
                const BYTE* at = ib->subresource(0)->bytes.data() + indexOffset_ + static_cast<size_t>(r.startIndex) * size;
                for (UINT i = 0; i < r.indexCount; ++i, at += size) {
                    UINT index = 0;
                    // Copying avoids an unaligned read. For 16-bit indices only the low two bytes
                    // are filled on a little-endian machine, which is why index is zeroed on each
                    // pass.
                    std::memcpy(&index, at, size);
                    highest = std::max<INT64>(highest, static_cast<INT64>(index) + r.baseVertex);
                }
                vertexEnd = static_cast<UINT64>(highest + 1);
            }
        }
    }
    const InputLayout* layout = implOf<InputLayout>(inputLayout_.get());
    // Without a layout the input assembler fetches no vertex data, so there are no vertex buffer
    // ranges to check.
    if (!layout) return ok;
    for (const InputElement& e : layout->elements()) {
        // The slot number is used as an index without a test, so a layout must only hold slots
        // that fit the array.
        const VertexBinding& slot = vertexBuffers_[e.inputSlot];
        ResourceCore* vb = resourceOf(slot.buffer.get());
        const std::string where = "vertex buffer slot " + std::to_string(e.inputSlot);
        if (!vb) {
            problem(D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE, where + " is empty but the input layout reads it");
            continue;
        }
        UINT64 count = vertexEnd;
        // Instance data advances once per step, rounded up: 5 instances at step rate 2 use 3
        // elements, and with start instance 4 the count is 7. Step rate 0 does not advance, so it
        // adds a single element.
        if (e.slotClass == D3D11_INPUT_PER_INSTANCE_DATA)
            count = r.startInstance + (e.instanceStepRate ? (static_cast<UINT64>(r.instanceCount) + e.instanceStepRate - 1) / e.instanceStepRate : 1);
        // Nothing is read, and count - 1 below would wrap around.
        if (count == 0) continue;
        // Only the last element has to fit, without the rest of its stride. Offset 16, 4 vertices
        // of stride 20 and 8 bytes at byte offset 12 end at 16 + 60 + 12 + 8 = 96.
        const UINT64 end = slot.offset + (count - 1) * slot.stride + e.byteOffset + e.byteSize;
        if (end > vb->shape().width) problem(D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE, where + " is read past its end");
    }
    return ok;
}

// The common end of the draw and dispatch calls. The result of checkDraw is not used: messages are
// raised, but the record is appended either way.
void Context::record(DrawRecord r, bool isIndexed) {
    const bool isCompute = r.kind == DrawKind::Dispatch || r.kind == DrawKind::DispatchIndirect;
    if (isCompute) {
        if (!stages_[StageCompute].shader) raise(kExecution, D3D11_MESSAGE_ID_REF_DRAW_SHADER_MISSING, "dispatch without a compute shader");
    } else {
        checkDraw(r, isIndexed);
    }
    checkShaderBindings(isCompute);
    checkHazards(isCompute);
    // Must come last, since the record is moved away here and checkDraw still needs its counts.
    device_.appendRecord(std::move(r));
}

// A plain draw counts as one instance, which the range check uses for per-instance elements.
void Context::Draw(UINT VertexCount, UINT StartVertexLocation) {
    DrawRecord r = snapshot(DrawKind::Draw);
    r.vertexCount = VertexCount;
    r.instanceCount = 1;
    r.startVertex = StartVertexLocation;
    record(std::move(r), false);
}

// BaseVertexLocation is signed and is added to each index after it is read; it does not shift the
// place in the index buffer.
void Context::DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) {
    DrawRecord r = snapshot(DrawKind::DrawIndexed);
    r.indexCount = IndexCount;
    r.instanceCount = 1;
    r.startIndex = StartIndexLocation;
    r.baseVertex = BaseVertexLocation;
    record(std::move(r), true);
}

void Context::DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation, UINT StartInstanceLocation) {
    DrawRecord r = snapshot(DrawKind::DrawInstanced);
    r.vertexCount = VertexCountPerInstance;
    r.instanceCount = InstanceCount;
    r.startVertex = StartVertexLocation;
    r.startInstance = StartInstanceLocation;
    record(std::move(r), false);
}

void Context::DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation, INT BaseVertexLocation, UINT StartInstanceLocation) {
    DrawRecord r = snapshot(DrawKind::DrawIndexedInstanced);
    r.indexCount = IndexCountPerInstance;
    r.instanceCount = InstanceCount;
    r.startIndex = StartIndexLocation;
    r.baseVertex = BaseVertexLocation;
    r.startInstance = StartInstanceLocation;
    record(std::move(r), true);
}

// The buffer's id and the offset are recorded before the arguments are read, so a refused call
// still shows where it pointed.
void Context::DrawInstancedIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) {
    DrawRecord r = snapshot(DrawKind::DrawInstancedIndirect);
    r.argumentBuffer = idOf(RefPtr(pBufferForArgs));
    r.argumentOffset = AlignedByteOffsetForArgs;
    // Four 32-bit values, 16 bytes, in the order Direct3D 11 lays down for instanced indirect
    // draws.
    UINT args[4] = {};
    if (readArguments("DrawInstancedIndirect", pBufferForArgs, AlignedByteOffsetForArgs, sizeof args, args)) {
        r.vertexCount = args[0];
        r.instanceCount = args[1];
        r.startVertex = args[2];
        r.startInstance = args[3];
    }
    record(std::move(r), false);
}

void Context::DrawIndexedInstancedIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) {
    DrawRecord r = snapshot(DrawKind::DrawIndexedInstancedIndirect);
    r.argumentBuffer = idOf(RefPtr(pBufferForArgs));
    r.argumentOffset = AlignedByteOffsetForArgs;
    UINT args[5] = {};
    if (readArguments("DrawIndexedInstancedIndirect", pBufferForArgs, AlignedByteOffsetForArgs, sizeof args, args)) {
        r.indexCount = args[0];
        r.instanceCount = args[1];
        r.startIndex = args[2];
        // The base vertex is the one signed argument: a stored 0xFFFFFFFF means -1.
        r.baseVertex = static_cast<INT>(args[3]);
        r.startInstance = args[4];
    }
    record(std::move(r), true);
}

// The false passed to record has no effect for a dispatch, because isIndexed is only handed to
// checkDraw.
void Context::Dispatch(UINT ThreadGroupCountX, UINT ThreadGroupCountY, UINT ThreadGroupCountZ) {
    DrawRecord r = snapshot(DrawKind::Dispatch);
    r.groupCountX = ThreadGroupCountX;
    r.groupCountY = ThreadGroupCountY;
    r.groupCountZ = ThreadGroupCountZ;
    record(std::move(r), false);
}

void Context::DispatchIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) {
    DrawRecord r = snapshot(DrawKind::DispatchIndirect);
    r.argumentBuffer = idOf(RefPtr(pBufferForArgs));
    r.argumentOffset = AlignedByteOffsetForArgs;
    // Three group counts, 12 bytes, in the order X, Y, Z.
    UINT args[3] = {};
    if (readArguments("DispatchIndirect", pBufferForArgs, AlignedByteOffsetForArgs, sizeof args, args)) {
        r.groupCountX = args[0];
        r.groupCountY = args[1];
        r.groupCountZ = args[2];
    }
    record(std::move(r), false);
}

} // namespace d3dref
