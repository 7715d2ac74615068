/*
 * Turns Direct3D 12 command list calls into stored callbacks that run later against a Device and
 * an ExecutionState. Arguments that arrive through pointers are copied, and the objects they name
 * checked or referenced, when a call is made; resource states, root arguments and memory contents
 * are looked at when the callback runs, because only then are the earlier commands' effects known.
 * State-setting callbacks change the ExecutionState, copies and clears write into Resource bytes,
 * and draws gather the current state into a record for the device. Problems become report entries
 * on the device, not return values, in the void calls. Recording needs an open list: Close ends it
 * and Reset starts it again, and both keep the allocator's recording mark in step.
 */
#include "command_list.h"

#include "device.h"

#include <algorithm>
#include <cstring>

namespace d3dref::d3d12 {
namespace {

using Type = DescriptorRecord::Type;

// Gives the report entries one wording for a subresource, built from the resource's id so that it
// matches the ids in barrier and draw records.
std::string where(const Resource& resource, UINT subresource) {
    return "resource " + std::to_string(resource.id()) + " subresource " + std::to_string(subresource);
}

// Whether a subresource in `state` may be used as `needed` asks. Upload and read-back resources
// stay in their heap's state; buffers in COMMON are promoted to any use, textures in COMMON to
// copies and shader reads.
bool allows(const Resource& resource, D3D12_RESOURCE_STATES state, D3D12_RESOURCE_STATES needed) {
    // One shared bit is enough. A needed value of pixel plus non-pixel shader resource is
    // therefore met by a subresource that is in only one of the two. COMMON is zero and can never
    // match here, which is why it gets its own rules below.
    if (state & needed) return true;
    // GENERIC_READ is a combination of read bits, so an upload resource may serve as vertex,
    // constant, index, shader or copy-source data, but not as a copy destination or for unordered
    // access.
    if (resource.heapType() == D3D12_HEAP_TYPE_UPLOAD) return (needed & D3D12_RESOURCE_STATE_GENERIC_READ) != 0;
    if (state != D3D12_RESOURCE_STATE_COMMON) return false;
    if (resource.isBuffer()) return true;
    // A texture in COMMON is refused for render target, depth and unordered access use; those need
    // an explicit transition first.
    return (needed & (D3D12_RESOURCE_STATE_COPY_DEST | D3D12_RESOURCE_STATE_COPY_SOURCE | D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE |
                      D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE)) != 0;
}

// One entry per use in a wrong state; true when the use may go ahead.
bool checkState(Device& device, Resource& resource, UINT subresource, D3D12_RESOURCE_STATES needed, const std::string& use) {
    // Reads the state as it is when the command runs, after the barriers that ran before it.
    // Callers decide what a false result means: clears and copies skip the work, while draws are
    // still recorded and merely leave the entry.
    const D3D12_RESOURCE_STATES state = resource.state(subresource);
    if (allows(resource, state, needed)) return true;
    device.report(use + ": " + where(resource, subresource) + " is in state " + stateName(state) + ", not " + stateName(needed));
    return false;
}

// The subresources a view covers.
std::vector<UINT> viewSubresources(const Resource& resource, const DescriptorRecord& record) {
    // A buffer has a single state, kept under subresource 0, whatever range of it the view covers.
    if (resource.isBuffer()) return {0};
    const UINT mips = resource.mipLevels(), arraySize = resource.arraySize();
    // Starts from the whole resource. Shader resource dimensions without a case below keep this
    // full range.
    UINT firstMip = 0, mipCount = mips, firstSlice = 0, sliceCount = arraySize;
    switch (record.type) {
    case Type::ShaderResource: {
        const auto& v = record.srv;
        switch (v.ViewDimension) {
        // Each case may leave MipLevels at UINT_MAX, meaning all mips from the first one on; the
        // clamp after the switch turns that into a real count.
        case D3D12_SRV_DIMENSION_TEXTURE1D: firstMip = v.Texture1D.MostDetailedMip; mipCount = v.Texture1D.MipLevels; break;
        case D3D12_SRV_DIMENSION_TEXTURE1DARRAY:
            firstMip = v.Texture1DArray.MostDetailedMip; mipCount = v.Texture1DArray.MipLevels;
            firstSlice = v.Texture1DArray.FirstArraySlice; sliceCount = v.Texture1DArray.ArraySize; break;
        // A non-array 2D view sees slice 0 alone, so the count must be cut down from the array
        // size. Otherwise states of slices the view cannot reach would be checked.
        case D3D12_SRV_DIMENSION_TEXTURE2D: firstMip = v.Texture2D.MostDetailedMip; mipCount = v.Texture2D.MipLevels; sliceCount = 1; break;
        case D3D12_SRV_DIMENSION_TEXTURE2DARRAY:
            firstMip = v.Texture2DArray.MostDetailedMip; mipCount = v.Texture2DArray.MipLevels;
            firstSlice = v.Texture2DArray.FirstArraySlice; sliceCount = v.Texture2DArray.ArraySize; break;
        // The six cube faces are array slices 0 to 5. With 4 mips per slice, mip 0 of face 5 is
        // subresource 5 * 4 = 20.
        case D3D12_SRV_DIMENSION_TEXTURECUBE: firstMip = v.TextureCube.MostDetailedMip; mipCount = v.TextureCube.MipLevels; sliceCount = 6; break;
        case D3D12_SRV_DIMENSION_TEXTURE3D: firstMip = v.Texture3D.MostDetailedMip; mipCount = v.Texture3D.MipLevels; break;
        default: break;
        }
        break;
    }
    case Type::RenderTarget:
        // A render target view writes to one mip, so only its slices can vary.
        mipCount = 1;
        if (record.rtv.ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2DARRAY) {
            firstMip = record.rtv.Texture2DArray.MipSlice;
            firstSlice = record.rtv.Texture2DArray.FirstArraySlice;
            sliceCount = record.rtv.Texture2DArray.ArraySize;
        } else {
            firstMip = record.rtv.Texture2D.MipSlice;
            sliceCount = 1;
        }
        break;
    case Type::DepthStencil:
        // As for render targets: one mip, and either the named slices or slice 0.
        mipCount = 1;
        if (record.dsv.ViewDimension == D3D12_DSV_DIMENSION_TEXTURE2DARRAY) {
            firstMip = record.dsv.Texture2DArray.MipSlice;
            firstSlice = record.dsv.Texture2DArray.FirstArraySlice;
            sliceCount = record.dsv.Texture2DArray.ArraySize;
        } else {
            firstMip = record.dsv.Texture2D.MipSlice;
            sliceCount = 1;
        }
        break;
    case Type::UnorderedAccess:
        // An unordered access view also covers one mip. Dimensions other than plain 2D and 2D
        // array fall back to mip 0 or slice 0.
        mipCount = 1;
        firstMip = record.uav.ViewDimension == D3D12_UAV_DIMENSION_TEXTURE2D ? record.uav.Texture2D.MipSlice : 0;
        sliceCount = record.uav.ViewDimension == D3D12_UAV_DIMENSION_TEXTURE2DARRAY ? record.uav.Texture2DArray.ArraySize : 1;
        firstSlice = record.uav.ViewDimension == D3D12_UAV_DIMENSION_TEXTURE2DARRAY ? record.uav.Texture2DArray.FirstArraySlice : 0;
        break;
    default: break;
    }
    // UINT_MAX is tested first because adding it would wrap: 1 + UINT_MAX is 0 and would pass as
    // being in range. With 4 mips, a view from mip 1 with UINT_MAX gets 3 mips; a view starting at
    // mip 5 gets 0, so the list is empty and nothing is checked.
    if (mipCount == UINT_MAX || firstMip + mipCount > mips) mipCount = firstMip < mips ? mips - firstMip : 0;
    if (sliceCount == UINT_MAX || firstSlice + sliceCount > arraySize) sliceCount = firstSlice < arraySize ? arraySize - firstSlice : 0;
    std::vector<UINT> list;
    // Subresources are numbered mip first, then slice. In a texture of 4 mips, mip 1 of slice 2 is
    // 1 + 2 * 4 = 9.
    for (UINT slice = firstSlice; slice < firstSlice + sliceCount; ++slice)
        for (UINT mip = firstMip; mip < firstMip + mipCount; ++mip) list.push_back(mip + slice * mips);
    return list;
}

// Checks every subresource a view covers; false when one is in a wrong state.
bool checkView(Device& device, const DescriptorRecord& record, D3D12_RESOURCE_STATES needed, const std::string& use) {
    // Id 0 marks a view without a resource. Null descriptors are legal in D3D12, so there is
    // nothing to check and no entry.
    if (record.resource == 0) return true;
    // The record holds an id and no reference, so the resource can be gone by the time the command
    // runs; the lookup has to be made on each use.
    Resource* resource = device.objectById<Resource>(record.resource);
    if (!resource) {
        device.report(use + ": the view names resource " + std::to_string(record.resource) + ", which was released");
        return false;
    }
    bool ok = true;
    // The check stands before "&& ok" so that it runs for each subresource. The other way round,
    // the first failure would short-circuit the rest and their entries would be lost.
    for (UINT sub : viewSubresources(*resource, record)) ok = checkState(device, *resource, sub, needed, use) && ok;
    return ok;
}

// Maps a descriptor's type to the states that allow it in a shader. Both shader-read bits are
// given for a shader resource, and by the any-bit rule in allows either will do. The default is
// not reached from resolveTable, which leaves samplers out and has already matched the type to its
// range.
D3D12_RESOURCE_STATES neededFor(Type type) {
    switch (type) {
    case Type::ShaderResource: return D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;
    case Type::UnorderedAccess: return D3D12_RESOURCE_STATE_UNORDERED_ACCESS;
    case Type::ConstantBuffer: return D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER;
    default: return D3D12_RESOURCE_STATE_COMMON;
    }
}

// SAMPLER is the one range type left for the default.
Type typeOfRange(D3D12_DESCRIPTOR_RANGE_TYPE type) {
    switch (type) {
    case D3D12_DESCRIPTOR_RANGE_TYPE_SRV: return Type::ShaderResource;
    case D3D12_DESCRIPTOR_RANGE_TYPE_UAV: return Type::UnorderedAccess;
    case D3D12_DESCRIPTOR_RANGE_TYPE_CBV: return Type::ConstantBuffer;
    default: return Type::Sampler;
    }
}

// Resolves a table through the shader-visible heaps set on the list; entries for every problem.
void resolveTable(Device& device, const ExecutionState& state, const RootSignatureLayout::Parameter& parameter, RootArgument& argument,
                  const std::string& use) {
    // gpuHeap fills this in; it is used below as the heap index of the table's first descriptor.
    UINT base = 0;
    DescriptorHeap* heap = device.gpuHeap(argument.table, base);
    if (!heap) {
        device.report(use + ": the descriptor table's handle is in no shader-visible heap");
        return;
    }
    // The first range decides which of the two set heaps to compare with, since D3D12 does not let
    // samplers share a table with other descriptors. A table without ranges counts as a view
    // table.
    const bool samplers = !parameter.ranges.empty() && parameter.ranges[0].RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
    ID3D12DescriptorHeap* set = samplers ? state.samplerHeap.get() : state.viewHeap.get();
    // Finding the handle in some shader-visible heap is not enough: the heap must be the one
    // SetDescriptorHeaps last put in the state. The cast makes both sides the same interface
    // pointer type.
    if (set != static_cast<ID3D12DescriptorHeap*>(heap)) {
        device.report(use + ": the descriptor table is in a heap that is not set on the command list");
        return;
    }
    const UINT capacity = heap->desc().NumDescriptors;
    // Offset just past the previous range, which is where an appended range begins. It also
    // follows a range with an explicit offset: one at offset 4 with 2 descriptors makes the next
    // appended range start at 6.
    UINT running = 0;
    for (const D3D12_DESCRIPTOR_RANGE& range : parameter.ranges) {
        const UINT offset = range.OffsetInDescriptorsFromTableStart == D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND ? running
                                                                                                          : range.OffsetInDescriptorsFromTableStart;
        UINT count = range.NumDescriptors;
        // UINT_MAX marks an unbounded range, which is taken to run to the end of the heap. With
        // base 10, offset 2 and a capacity of 16 that gives 4 descriptors; without this the loop
        // would run past the heap and leave an entry.
        if (count == UINT_MAX) count = base + offset < capacity ? capacity - base - offset : 0;
        for (UINT i = 0; i < count; ++i) {
            // Summed in 64 bits so that a large offset cannot wrap back into the heap. For base
            // 10, capacity 16 and a range of 4 appended after one of 3, the indices are 13 to 16,
            // and the last is reported.
            const UINT64 index = UINT64{base} + offset + i;
            if (index >= capacity) {
                device.report(use + ": descriptor table index " + std::to_string(index) + " is past the end of a heap of " + std::to_string(capacity));
                // Gives up on the whole table, later ranges included. The descriptors gathered so
                // far stay in the argument.
                return;
            }
            const DescriptorRecord& record = heap->slot(static_cast<UINT>(index));
            if (record.type != typeOfRange(range.RangeType)) {
                // A slot of the wrong type gets an entry and no state check, because the states to
                // ask for follow from the type the range promises.
                device.report(use + ": descriptor " + std::to_string(index) + " of the table is not of its range's type");
            } else if (record.type != Type::Sampler) {
                checkView(device, record, neededFor(record.type), use);
            }
            // Pushed even after an entry, so that positions in the list keep matching the order of
            // the ranges. Gaps between explicit offsets are not represented: the descriptors of
            // successive ranges lie next to each other.
            argument.descriptors.push_back(record);
        }
        running = offset + count;
    }
}

// Resolves the root arguments of a draw or dispatch against the root signature's layout.
std::vector<RootArgument> resolveArguments(Device& device, const ExecutionState& state, const RootSignatureLayout& layout,
                                           const std::vector<RootArgument>& set, const std::string& use) {
    // One result per parameter of the layout, in its order, so that a consumer can index by root
    // parameter number.
    std::vector<RootArgument> resolved(layout.parameters.size());
    for (size_t i = 0; i < layout.parameters.size(); ++i) {
        // Works on a copy. The resolved descriptors, resource ids and offsets are added to it and
        // must not reach the execution state, or a second draw with the same table would append
        // its descriptors to those of the first.
        if (i < set.size()) resolved[i] = set[i];
        RootArgument& argument = resolved[i];
        const auto& parameter = layout.parameters[i];
        const std::string what = use + ": root parameter " + std::to_string(i);
        // Reported for each parameter the root signature declares, whether or not the shaders read
        // it. The draw still goes ahead with the slot left unset.
        if (argument.kind == RootArgument::Kind::Unset) {
            device.report(what + " is not set");
            continue;
        }
        if (argument.kind == RootArgument::Kind::Table) {
            resolveTable(device, state, parameter, argument, what);
        } else if (argument.kind != RootArgument::Kind::Constants) {
            // A root view is just a GPU address. The lookup finds the buffer that contains it and
            // fills in the offset within that buffer.
            Resource* buffer = device.resourceAt(argument.address, argument.offset);
            if (!buffer) {
                device.report(what + ": the GPU address lies in no buffer");
                continue;
            }
            argument.resource = buffer->id();
            // The same states neededFor gives for descriptors in a table, chosen here by root
            // argument kind. The check uses subresource 0, the only one a buffer has.
            const D3D12_RESOURCE_STATES needed = argument.kind == RootArgument::Kind::ConstantBufferView ? D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER
                                                 : argument.kind == RootArgument::Kind::UnorderedAccessView
                                                     ? D3D12_RESOURCE_STATE_UNORDERED_ACCESS
                                                     : D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;
            checkState(device, *buffer, 0, needed, what);
        }
    }
    return resolved;
}

// Lets argumentFor compare a declared parameter with the kind a root call writes. The default
// stands for the one remaining type, UAV.
RootArgument::Kind kindOf(D3D12_ROOT_PARAMETER_TYPE type) {
    switch (type) {
    case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE: return RootArgument::Kind::Table;
    case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS: return RootArgument::Kind::Constants;
    case D3D12_ROOT_PARAMETER_TYPE_CBV: return RootArgument::Kind::ConstantBufferView;
    case D3D12_ROOT_PARAMETER_TYPE_SRV: return RootArgument::Kind::ShaderResourceView;
    default: return RootArgument::Kind::UnorderedAccessView;
    }
}

// Copies rows of blocks between a subresource (tightly packed) and a footprint in a buffer, in
// both directions. Coordinates are in texels; `toBuffer` picks the direction.
bool copyFootprint(Device& device, Resource& texture, UINT subresource, std::vector<BYTE>& buffer, const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& layout,
                   UINT x, UINT y, UINT z, const D3D12_BOX& box, bool toBuffer, const char* call) {
    const FormatInfo* format = texture.format();
    const SubresourceShape& shape = texture.shape(subresource);
    const UINT block = format->blockSize;
    const D3D12_SUBRESOURCE_FOOTPRINT& fp = layout.Footprint;
    // The formats may differ if one can view the other, as with a typeless texture and a typed
    // footprint. All sizes below are computed from the texture's format, so an unrelated footprint
    // format would give wrong offsets.
    if (fp.Format != texture.desc().Format && !isViewFormatCompatible(texture.desc().Format, fp.Format)) {
        device.report(std::string(call) + ": the footprint's format does not match the texture's");
        return false;
    }
    // D3D12 asks for row pitches in multiples of 256 bytes and footprint offsets in multiples of
    // 512.
    if (fp.RowPitch % D3D12_TEXTURE_DATA_PITCH_ALIGNMENT != 0 || layout.Offset % D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT != 0) {
        device.report(std::string(call) + ": the footprint's row pitch or offset is not aligned");
        return false;
    }
    // Texel region on the texture side and on the footprint side.
    const UINT width = box.right - box.left, height = box.bottom - box.top, depth = box.back - box.front;
    // The box belongs to the source and x, y, z to the destination. Copying to the buffer puts the
    // box on the texture side; copying from it puts the box on the footprint side.
    const UINT texX = toBuffer ? box.left : x, texY = toBuffer ? box.top : y, texZ = toBuffer ? box.front : z;
    const UINT bufX = toBuffer ? x : box.left, bufY = toBuffer ? y : box.top, bufZ = toBuffer ? z : box.front;
    // A compressed texture is stored in whole blocks, so the limit is rounded up to the block
    // size. A 2 by 2 mip with blocks of 4 may be copied as 4 by 4, since it occupies one full
    // block.
    const bool texFits = texX + width <= std::max(shape.width, (shape.width + block - 1) / block * block) &&
                         texY + height <= std::max(shape.height, (shape.height + block - 1) / block * block) && texZ + depth <= shape.depth;
    const bool bufFits = bufX + width <= fp.Width && bufY + height <= fp.Height && bufZ + depth <= fp.Depth;
    // An empty region is reported like one that does not fit, and nothing is copied.
    if (!texFits || !bufFits || width == 0 || height == 0 || depth == 0) {
        device.report(std::string(call) + ": the copied region lies outside the texture or the footprint");
        return false;
    }
    // The footprint's height is in texels but its rows are rows of blocks: a height of 10 with
    // blocks of 4 makes 3 rows per slice.
    const UINT rowsPerSlice = (fp.Height + block - 1) / block;
    // Bytes moved per row, without the padding up to the row pitch. A width of 10 texels in blocks
    // of 4 with 8 bytes each is 3 * 8 = 24.
    const UINT rowBytes = (width + block - 1) / block * format->bytesPerElement;
    std::vector<BYTE>& texels = texture.bytes(subresource);
    for (UINT slice = 0; slice < depth; ++slice)
        for (UINT row = 0; row < (height + block - 1) / block; ++row) {
            // Texture rows are tightly packed and depth slices follow each other. With blocks of 4
            // texels and 8 bytes and rows of 32 bytes, texel (8, 4) of slice 0 is at 1 * 32 + 2 *
            // 8 = 48.
            const size_t texOffset = (size_t{texZ + slice} * shape.rows + texY / block + row) * shape.rowBytes + size_t{texX / block} * format->bytesPerElement;
            // The same walk on the buffer side, with the row pitch as the step. With offset 512,
            // pitch 256 and an uncompressed 4-byte format, texel (2, 1) is at 512 + 256 + 8 = 776.
            const size_t bufOffset = layout.Offset + (size_t{bufZ + slice} * rowsPerSlice + bufY / block + row) * fp.RowPitch +
                                     size_t{bufX / block} * format->bytesPerElement;
            // Tested per row against both stores, with only the row's own bytes counted, so the
            // last row in the buffer need not have its padding. Rows copied before a failing one
            // stay written.
            if (bufOffset + rowBytes > buffer.size() || texOffset + rowBytes > texels.size()) {
                device.report(std::string(call) + ": the footprint lies past the end of the buffer");
                return false;
            }
            if (toBuffer)
                std::memcpy(buffer.data() + bufOffset, texels.data() + texOffset, rowBytes);
            else
                std::memcpy(texels.data() + texOffset, buffer.data() + bufOffset, rowBytes);
        }
    return true;
}

} // namespace

// Starts out recording, so the allocator must not be null and is marked as in use at once. The
// initial pipeline state goes through SetPipelineState and so becomes the first recorded command,
// replayed like any other.
CommandList::CommandList(Device& device, D3D12_COMMAND_LIST_TYPE type, CommandAllocator* allocator, ID3D12PipelineState* initial)
    : Object(device, Kind::CommandList), type_(type), allocator_(allocator) {
    allocator->beginRecording();
    if (initial) SetPipelineState(initial);
}

// A list destroyed while open has a beginRecording without its end; this balances it. After Close
// the open flag is clear, so the allocator is not told twice.
CommandList::~CommandList() {
    if (open_ && allocator_) allocator()->endRecording();
}

// Returns a copy made under the device's lock, so the caller can go through the commands while
// this list is reset or recorded anew. References captured by the callbacks live on in the copy.
std::vector<Command> CommandList::commands() const {
    std::lock_guard lock(device().mutex());
    return commands_;
}

// The one way into the command vector. A command for a closed list is dropped with an entry;
// argument checks in the calling methods come earlier, so a bad call on a closed list is reported
// for its arguments instead.
void CommandList::record(Command command) {
    std::lock_guard lock(device().mutex());
    if (!open_) {
        device().report("command list " + std::to_string(id()) + " is closed: a command was recorded after Close");
        return;
    }
    commands_.push_back(std::move(command));
}

// Leaves an entry under the call's name and records no command, so the list continues as though
// the call had not been made.
void CommandList::notImplemented(const char* call) { device().report(std::string(call) + " is not implemented"); }

// Fails only for a list that is already closed. Calls rejected during recording have their entries
// on the device and do not change the result here.
HRESULT CommandList::Close(void) {
    std::lock_guard lock(device().mutex());
    if (!open_) {
        device().report("Close: command list " + std::to_string(id()) + " is already closed");
        return E_FAIL;
    }
    open_ = false;
    allocator()->endRecording();
    return S_OK;
}

HRESULT CommandList::Reset(ID3D12CommandAllocator* pAllocator, ID3D12PipelineState* pInitialState) {
    auto* allocator = implOf<CommandAllocator>(pAllocator);
    if (!allocator) return E_INVALIDARG;
    {
        std::lock_guard lock(device().mutex());
        // Tested before anything is changed, so a failed Reset leaves the list recording into its
        // present allocator with its commands intact.
        if (open_) {
            device().report("Reset: command list " + std::to_string(id()) + " is still open");
            return E_FAIL;
        }
        // The previous allocator was already released from recording by Close, so only the new one
        // has to be marked. Clearing the vector also drops the references its callbacks held.
        allocator_ = RefPtr<ID3D12CommandAllocator>(allocator);
        allocator->beginRecording();
        commands_.clear();
        open_ = true;
    }
    // Outside the block because SetPipelineState goes through record, which takes the mutex
    // itself. The list must already be open by then, or the command would be dropped.
    if (pInitialState) SetPipelineState(pInitialState);
    return S_OK;
}

void CommandList::ClearState(ID3D12PipelineState* pPipelineState) {
    RefPtr<ID3D12PipelineState> pipeline(pPipelineState);
    record([pipeline](Device&, ExecutionState& state) {
        // The id of the list survives the reset, because barrier and draw records made later in
        // the same run are labelled with it. Everything else, including root signatures, heaps and
        // targets, returns to its default.
        const UINT64 list = state.list;
        state = ExecutionState{};
        state.list = list;
        // Null is accepted here, unlike in SetPipelineState; the state is then left without a
        // pipeline.
        state.pipeline = pipeline;
    });
}

void CommandList::SetPipelineState(ID3D12PipelineState* pPipelineState) {
    if (!implOf<PipelineState>(pPipelineState)) {
        device().report("SetPipelineState: no pipeline state of this device");
        return;
    }
    // The captured reference keeps the pipeline alive for as long as the command exists, even if
    // the application releases its own.
    RefPtr<ID3D12PipelineState> pipeline(pPipelineState);
    record([pipeline](Device&, ExecutionState& state) { state.pipeline = pipeline; });
}

void CommandList::SetDescriptorHeaps(UINT NumDescriptorHeaps, ID3D12DescriptorHeap* const* ppDescriptorHeaps) {
    RefPtr<ID3D12DescriptorHeap> views, samplers;
    for (UINT i = 0; i < NumDescriptorHeaps; ++i) {
        auto* heap = implOf<DescriptorHeap>(ppDescriptorHeaps[i]);
        if (!heap || !heap->isShaderVisible()) {
            device().report("SetDescriptorHeaps: only shader-visible heaps of this device can be set");
            return;
        }
        // Sorts the heap by type into one of two places, so the order in the array does not
        // matter. A place already filled means two heaps of the same type, which D3D12 forbids.
        RefPtr<ID3D12DescriptorHeap>& slot = heap->desc().Type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER ? samplers : views;
        if (slot) {
            device().report("SetDescriptorHeaps: two heaps of one type");
            return;
        }
        slot = RefPtr<ID3D12DescriptorHeap>(heap);
    }
    // Both are replaced at once. A call that names only a view heap therefore unsets the sampler
    // heap, and a later sampler table is reported as being in a heap that is not set.
    record([views, samplers](Device&, ExecutionState& state) {
        state.viewHeap = views;
        state.samplerHeap = samplers;
    });
}

void CommandList::setRootSignature(bool compute, ID3D12RootSignature* signature) {
    if (!implOf<RootSignature>(signature)) {
        device().report(std::string(compute ? "SetComputeRootSignature" : "SetGraphicsRootSignature") + ": no root signature of this device");
        return;
    }
    RefPtr<ID3D12RootSignature> held(signature);
    record([held, compute](Device&, ExecutionState& state) {
        auto& root = compute ? state.computeRoot : state.graphicsRoot;
        auto& arguments = compute ? state.computeArguments : state.graphicsArguments;
        // Setting the signature that is already set keeps its arguments; another one starts with a
        // fresh slot for each of its parameters. The comparison has to come before root is
        // overwritten, and argumentFor relies on the vector having the layout's size.
        if (root.get() != held.get()) arguments.assign(static_cast<RootSignature*>(held.get())->layout()->parameters.size(), RootArgument{});
        root = held;
    });
}

namespace {

// The argument slot a root call writes, or null with an entry when the index or kind is wrong.
RootArgument* argumentFor(Device& device, ExecutionState& state, bool compute, UINT index, RootArgument::Kind kind, const char* call) {
    auto& root = compute ? state.computeRoot : state.graphicsRoot;
    auto& arguments = compute ? state.computeArguments : state.graphicsArguments;
    // Can only be tested when the command runs, since the root signature in force depends on the
    // commands before it, possibly a ClearState.
    if (!root) {
        device.report(std::string(call) + ": no root signature is set");
        return nullptr;
    }
    const auto& layout = *static_cast<RootSignature*>(root.get())->layout();
    if (index >= layout.parameters.size()) {
        device.report(std::string(call) + ": root parameter " + std::to_string(index) + " is past the root signature's " +
                      std::to_string(layout.parameters.size()));
        return nullptr;
    }
    // Refuses, for example, a constants call on a parameter declared as a table. As a result, a
    // slot holds either nothing or the kind its parameter declares, which resolveArguments takes
    // for granted.
    if (kindOf(layout.parameters[index].type) != kind) {
        device.report(std::string(call) + ": root parameter " + std::to_string(index) + " is of another type");
        return nullptr;
    }
    // Points into the state's vector, so it is valid only until a root signature change or
    // ClearState replaces the arguments. Callers use it within their own callback.
    return &arguments[index];
}

} // namespace

void CommandList::setTable(bool compute, UINT index, D3D12_GPU_DESCRIPTOR_HANDLE handle) {
    // Stores just the handle. The heap and its descriptors are looked up by resolveTable when a
    // draw or dispatch runs, so descriptors written after this call are still seen.
    record([=](Device& device, ExecutionState& state) {
        RootArgument* argument = argumentFor(device, state, compute, index, RootArgument::Kind::Table, "SetRootDescriptorTable");
        if (!argument) return;
        *argument = RootArgument{};
        argument->kind = RootArgument::Kind::Table;
        argument->table = handle;
    });
}

void CommandList::setConstants(bool compute, UINT index, UINT count, const void* data, UINT offset) {
    if (!data && count > 0) {
        device().report("SetRoot32BitConstants: no data");
        return;
    }
    std::vector<UINT> values(count);
    // The caller may reuse its memory as soon as the call returns, so the values are copied now,
    // at 4 bytes each.
    if (count) std::memcpy(values.data(), data, size_t{count} * 4);
    record([=](Device& device, ExecutionState& state) {
        RootArgument* argument = argumentFor(device, state, compute, index, RootArgument::Kind::Constants, "SetRoot32BitConstants");
        if (!argument) return;
        const auto& root = compute ? state.computeRoot : state.graphicsRoot;
        const UINT declared = static_cast<RootSignature*>(root.get())->layout()->parameters[index].num32BitValues;
        // The end of the written span must not pass the declared count: offset 2 with 3 values
        // ends at 5 and is refused for a parameter of 4. Nothing is written in that case.
        if (offset + count > declared) {
            device.report("SetRoot32BitConstants: values " + std::to_string(offset) + " to " + std::to_string(offset + count) +
                          " of a parameter of " + std::to_string(declared));
            return;
        }
        // Unlike tables and root views, the argument is not reset first, so partial writes add up.
        // For 4 declared values, writing 1, 2 at offset 0 and then 3 at offset 2 leaves 1, 2, 3,
        // 0.
        argument->kind = RootArgument::Kind::Constants;
        argument->constants.resize(declared);
        std::copy(values.begin(), values.end(), argument->constants.begin() + offset);
    });
}

// Serves the three root view kinds; the caller's kind must match the declared parameter. The
// address is kept unresolved, and a bad one is reported by the draw or dispatch that uses it.
void CommandList::setRootView(bool compute, UINT index, RootArgument::Kind kind, D3D12_GPU_VIRTUAL_ADDRESS address) {
    record([=](Device& device, ExecutionState& state) {
        RootArgument* argument = argumentFor(device, state, compute, index, kind, "SetRootView");
        if (!argument) return;
        *argument = RootArgument{};
        argument->kind = kind;
        argument->address = address;
    });
}

void CommandList::IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY PrimitiveTopology) {
    record([=](Device&, ExecutionState& state) { state.topology = PrimitiveTopology; });
}

void CommandList::RSSetViewports(UINT NumViewports, const D3D12_VIEWPORT* pViewports) {
    // Null gives an empty list whatever the count says. The new list replaces the whole earlier
    // set, not just its first entries.
    std::vector<D3D12_VIEWPORT> viewports(pViewports, pViewports + (pViewports ? NumViewports : 0));
    record([viewports](Device&, ExecutionState& state) { state.viewports = viewports; });
}

void CommandList::RSSetScissorRects(UINT NumRects, const D3D12_RECT* pRects) {
    std::vector<D3D12_RECT> rects(pRects, pRects + (pRects ? NumRects : 0));
    record([rects](Device&, ExecutionState& state) { state.scissors = rects; });
}

void CommandList::IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* pView) {
    // Null unbinds: the zeroed view has no buffer address, and an indexed draw then reports that
    // no index buffer is set.
    const D3D12_INDEX_BUFFER_VIEW view = pView ? *pView : D3D12_INDEX_BUFFER_VIEW{};
    record([view](Device&, ExecutionState& state) { state.indexBuffer = view; });
}

void CommandList::IASetVertexBuffers(UINT StartSlot, UINT NumViews, const D3D12_VERTEX_BUFFER_VIEW* pViews) {
    // The views start zeroed and stay so when the pointer is null, which unbinds those slots.
    std::vector<D3D12_VERTEX_BUFFER_VIEW> views(NumViews);
    for (UINT i = 0; pViews && i < NumViews; ++i) views[i] = pViews[i];
    record([=](Device&, ExecutionState& state) {
        // Only grows, so slots outside the given span keep their views. Setting 2 views from slot
        // 1 on an empty state makes 3 slots, with slot 0 left as an empty view.
        if (state.vertexBuffers.size() < StartSlot + NumViews) state.vertexBuffers.resize(StartSlot + NumViews);
        std::copy(views.begin(), views.end(), state.vertexBuffers.begin() + StartSlot);
    });
}

void CommandList::OMSetRenderTargets(UINT NumRenderTargetDescriptors, const D3D12_CPU_DESCRIPTOR_HANDLE* pRenderTargetDescriptors,
                                     BOOL RTsSingleHandleToDescriptorRange, const D3D12_CPU_DESCRIPTOR_HANDLE* pDepthStencilDescriptor) {
    // Descriptors named by CPU handles are read when the call is recorded.
    std::vector<DescriptorRecord> targets;
    for (UINT i = 0; i < NumRenderTargetDescriptors; ++i) {
        // With a single handle, the targets are neighbours in one heap: target 2 lies two
        // descriptor increments after the first. Otherwise each target has its own handle in the
        // array.
        const D3D12_CPU_DESCRIPTOR_HANDLE handle =
            RTsSingleHandleToDescriptorRange ? D3D12_CPU_DESCRIPTOR_HANDLE{pRenderTargetDescriptors[0].ptr + SIZE_T{i} * kDescriptorIncrement}
                                             : pRenderTargetDescriptors[i];
        const DescriptorRecord* slot = device().cpuSlot(handle, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, "OMSetRenderTargets");
        // One handle that cannot be resolved drops the whole call, so the targets set earlier stay
        // in force.
        if (!slot) return;
        targets.push_back(*slot);
    }
    // Stays a default record when no depth handle is given, and it is still stored, so the call
    // unbinds an earlier depth view.
    DescriptorRecord depth;
    if (pDepthStencilDescriptor) {
        const DescriptorRecord* slot = device().cpuSlot(*pDepthStencilDescriptor, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, "OMSetRenderTargets");
        if (!slot) return;
        depth = *slot;
    }
    record([targets, depth](Device&, ExecutionState& state) {
        state.renderTargets = targets;
        state.depthStencil = depth;
    });
}

void CommandList::clearView(D3D12_CPU_DESCRIPTOR_HANDLE handle, D3D12_DESCRIPTOR_HEAP_TYPE type, const char* call,
                            std::function<void(Device&, Resource&, DXGI_FORMAT, UINT, UINT, UINT, UINT, UINT)> fill, UINT numRects,
                            const D3D12_RECT* rects) {
    const DescriptorRecord* slot = device().cpuSlot(handle, type, call);
    if (!slot) return;
    // The descriptor is copied at recording, so overwriting its heap slot afterwards does not
    // change this clear. The resource itself is looked up by id when the command runs.
    const DescriptorRecord view = *slot;
    std::vector<D3D12_RECT> areas(rects, rects + (rects ? numRects : 0));
    const std::string use = call;
    record([=](Device& device, ExecutionState&) {
        Resource* resource = device.objectById<Resource>(view.resource);
        if (!resource) {
            // A null view clears nothing and is no error; an id that no longer resolves is.
            if (view.resource) device.report(use + ": the view's resource was released");
            return;
        }
        const D3D12_RESOURCE_STATES needed = view.type == Type::RenderTarget ? D3D12_RESOURCE_STATE_RENDER_TARGET : D3D12_RESOURCE_STATE_DEPTH_WRITE;
        // A typeless resource is cleared in the format its view names.
        DXGI_FORMAT format = view.type == Type::RenderTarget ? view.rtv.Format : view.dsv.Format;
        // A view made without a description, or with an unknown format, takes the format of the
        // resource.
        if (!view.hasDesc || format == DXGI_FORMAT_UNKNOWN) format = resource->desc().Format;
        for (UINT sub : viewSubresources(*resource, view)) {
            // Skips just this subresource; others of the same view that are in the right state are
            // still cleared.
            if (!checkState(device, *resource, sub, needed, use)) continue;
            const SubresourceShape& shape = resource->shape(sub);
            // No rectangles, be it a null pointer or a count of zero, means the whole subresource.
            if (areas.empty()) {
                fill(device, *resource, format, sub, 0, 0, shape.width, shape.height);
                continue;
            }
            for (const D3D12_RECT& r : areas) {
                // Rectangles are signed and may reach outside. On a width of 64, left -5 and right
                // 70 become 0 and 64. The fill callbacks do no bounds check of their own, so they
                // depend on this clamp.
                const UINT x0 = static_cast<UINT>(std::clamp<int>(r.left, 0, shape.width)), x1 = static_cast<UINT>(std::clamp<int>(r.right, 0, shape.width));
                const UINT y0 = static_cast<UINT>(std::clamp<int>(r.top, 0, shape.height)), y1 = static_cast<UINT>(std::clamp<int>(r.bottom, 0, shape.height));
                // Empty and inverted rectangles fall out here, as do those that lie wholly
                // outside.
                if (x0 < x1 && y0 < y1) fill(device, *resource, format, sub, x0, y0, x1, y1);
            }
        }
    });
}

void CommandList::ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE RenderTargetView, const FLOAT ColorRGBA[4], UINT NumRects, const D3D12_RECT* pRects) {
    // Copied by value because the callback runs long after the caller's array may be gone.
    const std::array<FLOAT, 4> color{ColorRGBA[0], ColorRGBA[1], ColorRGBA[2], ColorRGBA[3]};
    clearView(RenderTargetView, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, "ClearRenderTargetView",
              [color](Device& device, Resource& resource, DXGI_FORMAT viewFormat, UINT sub, UINT x0, UINT y0, UINT x1, UINT y1) {
                  const FormatInfo* format = resource.format();
                  BYTE element[16] = {};
                  // A block-compressed format has no bytes for a single texel, so it is refused,
                  // as is a view format packColor cannot encode. Sixteen bytes hold the largest
                  // uncompressed element, four 32-bit channels.
                  if (!format || format->blockSize != 1 || !packColor(viewFormat, color.data(), element)) {
                      device.report("ClearRenderTargetView: the format cannot be cleared");
                      return;
                  }
                  std::vector<BYTE>& bytes = resource.bytes(sub);
                  const SubresourceShape& shape = resource.shape(sub);
                  // The colour is packed once and then stamped on each texel. With rows of 256
                  // bytes and 4 bytes per texel, texel (3, 2) is at 2 * 256 + 3 * 4 = 524.
                  for (UINT y = y0; y < y1; ++y)
                      for (UINT x = x0; x < x1; ++x)
                          std::memcpy(bytes.data() + size_t{y} * shape.rowBytes + size_t{x} * format->bytesPerElement, element, format->bytesPerElement);
              },
              NumRects, pRects);
}

void CommandList::ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE DepthStencilView, D3D12_CLEAR_FLAGS ClearFlags, FLOAT Depth, UINT8 Stencil,
                                        UINT NumRects, const D3D12_RECT* pRects) {
    clearView(DepthStencilView, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, "ClearDepthStencilView",
              [=](Device&, Resource& resource, DXGI_FORMAT viewFormat, UINT sub, UINT x0, UINT y0, UINT x1, UINT y1) {
                  const FormatInfo* format = resource.format();
                  std::vector<BYTE>& bytes = resource.bytes(sub);
                  const SubresourceShape& shape = resource.shape(sub);
                  // Unlike a colour clear, no element is prepared in advance: the clear flags go
                  // down with each texel's address, so the choice between depth, stencil or both
                  // is made where the bytes are written.
                  for (UINT y = y0; y < y1; ++y)
                      for (UINT x = x0; x < x1; ++x)
                          packDepthStencil(viewFormat, ClearFlags, Depth, Stencil,
                                           bytes.data() + size_t{y} * shape.rowBytes + size_t{x} * format->bytesPerElement);
              },
              NumRects, pRects);
}

void CommandList::ResourceBarrier(UINT NumBarriers, const D3D12_RESOURCE_BARRIER* pBarriers) {
    // Pairs the copied barrier with a counted reference, since the pointer inside the barrier does
    // not keep its resource alive until the command runs.
    struct Planned {
        D3D12_RESOURCE_BARRIER barrier;
        RefPtr<ID3D12Resource> resource;
    };
    std::vector<Planned> planned;
    for (UINT i = 0; pBarriers && i < NumBarriers; ++i) {
        const D3D12_RESOURCE_BARRIER& b = pBarriers[i];
        // One resource stands for each barrier. For aliasing it is the one that becomes active. It
        // may be null for UAV and aliasing barriers, and is then recorded as id 0.
        ID3D12Resource* resource = b.Type == D3D12_RESOURCE_BARRIER_TYPE_TRANSITION ? b.Transition.pResource
                                   : b.Type == D3D12_RESOURCE_BARRIER_TYPE_UAV      ? b.UAV.pResource
                                                                                    : b.Aliasing.pResourceAfter;
        if (resource && !implOf<Resource>(resource)) {
            device().report("ResourceBarrier: a resource of another device");
            // The barriers are only planned up to here, so a bad one drops the entire call and
            // none of its neighbours take effect.
            return;
        }
        if (b.Type == D3D12_RESOURCE_BARRIER_TYPE_TRANSITION) {
            if (!resource) {
                device().report("ResourceBarrier: a transition without a resource");
                return;
            }
            if (b.Transition.StateBefore == b.Transition.StateAfter) {
                device().report("ResourceBarrier: a transition from " + stateName(b.Transition.StateBefore) + " to the same state");
                return;
            }
        }
        planned.push_back({b, RefPtr<ID3D12Resource>(resource)});
    }
    record([planned](Device& device, ExecutionState& state) {
        // Goes in array order, so a later barrier in the same call sees the states set by an
        // earlier one.
        for (const Planned& p : planned) {
            const D3D12_RESOURCE_BARRIER& b = p.barrier;
            auto* resource = static_cast<Resource*>(p.resource.get());
            BarrierRecord record;
            record.type = b.Type;
            record.resource = resource ? resource->id() : 0;
            record.commandList = state.list;
            if (b.Type == D3D12_RESOURCE_BARRIER_TYPE_TRANSITION) {
                record.subresource = b.Transition.Subresource;
                record.before = b.Transition.StateBefore;
                record.after = b.Transition.StateAfter;
                const bool all = b.Transition.Subresource == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
                if (!all && b.Transition.Subresource >= resource->subresourceCount()) {
                    device.report("ResourceBarrier: " + where(*resource, b.Transition.Subresource) + " does not exist");
                } else if (resource->heapType() != D3D12_HEAP_TYPE_DEFAULT) {
                    device.report("ResourceBarrier: resource " + std::to_string(resource->id()) + " on an upload or read-back heap cannot change state");
                } else {
                    // The span is half open: subresource 3 gives 3 to 4, and ALL_SUBRESOURCES
                    // gives 0 to the count.
                    const UINT first = all ? 0 : b.Transition.Subresource, last = all ? resource->subresourceCount() : first + 1;
                    // Compares the tracked state with the claimed one and stops at the first
                    // mismatch, so that a transition of all subresources leaves one entry instead
                    // of one for each.
                    for (UINT sub = first; sub < last; ++sub)
                        if (resource->state(sub) != b.Transition.StateBefore) {
                            device.report("ResourceBarrier: " + where(*resource, sub) + " is in state " + stateName(resource->state(sub)) +
                                          ", the transition says " + stateName(b.Transition.StateBefore));
                            break;
                        }
                    // The new state is set even after a mismatch, so later uses are judged by what
                    // the application asked for and one mistake does not cause a chain of entries.
                    // The first half of a split barrier changes nothing; the state moves with the
                    // half that ends it.
                    if (!(b.Flags & D3D12_RESOURCE_BARRIER_FLAG_BEGIN_ONLY))
                        for (UINT sub = first; sub < last; ++sub) resource->setState(sub, b.Transition.StateAfter);
                }
            }
            // Reached by UAV and aliasing barriers, which change no state, and also by transitions
            // that were reported above, so the record shows what was asked for.
            device.recordBarrier(record);
        }
    });
}

void CommandList::CopyBufferRegion(ID3D12Resource* pDstBuffer, UINT64 DstOffset, ID3D12Resource* pSrcBuffer, UINT64 SrcOffset, UINT64 NumBytes) {
    auto* dst = implOf<Resource>(pDstBuffer);
    auto* src = implOf<Resource>(pSrcBuffer);
    if (!dst || !src || !dst->isBuffer() || !src->isBuffer()) {
        device().report("CopyBufferRegion: both resources must be buffers of this device");
        return;
    }
    // A buffer's width is its size in bytes and does not change, so this can be settled at
    // recording.
    if (DstOffset + NumBytes > dst->desc().Width || SrcOffset + NumBytes > src->desc().Width) {
        device().report("CopyBufferRegion: the region lies past the end of a buffer");
        return;
    }
    RefPtr<ID3D12Resource> d(pDstBuffer), s(pSrcBuffer);
    record([=](Device& device, ExecutionState&) {
        auto* dst = static_cast<Resource*>(d.get());
        auto* src = static_cast<Resource*>(s.get());
        // A single & is used on purpose: both checks run, and a copy with two wrong states gets
        // both entries.
        const bool ok = checkState(device, *dst, 0, D3D12_RESOURCE_STATE_COPY_DEST, "CopyBufferRegion (destination)") &
                        checkState(device, *src, 0, D3D12_RESOURCE_STATE_COPY_SOURCE, "CopyBufferRegion (source)");
        // memmove because both sides may be one buffer with overlapping ranges; a buffer in COMMON
        // passes both state checks.
        if (ok) std::memmove(dst->bytes(0).data() + DstOffset, src->bytes(0).data() + SrcOffset, NumBytes);
    });
}

void CommandList::CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* pDst, UINT DstX, UINT DstY, UINT DstZ, const D3D12_TEXTURE_COPY_LOCATION* pSrc,
                                    const D3D12_BOX* pSrcBox) {
    if (!pDst || !pSrc || !implOf<Resource>(pDst->pResource) || !implOf<Resource>(pSrc->pResource)) {
        device().report("CopyTextureRegion: both locations need a resource of this device");
        return;
    }
    const D3D12_TEXTURE_COPY_LOCATION dst = *pDst, src = *pSrc;
    const bool hasBox = pSrcBox != nullptr;
    const D3D12_BOX box = hasBox ? *pSrcBox : D3D12_BOX{};
    RefPtr<ID3D12Resource> d(dst.pResource), s(src.pResource);
    record([=](Device& device, ExecutionState&) {
        auto* dstResource = static_cast<Resource*>(d.get());
        auto* srcResource = static_cast<Resource*>(s.get());
        const bool dstSub = dst.Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, srcSub = src.Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        // A subresource index must name an existing subresource of a texture, and a footprint must
        // lie in a buffer. Two footprints are refused, so at least one side is a texture from here
        // on.
        if ((dstSub && (dstResource->isBuffer() || dst.SubresourceIndex >= dstResource->subresourceCount())) ||
            (srcSub && (srcResource->isBuffer() || src.SubresourceIndex >= srcResource->subresourceCount())) ||
            (!dstSub && !dstResource->isBuffer()) || (!srcSub && !srcResource->isBuffer()) || (!dstSub && !srcSub)) {
            device.report("CopyTextureRegion: a location names no subresource or footprint");
            return;
        }
        // The side described by a footprint is a buffer, whose state is kept under subresource 0.
        const UINT dstIndex = dstSub ? dst.SubresourceIndex : 0, srcIndex = srcSub ? src.SubresourceIndex : 0;
        const bool ok = checkState(device, *dstResource, dstIndex, D3D12_RESOURCE_STATE_COPY_DEST, "CopyTextureRegion (destination)") &
                        checkState(device, *srcResource, srcIndex, D3D12_RESOURCE_STATE_COPY_SOURCE, "CopyTextureRegion (source)");
        if (!ok) return;
        if (dstSub && srcSub) {
            // Subresource to subresource: through a footprint of the source's shape.
            const SubresourceShape& shape = srcResource->shape(srcIndex);
            D3D12_BOX region = hasBox ? box : D3D12_BOX{0, 0, 0, shape.width, shape.height, shape.depth};
            std::vector<BYTE> staging(srcResource->bytes(srcIndex));
            // copyFootprint accepts only pitches that are multiples of 256, so tight rows are
            // widened: 300 bytes become 512, and 256 stay 256. Working from this separate copy
            // also lets source and destination be the same subresource.
            const UINT pitch = (shape.rowBytes + 255) / 256 * 256;
            std::vector<BYTE> padded(size_t{pitch} * shape.rows * shape.depth);
            // Depth slices follow each other without gaps, so all rows of all slices can be moved
            // in one loop.
            for (UINT row = 0; row < shape.rows * shape.depth; ++row)
                std::memcpy(padded.data() + size_t{row} * pitch, staging.data() + size_t{row} * shape.rowBytes, shape.rowBytes);
            // Carries the source's format, which is how copyFootprint comes to refuse a
            // destination of an incompatible format.
            const D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{0, {srcResource->desc().Format, shape.width, shape.height, shape.depth, pitch}};
            copyFootprint(device, *dstResource, dstIndex, padded, layout, DstX, DstY, DstZ, region, false, "CopyTextureRegion");
            return;
        }
        // Texture to buffer: the region is taken from the texture, and DstX, DstY and DstZ are a
        // position within the footprint.
        if (!dstSub) {
            const SubresourceShape& shape = srcResource->shape(srcIndex);
            const D3D12_BOX region = hasBox ? box : D3D12_BOX{0, 0, 0, shape.width, shape.height, shape.depth};
            copyFootprint(device, *srcResource, srcIndex, dstResource->bytes(0), dst.PlacedFootprint, DstX, DstY, DstZ, region, true, "CopyTextureRegion");
        } else {
            const D3D12_SUBRESOURCE_FOOTPRINT& fp = src.PlacedFootprint.Footprint;
            // Here the source is the buffer, so without a box the region is the size of the
            // footprint and not of the texture.
            const D3D12_BOX region = hasBox ? box : D3D12_BOX{0, 0, 0, fp.Width, fp.Height, fp.Depth};
            copyFootprint(device, *dstResource, dstIndex, srcResource->bytes(0), src.PlacedFootprint, DstX, DstY, DstZ, region, false, "CopyTextureRegion");
        }
    });
}

void CommandList::CopyResource(ID3D12Resource* pDstResource, ID3D12Resource* pSrcResource) {
    auto* dst = implOf<Resource>(pDstResource);
    auto* src = implOf<Resource>(pSrcResource);
    // Settled at recording because these properties are fixed for a resource's life. Formats are
    // not compared here; sizes are looked at again for each subresource when the copy runs.
    if (!dst || !src || dst == src || dst->subresourceCount() != src->subresourceCount() || dst->desc().Width != src->desc().Width ||
        dst->desc().Height != src->desc().Height || dst->desc().Dimension != src->desc().Dimension) {
        device().report("CopyResource: two different resources of one shape are needed");
        return;
    }
    RefPtr<ID3D12Resource> d(pDstResource), s(pSrcResource);
    record([d, s](Device& device, ExecutionState&) {
        auto* dst = static_cast<Resource*>(d.get());
        auto* src = static_cast<Resource*>(s.get());
        for (UINT sub = 0; sub < dst->subresourceCount(); ++sub) {
            const bool ok = checkState(device, *dst, sub, D3D12_RESOURCE_STATE_COPY_DEST, "CopyResource (destination)") &
                            checkState(device, *src, sub, D3D12_RESOURCE_STATE_COPY_SOURCE, "CopyResource (source)");
            // Assigning the vector would also change its length, so subresources of different byte
            // sizes are left alone. Each one is judged by itself: a wrong state in one does not
            // stop the others.
            if (ok && dst->bytes(sub).size() == src->bytes(sub).size()) dst->bytes(sub) = src->bytes(sub);
        }
    });
}

void CommandList::draw(DrawRecord12 draw) {
    // Runs when the list executes and completes the captured record from the state of that moment;
    // mutable is needed because it fills in and then moves its own copy.
    record([draw](Device& device, ExecutionState& state) mutable {
        const bool compute = draw.kind == DrawKind12::Dispatch;
        const std::string use = compute ? "Dispatch" : draw.kind == DrawKind12::DrawIndexedInstanced ? "DrawIndexedInstanced" : "DrawInstanced";
        draw.commandList = state.list;
        auto* pipeline = static_cast<PipelineState*>(state.pipeline.get());
        auto& root = compute ? state.computeRoot : state.graphicsRoot;
        // Has to come before the pipeline and signature are dereferenced. This and the check for
        // the other kind are the two cases in which no draw is recorded; later problems add
        // entries and the record is still made.
        if (!pipeline || !root) {
            device.report(use + ": no pipeline state or no root signature is set");
            return;
        }
        if (pipeline->description()->isCompute != compute) {
            device.report(use + ": the pipeline state is of the other kind");
            return;
        }
        auto* signature = static_cast<RootSignature*>(root.get());
        // Compares ids only. The arguments are then resolved against the signature that is set,
        // because that is the one they were written for.
        if (pipeline->description()->rootSignature != signature->id())
            device.report(use + ": the pipeline state was made with another root signature than the one set");
        draw.pipelineState = pipeline->id();
        draw.pipeline = pipeline->description();
        draw.rootSignature = signature->id();
        draw.rootLayout = signature->layout();
        draw.rootArguments = resolveArguments(device, state, *signature->layout(), compute ? state.computeArguments : state.graphicsArguments, use);
        if (!compute) {
            // Each slot gets an entry, including unbound ones with resource 0, so that the index
            // in the record equals the input slot.
            for (const D3D12_VERTEX_BUFFER_VIEW& view : state.vertexBuffers) {
                VertexBufferRecord vb{0, 0, view.SizeInBytes, view.StrideInBytes};
                if (view.BufferLocation) {
                    // The lookup also fills in the offset, so the record names a buffer and a
                    // position in it instead of a raw address.
                    if (Resource* buffer = device.resourceAt(view.BufferLocation, vb.offset)) {
                        vb.resource = buffer->id();
                        checkState(device, *buffer, 0, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, use + " (vertex buffer)");
                    } else {
                        device.report(use + ": a vertex buffer view lies in no buffer");
                    }
                }
                draw.vertexBuffers.push_back(vb);
            }
            if (draw.kind == DrawKind12::DrawIndexedInstanced) {
                const D3D12_INDEX_BUFFER_VIEW& view = state.indexBuffer;
                draw.indexBuffer = {0, 0, view.SizeInBytes, view.Format};
                // The conditional keeps a zero address from being looked up. An unset view and an
                // address in no buffer lead to the same entry.
                if (Resource* buffer = view.BufferLocation ? device.resourceAt(view.BufferLocation, draw.indexBuffer.offset) : nullptr) {
                    draw.indexBuffer.resource = buffer->id();
                    checkState(device, *buffer, 0, D3D12_RESOURCE_STATE_INDEX_BUFFER, use + " (index buffer)");
                } else {
                    device.report(use + ": no index buffer is set");
                }
            }
            for (const DescriptorRecord& target : state.renderTargets)
                checkView(device, target, D3D12_RESOURCE_STATE_RENDER_TARGET, use + " (render target)");
            // Draws without a bound depth view skip this. The record is still copied below as it
            // is.
            if (state.depthStencil.type == Type::DepthStencil) {
                // A view with read-only depth is content with either depth state, as one matching
                // bit is enough in allows; a writable one insists on DEPTH_WRITE.
                const bool readOnly = (state.depthStencil.dsv.Flags & D3D12_DSV_FLAG_READ_ONLY_DEPTH) != 0;
                checkView(device, state.depthStencil, readOnly ? D3D12_RESOURCE_STATE_DEPTH_READ | D3D12_RESOURCE_STATE_DEPTH_WRITE : D3D12_RESOURCE_STATE_DEPTH_WRITE,
                          use + " (depth stencil)");
            }
            // Copies, so commands that change the state afterwards do not alter a draw already
            // recorded. A dispatch skips this whole part and leaves these fields at their
            // defaults.
            draw.renderTargets = state.renderTargets;
            draw.depthStencil = state.depthStencil;
            draw.viewports = state.viewports;
            draw.scissors = state.scissors;
            draw.topology = state.topology;
        }
        device.recordDraw(std::move(draw));
    });
}

// Gathers the call's own numbers only; pipeline, arguments and buffers are added by draw when the
// command runs. Zero counts are not filtered out.
void CommandList::DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation, UINT StartInstanceLocation) {
    DrawRecord12 record;
    record.kind = DrawKind12::DrawInstanced;
    record.vertexCountPerInstance = VertexCountPerInstance;
    record.instanceCount = InstanceCount;
    record.startVertex = StartVertexLocation;
    record.startInstance = StartInstanceLocation;
    draw(std::move(record));
}

void CommandList::DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation, INT BaseVertexLocation,
                                       UINT StartInstanceLocation) {
    DrawRecord12 record;
    record.kind = DrawKind12::DrawIndexedInstanced;
    record.indexCountPerInstance = IndexCountPerInstance;
    record.instanceCount = InstanceCount;
    record.startIndex = StartIndexLocation;
    // Signed, since D3D12 adds it to each index and allows it to be negative.
    record.baseVertex = BaseVertexLocation;
    record.startInstance = StartInstanceLocation;
    draw(std::move(record));
}

void CommandList::Dispatch(UINT ThreadGroupCountX, UINT ThreadGroupCountY, UINT ThreadGroupCountZ) {
    DrawRecord12 record;
    // The kind makes draw use the compute root signature and arguments and demand a compute
    // pipeline.
    record.kind = DrawKind12::Dispatch;
    record.groupCountX = ThreadGroupCountX;
    record.groupCountY = ThreadGroupCountY;
    record.groupCountZ = ThreadGroupCountZ;
    draw(std::move(record));
}

} // namespace d3dref::d3d12
