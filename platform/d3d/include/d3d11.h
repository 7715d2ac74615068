/*
 * Declares the contract between Direct3D 11 callers and the reference device. Control starts at
 * D3D11CreateDevice, which hands out a device and its immediate context. The caller fills a
 * description, passes it to a Create call on the device, wraps resources in views where a stage
 * needs one, binds the results to numbered slots on the context and then draws, dispatches or
 * copies. Queries and the info queue carry results and complaints back. The order of virtual
 * methods fixes the vtable layout, so callers and the implementation must be built from the same
 * declarations.
 */
#pragma once
// Direct3D 11 as the reference device serves it: the enumerations, descriptions and interfaces the
// benchmark's back ends and test libraries call, with the values of the API. Shared types
// (formats, feature levels, topologies, shader-resource view dimensions, blobs) come from the
// system's DirectX headers; the interfaces and their identifiers are this project's.
//
// Objects are reference counted: every Create and Get call that hands out an interface adds a
// reference the caller releases. The device and its immediate context share one count.

#include <dxgi.h>
#include <directx/d3dcommon.h>

#define D3D11_SDK_VERSION 7

// Enumerations have a fixed underlying type, so that any value a caller passes can be checked.
// The shared enumerations carry the Direct3D 11 names of their values.
typedef D3D_PRIMITIVE_TOPOLOGY D3D11_PRIMITIVE_TOPOLOGY;
// An alias, not a new enumeration: values pass between the D3D_ and D3D11_ names without a cast,
// and a function cannot be overloaded on both.
typedef D3D_SRV_DIMENSION D3D11_SRV_DIMENSION;

// The limits ending in COUNT are sizes, so the highest valid index is one less: 32 vertex buffer
// slots are numbered 0 to 31.
#define D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT 32
#define D3D11_IA_VERTEX_INPUT_STRUCTURE_ELEMENT_COUNT 32
// Applies to one shader stage. A bound range must end within it: start slot 12 with 2 buffers
// fills slots 12 and 13 and fits, while 3 buffers would reach slot 14.
#define D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT 14
#define D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT 128
#define D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT 16
// D3D11_BLEND_DESC writes the same number as a literal in RenderTarget[8], so the two have to stay
// equal.
#define D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT 8
#define D3D11_PS_CS_UAV_REGISTER_COUNT 8
#define D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE 16
#define D3D11_SO_BUFFER_SLOT_COUNT 4
#define D3D11_SO_STREAM_COUNT 4
// Given as RasterizedStream when no stream goes on to the rasterizer. It cannot be mistaken for a
// real stream, as those are 0 to 3.
#define D3D11_SO_NO_RASTERIZED_STREAM 0xffffffff
#define D3D11_REQ_TEXTURE1D_U_DIMENSION 16384
#define D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION 16384
#define D3D11_REQ_TEXTURE3D_U_V_OR_W_DIMENSION 2048
#define D3D11_REQ_TEXTURE1D_ARRAY_AXIS_DIMENSION 2048
#define D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION 2048
// An element is four 32-bit components, 16 bytes, so one shader stage can see 4096 * 16 = 65536
// bytes of a constant buffer.
#define D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT 4096
// Follows from the largest side: 16384 is 2 to the 14th, and halving it down to 1 gives 14 + 1 =
// 15 levels.
#define D3D11_REQ_MIP_LEVELS 15
#define D3D11_MAX_MAXANISOTROPY 16
#define D3D11_MAX_MULTISAMPLE_SAMPLE_COUNT 32
// One bit per sample, all set, so that no sample is masked out. The 32 bits match the largest
// sample count above.
#define D3D11_DEFAULT_SAMPLE_MASK 0xffffffff
#define D3D11_DEFAULT_STENCIL_READ_MASK 0xff
#define D3D11_DEFAULT_STENCIL_WRITE_MASK 0xff
// Shares its bit pattern with the sample mask and the no-stream value above; the field it is
// stored in decides which meaning applies.
#define D3D11_APPEND_ALIGNED_ELEMENT 0xffffffff
// The largest finite float. As MaxLOD in a sampler description it leaves the mip level without an
// upper limit.
#define D3D11_FLOAT32_MAX 3.402823466e+38f

// Numbers subresources with the mip level running fastest, then the array slice. With 10 levels,
// mip 2 of slice 3 is 2 + 3 * 10 = 32. MipLevels must be the real count of the texture, not the 0
// that asks for a full chain: with 0, mip 2 of every slice would give 2. Arguments are not checked
// and the UINT arithmetic wraps. For a 3D texture ArraySlice is 0, because the depth slices of a
// level belong to one subresource.
inline UINT D3D11CalcSubresource(UINT MipSlice, UINT ArraySlice, UINT MipLevels) {
    return MipSlice + ArraySlice * MipLevels;
}

// Declared ahead because ID3D11DeviceChild::GetDevice names the type long before its definition.
struct ID3D11Device;
struct ID3D11ClassInstance;  // dynamic shader linkage: never created by the reference device
// Stays an incomplete type in this header, so code that uses it can pass a pointer on but cannot
// call or create anything through it.
struct ID3D11ClassLinkage;

// ---- Enumerations and flags ------------------------------------------------------------------

enum D3D11_USAGE : int {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

// Bits to be combined. The description fields that hold them are UINT, so the int that results
// from or-ing two flags needs no cast back to the enumeration. In Direct3D 11 CONSTANT_BUFFER has
// to stand alone.
enum D3D11_BIND_FLAG : int {
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_STREAM_OUTPUT = 0x10,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
    D3D11_BIND_UNORDERED_ACCESS = 0x80,
};

// These bits start above the bind flags, so a value placed in the wrong description field does not
// pass for a bind flag listed here.
enum D3D11_CPU_ACCESS_FLAG : int {
    D3D11_CPU_ACCESS_WRITE = 0x10000,
    D3D11_CPU_ACCESS_READ = 0x20000,
};

// Several of these depend on other fields in Direct3D 11. GENERATE_MIPS needs both the
// render-target and shader-resource bind flags, TEXTURECUBE needs an array size that is a multiple
// of 6, and a buffer cannot be structured and allow raw views at once.
enum D3D11_RESOURCE_MISC_FLAG : int {
    D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1,
    D3D11_RESOURCE_MISC_SHARED = 0x2,
    D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4,
    D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS = 0x10,
    D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS = 0x20,
    D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40,
};

// The answer of ID3D11Resource::GetType. It tells a holder of the base interface which derived
// interface to query for, and with it which description structure GetDesc fills.
enum D3D11_RESOURCE_DIMENSION : int {
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

// Selects the union member that is read in D3D11_RENDER_TARGET_VIEW_DESC. The view enumerations
// are numbered separately, so values must not be cast from one to another: TEXTURE2D is 4 here but
// 3 for a depth-stencil view.
enum D3D11_RTV_DIMENSION : int {
    D3D11_RTV_DIMENSION_UNKNOWN = 0,
    D3D11_RTV_DIMENSION_BUFFER = 1,
    D3D11_RTV_DIMENSION_TEXTURE1D = 2,
    D3D11_RTV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
    D3D11_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_RTV_DIMENSION_TEXTURE3D = 8,
};

// Buffers and 3D textures cannot be depth-stencil views. With no buffer entry, the texture values
// sit one lower than in D3D11_RTV_DIMENSION.
enum D3D11_DSV_DIMENSION : int {
    D3D11_DSV_DIMENSION_UNKNOWN = 0,
    D3D11_DSV_DIMENSION_TEXTURE1D = 1,
    D3D11_DSV_DIMENSION_TEXTURE1DARRAY = 2,
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
    D3D11_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D11_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY = 6,
};

// Jumps from 5 to 8: the values 6 and 7 are the multisampled kinds of a render-target view, which
// have no counterpart here, and TEXTURE3D keeps the same number as there.
enum D3D11_UAV_DIMENSION : int {
    D3D11_UAV_DIMENSION_UNKNOWN = 0,
    D3D11_UAV_DIMENSION_BUFFER = 1,
    D3D11_UAV_DIMENSION_TEXTURE1D = 2,
    D3D11_UAV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_UAV_DIMENSION_TEXTURE2D = 4,
    D3D11_UAV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_UAV_DIMENSION_TEXTURE3D = 8,
};

// In Direct3D 11 a read-only view lets the same texture be depth-tested and sampled by a shader in
// one draw, since the draw cannot write the part marked read-only.
enum D3D11_DSV_FLAG : int {
    D3D11_DSV_READ_ONLY_DEPTH = 0x1,
    D3D11_DSV_READ_ONLY_STENCIL = 0x2,
};

// RAW addresses the buffer by bytes and goes with the ALLOW_RAW_VIEWS misc flag. APPEND and
// COUNTER ask for a hidden counter; see the note on counters at CSSetUnorderedAccessViews.
enum D3D11_BUFFER_UAV_FLAG : int {
    D3D11_BUFFER_UAV_FLAG_RAW = 0x1,
    D3D11_BUFFER_UAV_FLAG_APPEND = 0x2,
    D3D11_BUFFER_UAV_FLAG_COUNTER = 0x4,
};

// Has an effect only through D3D11_BUFFEREX_SRV, because D3D11_BUFFER_SRV has no flags field.
enum D3D11_BUFFEREX_SRV_FLAG : int {
    D3D11_BUFFEREX_SRV_FLAG_RAW = 0x1,
};

// To be compared as whole values, not tested as bits. READ_WRITE happens to equal READ | WRITE,
// but WRITE_NO_OVERWRITE is 5, so a test with & D3D11_MAP_READ would take it for a read.
enum D3D11_MAP : int {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

// Goes in the MapFlags argument of Map, not in MapType. In Direct3D 11 it makes Map return an
// error at once instead of waiting for the GPU to finish with the resource.
enum D3D11_MAP_FLAG : int {
    D3D11_MAP_FLAG_DO_NOT_WAIT = 0x100000,
};

// Combine both to clear depth and stencil in one call; a part whose bit is missing keeps its
// contents.
enum D3D11_CLEAR_FLAG : int {
    D3D11_CLEAR_DEPTH = 0x1,
    D3D11_CLEAR_STENCIL = 0x2,
};

// The values are built from bits: 0x1 is linear between mip levels, 0x4 linear magnification, 0x10
// linear minification, 0x40 anisotropic and 0x80 comparison. MIN_MAG_MIP_LINEAR is 0x10 + 0x4 +
// 0x1 = 0x15, and COMPARISON_ANISOTROPIC is 0x80 + 0x40 + 0x15 = 0xd5. Code that decodes a filter
// can therefore mask bits rather than list each name.
enum D3D11_FILTER : int {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0x0,
    D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x1,
    D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x4,
    D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x5,
    D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
    D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
    D3D11_FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR = 0x81,
    D3D11_FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x84,
    D3D11_FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR = 0x85,
    D3D11_FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT = 0x90,
    D3D11_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x91,
    D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT = 0x94,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
    D3D11_FILTER_COMPARISON_ANISOTROPIC = 0xd5,
};

// Starts at 1, so a sampler description left at zero holds no valid address mode. BORDER is the
// mode that reads BorderColor.
enum D3D11_TEXTURE_ADDRESS_MODE : int {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
    D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

// One less than the value is a set of accepted outcomes: bit 0 for less, bit 1 for equal, bit 2
// for greater. LESS_EQUAL is 4, and 4 - 1 = 3 has the less and equal bits. Zero is not a valid
// function, so a zeroed description fails to name one.
enum D3D11_COMPARISON_FUNC : int {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

// Not consecutive: 12 and 13 are unused, so a table indexed by these values needs 20 entries with
// holes. The SRC1 factors read the second colour output of the pixel shader. In Direct3D 11 the
// factors that end in COLOR are not valid in the alpha fields.
enum D3D11_BLEND : int {
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
    D3D11_BLEND_DEST_COLOR = 9,
    D3D11_BLEND_INV_DEST_COLOR = 10,
    D3D11_BLEND_SRC_ALPHA_SAT = 11,
    D3D11_BLEND_BLEND_FACTOR = 14,
    D3D11_BLEND_INV_BLEND_FACTOR = 15,
    D3D11_BLEND_SRC1_COLOR = 16,
    D3D11_BLEND_INV_SRC1_COLOR = 17,
    D3D11_BLEND_SRC1_ALPHA = 18,
    D3D11_BLEND_INV_SRC1_ALPHA = 19,
};

// MIN and MAX compare the two colours directly and ignore the blend factors.
enum D3D11_BLEND_OP : int {
    D3D11_BLEND_OP_ADD = 1,
    D3D11_BLEND_OP_SUBTRACT = 2,
    D3D11_BLEND_OP_REV_SUBTRACT = 3,
    D3D11_BLEND_OP_MIN = 4,
    D3D11_BLEND_OP_MAX = 5,
};

// One bit per channel; ALL is 1 + 2 + 4 + 8 = 15, which fits the UINT8 field
// RenderTargetWriteMask.
enum D3D11_COLOR_WRITE_ENABLE : int {
    D3D11_COLOR_WRITE_ENABLE_RED = 1,
    D3D11_COLOR_WRITE_ENABLE_GREEN = 2,
    D3D11_COLOR_WRITE_ENABLE_BLUE = 4,
    D3D11_COLOR_WRITE_ENABLE_ALPHA = 8,
    D3D11_COLOR_WRITE_ENABLE_ALL = 15,
};

// Starts at 2, so neither 0 nor 1 names a fill mode.
enum D3D11_FILL_MODE : int {
    D3D11_FILL_WIREFRAME = 2,
    D3D11_FILL_SOLID = 3,
};

// Which side is the front depends on FrontCounterClockwise in the same rasterizer description, so
// the two have to be read together.
enum D3D11_CULL_MODE : int {
    D3D11_CULL_NONE = 1,
    D3D11_CULL_FRONT = 2,
    D3D11_CULL_BACK = 3,
};

enum D3D11_DEPTH_WRITE_MASK : int {
    D3D11_DEPTH_WRITE_MASK_ZERO = 0,
    D3D11_DEPTH_WRITE_MASK_ALL = 1,
};

// The SAT operations stop at the ends of the 8-bit range and the plain ones wrap: from 255,
// INCR_SAT stays at 255 while INCR goes to 0.
enum D3D11_STENCIL_OP : int {
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO = 2,
    D3D11_STENCIL_OP_REPLACE = 3,
    D3D11_STENCIL_OP_INCR_SAT = 4,
    D3D11_STENCIL_OP_DECR_SAT = 5,
    D3D11_STENCIL_OP_INVERT = 6,
    D3D11_STENCIL_OP_INCR = 7,
    D3D11_STENCIL_OP_DECR = 8,
};

// PER_INSTANCE_DATA is the class for which InstanceDataStepRate has a meaning.
enum D3D11_INPUT_CLASSIFICATION : int {
    D3D11_INPUT_PER_VERTEX_DATA = 0,
    D3D11_INPUT_PER_INSTANCE_DATA = 1,
};

// The kind fixes both the calls and the type of the result. In Direct3D 11 EVENT and TIMESTAMP
// mark one point and take End without Begin, while the others measure between the two. A TIMESTAMP
// is a raw tick count; TIMESTAMP_DISJOINT around it supplies the frequency and says whether the
// ticks can be compared.
enum D3D11_QUERY : int {
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
    D3D11_QUERY_PIPELINE_STATISTICS = 4,
    D3D11_QUERY_OCCLUSION_PREDICATE = 5,
};

// With this flag GetData does not push out pending commands, so a loop that polls with it needs a
// Flush after End, or the result may not arrive.
enum D3D11_ASYNC_GETDATA_FLAG : int {
    D3D11_ASYNC_GETDATA_DONOTFLUSH = 0x1,
};

// Bits for the Flags argument of D3D11CreateDevice, which is a UINT and so takes a combination
// without a cast.
enum D3D11_CREATE_DEVICE_FLAG : int {
    D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1,
    D3D11_CREATE_DEVICE_DEBUG = 0x2,
    D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20,
};

// ---- Descriptions ----------------------------------------------------------------------------

typedef RECT D3D11_RECT;

// The right, bottom and back sides are excluded, so a side equal to its opposite makes an empty
// box. For bytes 16 to 31 of a buffer the box is {16, 0, 0, 32, 1, 1}: the unused axes still need
// an extent of 1. Note the member order, with both near corners before the far ones.
struct D3D11_BOX {
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};

// Unlike a D3D11_RECT, this holds a size rather than a second corner, and in floats. MinDepth and
// MaxDepth lie between 0 and 1.
struct D3D11_VIEWPORT {
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};

// A tightly packed 256-texel row of 4-byte texels has a pitch of 1024. For BC1 the same row is 64
// blocks of 8 bytes, a pitch of 512, and covers four texel rows.
struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;       // bytes from one row (of blocks, for block formats) to the next
    UINT SysMemSlicePitch;  // bytes from one depth slice to the next (3D textures)
};

// Filled by Map. RowPitch can be larger than the width times the texel size, so texture data must
// be copied row by row with this pitch, not as one block.
struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};

// In Direct3D 11 ByteWidth has to be a multiple of 16 for a constant buffer. StructureByteStride
// matters when MiscFlags has BUFFER_STRUCTURED, and ByteWidth must then be a multiple of it.
struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};

struct D3D11_TEXTURE1D_DESC {
    UINT Width;
    UINT MipLevels;  // 0: the full chain
    UINT ArraySize;
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// A full chain halves both sides, rounding down but not below 1, until both are 1. For 640 by 360
// the longer side decides: 640, 320, 160, 80, 40, 20, 10, 5, 2, 1, so 10 levels. Pass that count,
// not 0, to D3D11CalcSubresource.
struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;  // 0: the full chain
    UINT ArraySize;
    DXGI_FORMAT Format;
    // Count is 1 for a texture without multisampling; a zeroed description leaves it at 0, which
    // is not valid.
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// Has no array size, since 3D textures cannot be arrays. Depth halves from level to level together
// with width and height.
struct D3D11_TEXTURE3D_DESC {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;  // 0: the full chain
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// Each union gives two names to one field, so setting both names of a pair keeps just the later
// value. The fields count elements of the view's format, not bytes.
struct D3D11_BUFFER_SRV {
    union {
        UINT FirstElement;
        UINT ElementOffset;
    };
    union {
        UINT NumElements;
        UINT ElementWidth;
    };
};
// Read when ViewDimension is the BUFFEREX value. It adds Flags to the plain buffer view, which is
// what makes raw views possible.
struct D3D11_BUFFEREX_SRV {
    UINT FirstElement;
    UINT NumElements;
    UINT Flags;
};
struct D3D11_TEX1D_SRV { UINT MostDetailedMip; UINT MipLevels; };
struct D3D11_TEX1D_ARRAY_SRV { UINT MostDetailedMip; UINT MipLevels; UINT FirstArraySlice; UINT ArraySize; };
struct D3D11_TEX2D_SRV { UINT MostDetailedMip; UINT MipLevels; };
struct D3D11_TEX2D_ARRAY_SRV { UINT MostDetailedMip; UINT MipLevels; UINT FirstArraySlice; UINT ArraySize; };
// A multisampled texture has one mip level and the view covers it whole, so there is nothing to
// choose. The member keeps the union complete.
struct D3D11_TEX2DMS_SRV { UINT UnusedField_NothingToDefine; };
struct D3D11_TEX2DMS_ARRAY_SRV { UINT FirstArraySlice; UINT ArraySize; };
struct D3D11_TEX3D_SRV { UINT MostDetailedMip; UINT MipLevels; };
struct D3D11_TEXCUBE_SRV { UINT MostDetailedMip; UINT MipLevels; };
// The two array fields use different units: First2DArrayFace counts faces and NumCubes counts
// whole cubes. The second and third cube of an array are First2DArrayFace 6 with NumCubes 2, faces
// 6 to 17.
struct D3D11_TEXCUBE_ARRAY_SRV { UINT MostDetailedMip; UINT MipLevels; UINT First2DArrayFace; UINT NumCubes; };

// MipLevels of -1 (UINT) in a view: every level from MostDetailedMip down.
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    // A view of a typeless resource has to name a typed format here, as the resource itself does
    // not say how its bits are to be read.
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    // The members overlap, so only the one that matches ViewDimension may be filled. Writing
    // Texture2D and then setting a Texture2DArray dimension leaves the slice fields unset.
    union {
        D3D11_BUFFER_SRV Buffer;
        D3D11_TEX1D_SRV Texture1D;
        D3D11_TEX1D_ARRAY_SRV Texture1DArray;
        D3D11_TEX2D_SRV Texture2D;
        D3D11_TEX2D_ARRAY_SRV Texture2DArray;
        D3D11_TEX2DMS_SRV Texture2DMS;
        D3D11_TEX2DMS_ARRAY_SRV Texture2DMSArray;
        D3D11_TEX3D_SRV Texture3D;
        D3D11_TEXCUBE_SRV TextureCube;
        D3D11_TEXCUBE_ARRAY_SRV TextureCubeArray;
        D3D11_BUFFEREX_SRV BufferEx;
    };
};

// Laid out like D3D11_BUFFER_SRV, with the same two pairs of names for one field.
struct D3D11_BUFFER_RTV {
    union {
        UINT FirstElement;
        UINT ElementOffset;
    };
    union {
        UINT NumElements;
        UINT ElementWidth;
    };
};
struct D3D11_TEX1D_RTV { UINT MipSlice; };
struct D3D11_TEX1D_ARRAY_RTV { UINT MipSlice; UINT FirstArraySlice; UINT ArraySize; };
struct D3D11_TEX2D_RTV { UINT MipSlice; };
struct D3D11_TEX2D_ARRAY_RTV { UINT MipSlice; UINT FirstArraySlice; UINT ArraySize; };
struct D3D11_TEX2DMS_RTV { UINT UnusedField_NothingToDefine; };
struct D3D11_TEX2DMS_ARRAY_RTV { UINT FirstArraySlice; UINT ArraySize; };
// Picks a range of depth slices of one mip level, counted at that level: a texture 32 deep has 8
// slices at mip 2, so W runs from 0 to 7 there.
struct D3D11_TEX3D_RTV { UINT MipSlice; UINT FirstWSlice; UINT WSize; };

struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    // Decides which union member below is read. A render-target view names one mip level, so there
    // is no level count as in a shader-resource view.
    D3D11_RTV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_RTV Buffer;
        D3D11_TEX1D_RTV Texture1D;
        D3D11_TEX1D_ARRAY_RTV Texture1DArray;
        D3D11_TEX2D_RTV Texture2D;
        D3D11_TEX2D_ARRAY_RTV Texture2DArray;
        D3D11_TEX2DMS_RTV Texture2DMS;
        D3D11_TEX2DMS_ARRAY_RTV Texture2DMSArray;
        D3D11_TEX3D_RTV Texture3D;
    };
};

struct D3D11_TEX1D_DSV { UINT MipSlice; };
struct D3D11_TEX1D_ARRAY_DSV { UINT MipSlice; UINT FirstArraySlice; UINT ArraySize; };
struct D3D11_TEX2D_DSV { UINT MipSlice; };
struct D3D11_TEX2D_ARRAY_DSV { UINT MipSlice; UINT FirstArraySlice; UINT ArraySize; };
struct D3D11_TEX2DMS_DSV { UINT UnusedField_NothingToDefine; };
struct D3D11_TEX2DMS_ARRAY_DSV { UINT FirstArraySlice; UINT ArraySize; };

// Format must be a depth format even when the texture was created typeless so that a shader can
// sample it too. The Flags field sits before the union, unlike in the other view descriptions.
struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_DSV_DIMENSION ViewDimension;
    UINT Flags;  // D3D11_DSV_FLAG bits
    union {
        D3D11_TEX1D_DSV Texture1D;
        D3D11_TEX1D_ARRAY_DSV Texture1DArray;
        D3D11_TEX2D_DSV Texture2D;
        D3D11_TEX2D_ARRAY_DSV Texture2DArray;
        D3D11_TEX2DMS_DSV Texture2DMS;
        D3D11_TEX2DMS_ARRAY_DSV Texture2DMSArray;
    };
};

// The first two fields count elements; Flags takes D3D11_BUFFER_UAV_FLAG bits.
struct D3D11_BUFFER_UAV { UINT FirstElement; UINT NumElements; UINT Flags; };
struct D3D11_TEX1D_UAV { UINT MipSlice; };
struct D3D11_TEX1D_ARRAY_UAV { UINT MipSlice; UINT FirstArraySlice; UINT ArraySize; };
struct D3D11_TEX2D_UAV { UINT MipSlice; };
struct D3D11_TEX2D_ARRAY_UAV { UINT MipSlice; UINT FirstArraySlice; UINT ArraySize; };
struct D3D11_TEX3D_UAV { UINT MipSlice; UINT FirstWSlice; UINT WSize; };

// Has no multisampled members, in step with the gap in D3D11_UAV_DIMENSION.
struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_UAV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_UAV Buffer;
        D3D11_TEX1D_UAV Texture1D;
        D3D11_TEX1D_ARRAY_UAV Texture1DArray;
        D3D11_TEX2D_UAV Texture2D;
        D3D11_TEX2D_ARRAY_UAV Texture2DArray;
        D3D11_TEX3D_UAV Texture3D;
    };
};

// Describes one vertex attribute. Name and index together are matched with the input signature of
// the vertex shader: TEXCOORD1 in a shader is the name TEXCOORD with SemanticIndex 1.
struct D3D11_INPUT_ELEMENT_DESC {
    LPCSTR SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    // The append value places the element straight after the previous one in the same slot,
    // aligned if needed. After a position of three floats at offset 0, the next element lands at
    // 12.
    UINT AlignedByteOffset;  // or D3D11_APPEND_ALIGNED_ELEMENT
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    // The number of instances drawn before the element advances by one; with 2, instances 0 and 1
    // share an entry. It has to be 0 for per-vertex data.
    UINT InstanceDataStepRate;
};

// Sends part of one shader output to a stream-output buffer. StartComponent 1 with ComponentCount
// 2 writes y and z. The two must not add up to more than 4, and OutputSlot must be below
// D3D11_SO_BUFFER_SLOT_COUNT.
struct D3D11_SO_DECLARATION_ENTRY {
    UINT Stream;
    LPCSTR SemanticName;  // null: a gap of ComponentCount components
    UINT SemanticIndex;
    BYTE StartComponent;
    BYTE ComponentCount;
    BYTE OutputSlot;
};

struct D3D11_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    // Applies with blending off as well, so a zeroed description writes no channel at all.
    UINT8 RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;  // false: RenderTarget[0] governs every target
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

// One of the three operations runs for a sample: StencilFailOp when the stencil test fails,
// StencilDepthFailOp when it passes but depth fails, and StencilPassOp when both pass.
struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp;
    D3D11_STENCIL_OP StencilDepthFailOp;
    D3D11_STENCIL_OP StencilPassOp;
    D3D11_COMPARISON_FUNC StencilFunc;
};

struct D3D11_DEPTH_STENCIL_DESC {
    BOOL DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    // The mask is applied to both the reference and the stored value before they are compared.
    // With mask 0x0f, reference 0x13 and stored 0x23 both become 3 and count as equal. The
    // reference itself comes from OMSetDepthStencilState.
    UINT8 StencilReadMask;
    UINT8 StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};

// A zeroed description is not a usable default: 0 names neither a fill mode nor a cull mode, and
// it turns depth clipping off, while the Direct3D 11 default has it on.
struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    // An integer in steps of the depth format. For a 24-bit normalised format a bias of 4 adds 4 /
    // 2^24; the slope-scaled part is added to that, and DepthBiasClamp limits the sum.
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

// The mip level found from the texture coordinates has MipLODBias added and is then clamped to the
// range from MinLOD to MaxLOD. A MaxLOD left at 0 therefore keeps sampling on the most detailed
// level. MaxAnisotropy matters for the anisotropic filters and ComparisonFunc for the comparison
// ones.
struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};

struct D3D11_QUERY_DESC {
    D3D11_QUERY Query;
    UINT MiscFlags;
};

// ---- Interfaces ------------------------------------------------------------------------------

struct ID3D11DeviceChild : public IUnknown {
    virtual void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) = 0;
};
// Pairs the interface with its 128-bit identifier. QueryInterface tells interfaces apart by this
// value alone, so two interfaces must not share one.
VANTREL_D3D_IID(ID3D11DeviceChild, 0xb14475e6, 0xae39, 0x41af, 0xb8, 0x60, 0x86, 0x27, 0xd4, 0xcd, 0x16, 0x93);

// Lets copies, maps and view creation take a buffer or a texture alike. It has no GetDesc, because
// the description differs by kind: call GetType, then query for the derived interface.
struct ID3D11Resource : public ID3D11DeviceChild {
    virtual void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension) = 0;
};
VANTREL_D3D_IID(ID3D11Resource, 0xf8f22e84, 0xa4d6, 0x485f, 0x8f, 0x40, 0x9f, 0x55, 0xf7, 0x88, 0x20, 0xc9);

struct ID3D11Buffer : public ID3D11Resource {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11Buffer, 0xa4913210, 0x736e, 0x48d3, 0xa2, 0x8b, 0xd1, 0x32, 0x1a, 0x0c, 0xbb, 0xa7);

struct ID3D11Texture1D : public ID3D11Resource {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE1D_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11Texture1D, 0x315055aa, 0xc8b2, 0x4865, 0xb3, 0xc9, 0x70, 0xc9, 0xa0, 0x4b, 0x47, 0x34);

struct ID3D11Texture2D : public ID3D11Resource {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11Texture2D, 0x00edd8fc, 0x0633, 0x44f0, 0xa9, 0x07, 0x83, 0x41, 0x47, 0x44, 0x08, 0x0a);

struct ID3D11Texture3D : public ID3D11Resource {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE3D_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11Texture3D, 0x3f24eff9, 0x1f5f, 0x4acd, 0x85, 0xf1, 0xa0, 0x85, 0x40, 0x90, 0x5a, 0xbe);

// Textures reach the pipeline through views, and so does a buffer that a shader reads as a
// resource. Vertex, index, constant and stream-output buffers are bound directly.
struct ID3D11View : public ID3D11DeviceChild {
    // The viewed resource, with a reference.
    virtual void STDMETHODCALLTYPE GetResource(ID3D11Resource** ppResource) = 0;
};
VANTREL_D3D_IID(ID3D11View, 0x0dd2b66a, 0x4ede, 0x41f9, 0x90, 0xc9, 0xcd, 0x49, 0x8a, 0xb6, 0xe8, 0xd2);

struct ID3D11ShaderResourceView : public ID3D11View {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11ShaderResourceView, 0x0e82ddaa, 0xafe1, 0x47fa, 0xa2, 0xc9, 0x32, 0x12, 0xfb, 0x9f, 0x2d, 0x22);

struct ID3D11RenderTargetView : public ID3D11View {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11RenderTargetView, 0xc4d197ad, 0x51b9, 0x420a, 0xa2, 0xb7, 0x10, 0xa0, 0xf5, 0x00, 0x7e, 0xd3);

struct ID3D11DepthStencilView : public ID3D11View {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11DepthStencilView, 0x3811bdcf, 0x85d1, 0x41f6, 0xba, 0x5f, 0xe9, 0xc1, 0x1a, 0x7d, 0x05, 0x3a);

struct ID3D11UnorderedAccessView : public ID3D11View {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_UNORDERED_ACCESS_VIEW_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11UnorderedAccessView, 0xa00166b5, 0x65e0, 0x4b37, 0x84, 0x2d, 0x24, 0xc9, 0x95, 0xb0, 0x3e, 0xe8);

// The shader interfaces add no methods. They are separate types so that the compiler rejects, say,
// a pixel shader passed to VSSetShader.
struct ID3D11VertexShader : public ID3D11DeviceChild {};
VANTREL_D3D_IID(ID3D11VertexShader, 0x34f94d6f, 0xdb67, 0x4d13, 0x85, 0x92, 0xa1, 0x05, 0xb3, 0x06, 0xa4, 0xbb);

struct ID3D11PixelShader : public ID3D11DeviceChild {};
VANTREL_D3D_IID(ID3D11PixelShader, 0x108a6367, 0xf8af, 0x4111, 0xa4, 0xb4, 0xaf, 0xda, 0x65, 0x0d, 0x66, 0x58);

struct ID3D11HullShader : public ID3D11DeviceChild {};
VANTREL_D3D_IID(ID3D11HullShader, 0x8e5c6061, 0x628a, 0x4c8e, 0x82, 0x64, 0xbb, 0xe4, 0x5c, 0xb3, 0xd5, 0xdd);

struct ID3D11DomainShader : public ID3D11DeviceChild {};
VANTREL_D3D_IID(ID3D11DomainShader, 0xf582c508, 0x0f36, 0x490c, 0x99, 0x77, 0x31, 0xee, 0xce, 0x26, 0x8c, 0xfa);

// Returned by both geometry shader Create calls, so the type does not show whether the shader has
// stream output.
struct ID3D11GeometryShader : public ID3D11DeviceChild {};
VANTREL_D3D_IID(ID3D11GeometryShader, 0x62f76024, 0x9194, 0x422a, 0x89, 0x65, 0xd5, 0xad, 0x2f, 0x7d, 0xa9, 0x99);

struct ID3D11ComputeShader : public ID3D11DeviceChild {};
VANTREL_D3D_IID(ID3D11ComputeShader, 0x2dd813c2, 0xcc60, 0x444e, 0x8f, 0x4b, 0x88, 0x28, 0x1f, 0x77, 0x3d, 0xd4);

// Cannot be asked for its elements; a caller that needs them later must keep its own copy of the
// descriptions.
struct ID3D11InputLayout : public ID3D11DeviceChild {};
VANTREL_D3D_IID(ID3D11InputLayout, 0xc6bf9f21, 0x5b05, 0x4b92, 0xb4, 0xbd, 0xee, 0x42, 0xea, 0xd8, 0x07, 0x03);

// The state interfaces offer GetDesc and no setter. A changed state therefore means a new object,
// which is also what lets one object be shared between identical descriptions.
struct ID3D11BlendState : public ID3D11DeviceChild {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_BLEND_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11BlendState, 0x0754e1ec, 0xc669, 0x45f8, 0x8d, 0xbf, 0x86, 0xeb, 0x3a, 0x84, 0x19, 0x9d);

struct ID3D11DepthStencilState : public ID3D11DeviceChild {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_DEPTH_STENCIL_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11DepthStencilState, 0x49969d78, 0xe335, 0x40d4, 0xbd, 0xb6, 0x8a, 0x48, 0x50, 0xc2, 0x69, 0xdc);

struct ID3D11RasterizerState : public ID3D11DeviceChild {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_RASTERIZER_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11RasterizerState, 0xc3f0a173, 0x66f5, 0x41a0, 0xb1, 0x6b, 0xdb, 0x37, 0x85, 0xe8, 0x6a, 0x4b);

struct ID3D11SamplerState : public ID3D11DeviceChild {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_SAMPLER_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11SamplerState, 0xa3ec5410, 0xe761, 0x455d, 0xab, 0x3d, 0xf4, 0xaf, 0xf3, 0x78, 0xe0, 0x0f);

// The type that Begin, End and GetData accept. GetDataSize gives the number of bytes to provide
// for the result.
struct ID3D11Asynchronous : public ID3D11DeviceChild {
    virtual UINT STDMETHODCALLTYPE GetDataSize() = 0;
};
VANTREL_D3D_IID(ID3D11Asynchronous, 0x66038275, 0x0de6, 0x4ebe, 0x9f, 0x48, 0x7e, 0x80, 0x23, 0x32, 0x53, 0x4b);

struct ID3D11Query : public ID3D11Asynchronous {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_QUERY_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(ID3D11Query, 0x5fe55194, 0xf86f, 0x469c, 0x81, 0x35, 0xb8, 0x9b, 0xba, 0x29, 0xca, 0xc4);

// Adds nothing to ID3D11Query, so a predicate can be passed wherever the context takes a query.
struct ID3D11Predicate : public ID3D11Query {};
VANTREL_D3D_IID(ID3D11Predicate, 0xaa6144de, 0xb4df, 0x4907, 0xaf, 0xd5, 0x72, 0xdc, 0x23, 0x11, 0x28, 0x6d);

// The immediate context. Every Get call adds a reference to each interface it returns.
struct ID3D11DeviceContext : public ID3D11DeviceChild {
    // Replaces slots StartSlot to StartSlot + NumBuffers - 1 and leaves the others as they are. A
    // null entry in the array empties its slot. The Set calls for resources and samplers work in
    // the same way.
    virtual void STDMETHODCALLTYPE VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE VSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE VSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) = 0;
    // A null shader turns the stage off. As class instances are never created, callers pass null
    // and 0 for the last two arguments.
    virtual void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* pVertexShader, ID3D11ClassInstance* const* ppClassInstances, UINT NumClassInstances) = 0;
    // The caller provides room for NumBuffers pointers and releases those that are not null; a
    // forgotten release keeps the buffer alive after it is unbound.
    virtual void STDMETHODCALLTYPE VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE VSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE VSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE VSGetShader(ID3D11VertexShader** ppVertexShader, ID3D11ClassInstance** ppClassInstances, UINT* pNumClassInstances) = 0;

    // Bindings belong to one stage. A buffer needed by both the vertex and the pixel shader has to
    // be bound with both calls, and the slot numbers may differ.
    virtual void STDMETHODCALLTYPE PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE PSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE PSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* pPixelShader, ID3D11ClassInstance* const* ppClassInstances, UINT NumClassInstances) = 0;
    virtual void STDMETHODCALLTYPE PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE PSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE PSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE PSGetShader(ID3D11PixelShader** ppPixelShader, ID3D11ClassInstance** ppClassInstances, UINT* pNumClassInstances) = 0;

    virtual void STDMETHODCALLTYPE GSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE GSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE GSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE GSSetShader(ID3D11GeometryShader* pShader, ID3D11ClassInstance* const* ppClassInstances, UINT NumClassInstances) = 0;
    virtual void STDMETHODCALLTYPE GSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE GSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE GSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE GSGetShader(ID3D11GeometryShader** ppGeometryShader, ID3D11ClassInstance** ppClassInstances, UINT* pNumClassInstances) = 0;

    // Hull and domain shaders work as a pair and need one of the patch topologies, so binding one
    // of them alone does not make a valid draw.
    virtual void STDMETHODCALLTYPE HSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE HSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE HSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE HSSetShader(ID3D11HullShader* pHullShader, ID3D11ClassInstance* const* ppClassInstances, UINT NumClassInstances) = 0;
    virtual void STDMETHODCALLTYPE HSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE HSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE HSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE HSGetShader(ID3D11HullShader** ppHullShader, ID3D11ClassInstance** ppClassInstances, UINT* pNumClassInstances) = 0;

    virtual void STDMETHODCALLTYPE DSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE DSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE DSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE DSSetShader(ID3D11DomainShader* pDomainShader, ID3D11ClassInstance* const* ppClassInstances, UINT NumClassInstances) = 0;
    virtual void STDMETHODCALLTYPE DSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE DSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE DSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE DSGetShader(ID3D11DomainShader** ppDomainShader, ID3D11ClassInstance** ppClassInstances, UINT* pNumClassInstances) = 0;

    // The compute stage has its own slots, read by Dispatch and not by the Draw calls.
    virtual void STDMETHODCALLTYPE CSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE CSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE CSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader* pComputeShader, ID3D11ClassInstance* const* ppClassInstances, UINT NumClassInstances) = 0;
    // pUAVInitialCounts may be null; the reference device keeps no hidden counters.
    virtual void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT StartSlot, UINT NumUAVs, ID3D11UnorderedAccessView* const* ppUnorderedAccessViews, const UINT* pUAVInitialCounts) = 0;
    virtual void STDMETHODCALLTYPE CSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) = 0;
    virtual void STDMETHODCALLTYPE CSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void STDMETHODCALLTYPE CSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) = 0;
    virtual void STDMETHODCALLTYPE CSGetShader(ID3D11ComputeShader** ppComputeShader, ID3D11ClassInstance** ppClassInstances, UINT* pNumClassInstances) = 0;
    // Takes the same slot range as the Set call; the initial counts given there cannot be read
    // back.
    virtual void STDMETHODCALLTYPE CSGetUnorderedAccessViews(UINT StartSlot, UINT NumUAVs, ID3D11UnorderedAccessView** ppUnorderedAccessViews) = 0;

    virtual void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* pInputLayout) = 0;
    // The three arrays run in parallel and are indexed from 0, not from StartSlot: with StartSlot
    // 2, pStrides[0] belongs to slot 2. Strides and offsets are in bytes.
    virtual void STDMETHODCALLTYPE IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppVertexBuffers, const UINT* pStrides, const UINT* pOffsets) = 0;
    // Format gives the index size and is R16_UINT or R32_UINT. Offset is in bytes, while
    // StartIndexLocation of a draw counts indices from there.
    virtual void STDMETHODCALLTYPE IASetIndexBuffer(ID3D11Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) = 0;
    virtual void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology) = 0;
    virtual void STDMETHODCALLTYPE IAGetInputLayout(ID3D11InputLayout** ppInputLayout) = 0;
    virtual void STDMETHODCALLTYPE IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppVertexBuffers, UINT* pStrides, UINT* pOffsets) = 0;
    virtual void STDMETHODCALLTYPE IAGetIndexBuffer(ID3D11Buffer** pIndexBuffer, DXGI_FORMAT* Format, UINT* Offset) = 0;
    virtual void STDMETHODCALLTYPE IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* pTopology) = 0;

    // There is no start slot: the call replaces the whole set, so slots past NumBuffers are
    // emptied. In Direct3D 11 an offset of -1 continues after the data already written.
    virtual void STDMETHODCALLTYPE SOSetTargets(UINT NumBuffers, ID3D11Buffer* const* ppSOTargets, const UINT* pOffsets) = 0;
    virtual void STDMETHODCALLTYPE SOGetTargets(UINT NumBuffers, ID3D11Buffer** ppSOTargets) = 0;

    virtual void STDMETHODCALLTYPE RSSetState(ID3D11RasterizerState* pRasterizerState) = 0;
    // Replaces the whole set, so viewports beyond NumViewports are no longer defined. At most 16
    // can be given.
    virtual void STDMETHODCALLTYPE RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports) = 0;
    // The rectangles take effect when the bound rasterizer state has ScissorEnable set; otherwise
    // they are kept without being used.
    virtual void STDMETHODCALLTYPE RSSetScissorRects(UINT NumRects, const D3D11_RECT* pRects) = 0;
    virtual void STDMETHODCALLTYPE RSGetState(ID3D11RasterizerState** ppRasterizerState) = 0;
    // With pViewports null, writes the bound count into *pNumViewports.
    virtual void STDMETHODCALLTYPE RSGetViewports(UINT* pNumViewports, D3D11_VIEWPORT* pViewports) = 0;
    // The count is read as well as written: on entry it gives the room in pRects.
    virtual void STDMETHODCALLTYPE RSGetScissorRects(UINT* pNumRects, D3D11_RECT* pRects) = 0;

    // Binding a resource as a target unbinds it from every shader-resource slot.
    virtual void STDMETHODCALLTYPE OMSetRenderTargets(UINT NumViews, ID3D11RenderTargetView* const* ppRenderTargetViews, ID3D11DepthStencilView* pDepthStencilView) = 0;
    // BlendFactor is the constant that the BLEND_FACTOR factors use. It and the sample mask are
    // not part of the state object, so one object can serve draws with different constants.
    virtual void STDMETHODCALLTYPE OMSetBlendState(ID3D11BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) = 0;
    // The reference value is kept apart from the state object for the same reason, and has to be
    // given again when the object is bound.
    virtual void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D11DepthStencilState* pDepthStencilState, UINT StencilRef) = 0;
    // Adds references to the views it returns, including the depth-stencil view, so code that
    // saves and restores targets must release them after the restore.
    virtual void STDMETHODCALLTYPE OMGetRenderTargets(UINT NumViews, ID3D11RenderTargetView** ppRenderTargetViews, ID3D11DepthStencilView** ppDepthStencilView) = 0;
    virtual void STDMETHODCALLTYPE OMGetBlendState(ID3D11BlendState** ppBlendState, FLOAT BlendFactor[4], UINT* pSampleMask) = 0;
    virtual void STDMETHODCALLTYPE OMGetDepthStencilState(ID3D11DepthStencilState** ppDepthStencilState, UINT* pStencilRef) = 0;

    virtual void STDMETHODCALLTYPE Draw(UINT VertexCount, UINT StartVertexLocation) = 0;
    // BaseVertexLocation is signed and is added to each index after it is read: index 5 with a
    // base of 100 fetches vertex 105. This lets several meshes with indices from 0 share one
    // vertex buffer.
    virtual void STDMETHODCALLTYPE DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) = 0;
    // The start instance offsets per-instance vertex data; it is not added to the instance number
    // the shader sees.
    virtual void STDMETHODCALLTYPE DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation, UINT StartInstanceLocation) = 0;
    virtual void STDMETHODCALLTYPE DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation, INT BaseVertexLocation, UINT StartInstanceLocation) = 0;
    // Reads its four UINT arguments, 16 bytes, from the buffer in the order of DrawInstanced. The
    // indexed form reads five, 20 bytes, and DispatchIndirect three, 12 bytes. The offset has to
    // be a multiple of 4 and the buffer needs the DRAWINDIRECT_ARGS misc flag.
    virtual void STDMETHODCALLTYPE DrawInstancedIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) = 0;
    virtual void STDMETHODCALLTYPE DrawIndexedInstancedIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) = 0;
    // Counts groups, not threads: 8 by 8 by 1 groups of a shader with 64 threads per group run
    // 4096 threads. A count of 0 runs nothing.
    virtual void STDMETHODCALLTYPE Dispatch(UINT ThreadGroupCountX, UINT ThreadGroupCountY, UINT ThreadGroupCountZ) = 0;
    virtual void STDMETHODCALLTYPE DispatchIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) = 0;

    // A successful Map must be matched by an Unmap of the same subresource, and the returned
    // pointer must not be used after that. Check the result before reading pMappedResource.
    virtual HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType, UINT MapFlags, D3D11_MAPPED_SUBRESOURCE* pMappedResource) = 0;
    virtual void STDMETHODCALLTYPE Unmap(ID3D11Resource* pResource, UINT Subresource) = 0;
    // pDstBox null: the whole subresource. Box units are bytes for buffers, texels otherwise.
    virtual void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* pDstResource, UINT DstSubresource, const D3D11_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch, UINT SrcDepthPitch) = 0;
    // Copies whole resources, so the two must be different resources with the same kind and size,
    // and there is no box or conversion.
    virtual void STDMETHODCALLTYPE CopyResource(ID3D11Resource* pDstResource, ID3D11Resource* pSrcResource) = 0;
    // Turns a multisampled subresource into one with a single sample per texel. Format says how to
    // read the data when the resources are typeless.
    virtual void STDMETHODCALLTYPE ResolveSubresource(ID3D11Resource* pDstResource, UINT DstSubresource, ID3D11Resource* pSrcResource, UINT SrcSubresource, DXGI_FORMAT Format) = 0;
    // Fills the lower levels of the view from its most detailed one. The texture must have been
    // created with the GENERATE_MIPS misc flag.
    virtual void STDMETHODCALLTYPE GenerateMips(ID3D11ShaderResourceView* pShaderResourceView) = 0;
    // Clears the whole view; viewports and scissor rectangles do not limit it.
    virtual void STDMETHODCALLTYPE ClearRenderTargetView(ID3D11RenderTargetView* pRenderTargetView, const FLOAT ColorRGBA[4]) = 0;
    // ClearFlags decides which of the two values is used, so the other may hold anything.
    virtual void STDMETHODCALLTYPE ClearDepthStencilView(ID3D11DepthStencilView* pDepthStencilView, UINT ClearFlags, FLOAT Depth, UINT8 Stencil) = 0;

    // Must be followed by End on the same object before a result can be asked for. See D3D11_QUERY
    // for the kinds that skip this call.
    virtual void STDMETHODCALLTYPE Begin(ID3D11Asynchronous* pAsync) = 0;
    virtual void STDMETHODCALLTYPE End(ID3D11Asynchronous* pAsync) = 0;
    // S_FALSE while the result is not yet available, S_OK with the result written to pData.
    virtual HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* pAsync, void* pData, UINT DataSize, UINT GetDataFlags) = 0;

    // Returns the context to its defaults with nothing bound, which also drops the references that
    // the bindings held. State needed by the next draw must be set again.
    virtual void STDMETHODCALLTYPE ClearState() = 0;
    virtual void STDMETHODCALLTYPE Flush() = 0;
};
VANTREL_D3D_IID(ID3D11DeviceContext, 0x96f18069, 0x90bc, 0x47a8, 0xae, 0x74, 0x73, 0xdc, 0x55, 0x42, 0x60, 0x97);

// The capability queries CheckFeatureSupport answers. Each data block is a structure of 32-bit
// fields (BOOL, UINT or a tier); the format-support queries (2 and 3) are not served.
enum D3D11_FEATURE : int {
    // The sizes divide into 4-byte fields: 8 bytes are two fields and 56 are fourteen.
    D3D11_FEATURE_THREADING = 0,                        // 8 bytes
    D3D11_FEATURE_DOUBLES = 1,                          // 4
    D3D11_FEATURE_D3D10_X_HARDWARE_OPTIONS = 4,         // 4
    D3D11_FEATURE_D3D11_OPTIONS = 5,                    // 56
    D3D11_FEATURE_ARCHITECTURE_INFO = 6,                // 4
    D3D11_FEATURE_D3D9_OPTIONS = 7,                     // 4
    D3D11_FEATURE_SHADER_MIN_PRECISION_SUPPORT = 8,     // 8
    D3D11_FEATURE_D3D9_SHADOW_SUPPORT = 9,              // 4
    D3D11_FEATURE_D3D11_OPTIONS1 = 10,                  // 16
    D3D11_FEATURE_D3D9_SIMPLE_INSTANCING_SUPPORT = 11,  // 4
    D3D11_FEATURE_MARKER_SUPPORT = 12,                  // 4
    D3D11_FEATURE_D3D9_OPTIONS1 = 13,                   // 16
    D3D11_FEATURE_D3D11_OPTIONS2 = 14,                  // 32
    D3D11_FEATURE_D3D11_OPTIONS3 = 15,                  // 4
    D3D11_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT = 16,     // 8
    D3D11_FEATURE_D3D11_OPTIONS4 = 17,                  // 4
};

// Every Create call validates its description: E_INVALIDARG and one log line for a bad one, S_FALSE
// for a good one when the output pointer is null.
struct ID3D11Device : public IUnknown {
    // A buffer is one subresource, so pInitialData points to a single entry and its pitches are
    // not needed.
    virtual HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Buffer** ppBuffer) = 0;
    // pInitialData: one entry per subresource, mip level fastest, then array slice.
    virtual HRESULT STDMETHODCALLTYPE CreateTexture1D(const D3D11_TEXTURE1D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Texture1D** ppTexture1D) = 0;
    // For 3 levels and 2 slices pInitialData has 6 entries. Entry 4 is mip 1 of slice 1, the same
    // number D3D11CalcSubresource(1, 1, 3) gives.
    virtual HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Texture2D** ppTexture2D) = 0;
    // One entry per mip level, however deep the texture is: the slices of a level follow one
    // another in memory at SysMemSlicePitch.
    virtual HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D11_TEXTURE3D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Texture3D** ppTexture3D) = 0;
    // pDesc null: a view of the whole resource in its own format.
    virtual HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* pResource, const D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc, ID3D11ShaderResourceView** ppSRView) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* pResource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* pDesc, ID3D11UnorderedAccessView** ppUAView) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* pResource, const D3D11_RENDER_TARGET_VIEW_DESC* pDesc, ID3D11RenderTargetView** ppRTView) = 0;
    // A typeless texture needs a description, since its own format is not a depth format.
    virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D11Resource* pResource, const D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc, ID3D11DepthStencilView** ppDepthStencilView) = 0;
    // The bytecode is there for its input signature, against which the element semantics are
    // matched. The layout can then serve other vertex shaders with the same signature.
    virtual HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements, const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength, ID3D11InputLayout** ppInputLayout) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11VertexShader** ppVertexShader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11GeometryShader** ppGeometryShader) = 0;
    // NumEntries counts the declaration entries and NumStrides the buffers. RasterizedStream names
    // the stream that is drawn, or D3D11_SO_NO_RASTERIZED_STREAM for output to buffers alone.
    virtual HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(const void* pShaderBytecode, SIZE_T BytecodeLength, const D3D11_SO_DECLARATION_ENTRY* pSODeclaration, UINT NumEntries, const UINT* pBufferStrides, UINT NumStrides, UINT RasterizedStream, ID3D11ClassLinkage* pClassLinkage, ID3D11GeometryShader** ppGeometryShader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateHullShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11HullShader** ppHullShader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDomainShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11DomainShader** ppDomainShader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11PixelShader** ppPixelShader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11ComputeShader** ppComputeShader) = 0;
    // Identical descriptions give the same state object (with one more reference).
    virtual HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* pBlendStateDesc, ID3D11BlendState** ppBlendState) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* pDepthStencilDesc, ID3D11DepthStencilState** ppDepthStencilState) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* pRasterizerDesc, ID3D11RasterizerState** ppRasterizerState) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D11_SAMPLER_DESC* pSamplerDesc, ID3D11SamplerState** ppSamplerState) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* pQueryDesc, ID3D11Query** ppQuery) = 0;
    // For the predicate kinds of query, such as OCCLUSION_PREDICATE, whose result is a yes or no
    // rather than a count.
    virtual HRESULT STDMETHODCALLTYPE CreatePredicate(const D3D11_QUERY_DESC* pPredicateDesc, ID3D11Predicate** ppPredicate) = 0;
    // A result of 0 levels means that the format does not support this sample count. Otherwise
    // SampleDesc.Quality may run from 0 to one less than the result.
    virtual HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT Format, UINT SampleCount, UINT* pNumQualityLevels) = 0;
    virtual D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() = 0;
    virtual UINT STDMETHODCALLTYPE GetCreationFlags() = 0;
    // The reference counts on the count shared by device and context, so a context pointer that is
    // not released keeps the device alive too.
    virtual void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) = 0;
    // E_INVALIDARG for a feature not served or a block of another size; the answer otherwise
    // (all fields 0 unless the adapter was given answers, see d3dref/system.h).
    virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D11_FEATURE Feature, void* pFeatureSupportData, UINT FeatureSupportDataSize) = 0;
};
VANTREL_D3D_IID(ID3D11Device, 0x3c7d4222, 0xe9ec, 0x433f, 0xa3, 0xe6, 0x9c, 0x60, 0x06, 0x69, 0x88, 0xce);

// ---- Debug layer -----------------------------------------------------------------------------

enum D3D11_RLDO_FLAGS : int {
    D3D11_RLDO_SUMMARY = 0x1,
    D3D11_RLDO_DETAIL = 0x2,
    D3D11_RLDO_IGNORE_INTERNAL = 0x4,
};

enum D3D11_MESSAGE_CATEGORY : int {
    D3D11_MESSAGE_CATEGORY_APPLICATION_DEFINED = 0,
    D3D11_MESSAGE_CATEGORY_MISCELLANEOUS = 1,
    D3D11_MESSAGE_CATEGORY_INITIALIZATION = 2,
    D3D11_MESSAGE_CATEGORY_CLEANUP = 3,
    D3D11_MESSAGE_CATEGORY_COMPILATION = 4,
    D3D11_MESSAGE_CATEGORY_STATE_CREATION = 5,
    D3D11_MESSAGE_CATEGORY_STATE_SETTING = 6,
    D3D11_MESSAGE_CATEGORY_STATE_GETTING = 7,
    D3D11_MESSAGE_CATEGORY_RESOURCE_MANIPULATION = 8,
    D3D11_MESSAGE_CATEGORY_EXECUTION = 9,
    D3D11_MESSAGE_CATEGORY_SHADER = 10,
};

// The smaller the number, the graver the message. A test for errors or worse is therefore Severity
// <= D3D11_MESSAGE_SEVERITY_ERROR.
enum D3D11_MESSAGE_SEVERITY : int {
    D3D11_MESSAGE_SEVERITY_CORRUPTION = 0,
    D3D11_MESSAGE_SEVERITY_ERROR = 1,
    D3D11_MESSAGE_SEVERITY_WARNING = 2,
    D3D11_MESSAGE_SEVERITY_INFO = 3,
    D3D11_MESSAGE_SEVERITY_MESSAGE = 4,
};

// The messages the reference device raises, plus the private-data warning callers filter out.
enum D3D11_MESSAGE_ID : int {
    D3D11_MESSAGE_ID_UNKNOWN = 0,
    D3D11_MESSAGE_ID_SETPRIVATEDATA_CHANGINGPARAMS = 55,
    // The entries below count up from here: BIND_INVALID is 0x10001 and the last one 0x1000d.
    // Adding a new one at the end keeps the numbers of the others, on which stored filters may
    // depend.
    D3D11_MESSAGE_ID_REF_CREATE_INVALID_DESC = 0x10000,
    D3D11_MESSAGE_ID_REF_BIND_INVALID,
    D3D11_MESSAGE_ID_REF_OUTPUT_UNBINDS_INPUT,
    D3D11_MESSAGE_ID_REF_MAP_INVALID,
    D3D11_MESSAGE_ID_REF_COPY_INVALID,
    D3D11_MESSAGE_ID_REF_QUERY_INVALID,
    D3D11_MESSAGE_ID_REF_DRAW_SHADER_MISSING,
    D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE,
    D3D11_MESSAGE_ID_REF_DRAW_SRV_DIMENSION,
    D3D11_MESSAGE_ID_REF_DRAW_CONSTANT_BUFFER_SIZE,
    D3D11_MESSAGE_ID_REF_DRAW_INPUT_OUTPUT_HAZARD,
    D3D11_MESSAGE_ID_REF_DRAW_TOPOLOGY_UNDEFINED,
    D3D11_MESSAGE_ID_REF_LIVE_OBJECTS,
    D3D11_MESSAGE_ID_REF_DRAW_INPUT_LAYOUT_MISMATCH,
};

// Message and text form one block, freed together. Copying the structure alone leaves pDescription
// pointing into the old block.
struct D3D11_MESSAGE {
    D3D11_MESSAGE_CATEGORY Category;
    D3D11_MESSAGE_SEVERITY Severity;
    D3D11_MESSAGE_ID ID;
    const char* pDescription;      // points into the same allocation, after the structure
    SIZE_T DescriptionByteLength;  // including the terminating zero
};

// Three pairs of count and array. A pair with a count of 0 does not filter on that property, and
// its pointer may be null.
struct D3D11_INFO_QUEUE_FILTER_DESC {
    UINT NumCategories;
    D3D11_MESSAGE_CATEGORY* pCategoryList;
    UINT NumSeverities;
    D3D11_MESSAGE_SEVERITY* pSeverityList;
    UINT NumIDs;
    D3D11_MESSAGE_ID* pIDList;
};

// To silence one message, leave AllowList empty and put its number in the pIDList of DenyList,
// with NumIDs 1.
struct D3D11_INFO_QUEUE_FILTER {
    D3D11_INFO_QUEUE_FILTER_DESC AllowList;  // empty: everything not denied
    D3D11_INFO_QUEUE_FILTER_DESC DenyList;
};

struct ID3D11Debug : public IUnknown {
    // Logs the live objects of the device by kind.
    virtual HRESULT STDMETHODCALLTYPE ReportLiveDeviceObjects(D3D11_RLDO_FLAGS Flags) = 0;
};
VANTREL_D3D_IID(ID3D11Debug, 0xf4a804f4, 0x5bb0, 0x4182, 0xa9, 0x97, 0x4a, 0xb0, 0x0b, 0x40, 0x99, 0x7b);

// The device's message list. A message that passes the storage filters is stored; one whose
// severity is set to break counts as a break (the reference device cannot stop a debugger).
struct ID3D11InfoQueue : public IUnknown {
    virtual void STDMETHODCALLTYPE ClearStoredMessages() = 0;
    // pMessage null: *pMessageByteLength receives the size to allocate.
    virtual HRESULT STDMETHODCALLTYPE GetMessage(UINT64 MessageIndex, D3D11_MESSAGE* pMessage, SIZE_T* pMessageByteLength) = 0;
    // Indices for GetMessage run from 0 to one less than this number. ClearStoredMessages makes
    // earlier indices invalid.
    virtual UINT64 STDMETHODCALLTYPE GetNumStoredMessages() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddStorageFilterEntries(D3D11_INFO_QUEUE_FILTER* pFilter) = 0;
    virtual void STDMETHODCALLTYPE ClearStorageFilter() = 0;
    // Set separately for each severity: enabling it for ERROR does not include CORRUPTION.
    virtual HRESULT STDMETHODCALLTYPE SetBreakOnSeverity(D3D11_MESSAGE_SEVERITY Severity, BOOL bEnable) = 0;
    virtual BOOL STDMETHODCALLTYPE GetBreakOnSeverity(D3D11_MESSAGE_SEVERITY Severity) = 0;
};
VANTREL_D3D_IID(ID3D11InfoQueue, 0xf1db2d8b, 0x6c34, 0x46f1, 0x8e, 0x58, 0x1a, 0x39, 0x31, 0xab, 0x52, 0xb0);

// Needed for the Software argument below, where callers pass null, since a software module is
// refused.
typedef void* HMODULE;

// A device on an adapter of the machine (d3dref/system.h describes it): pAdapter with
// D3D_DRIVER_TYPE_UNKNOWN, or no adapter and D3D_DRIVER_TYPE_HARDWARE for the first one. The
// first of the requested feature levels the adapter offers is taken (11_0 down to 9_1 when none is
// requested). DXGI_ERROR_UNSUPPORTED when there is no adapter or no requested level is offered;
// E_INVALIDARG for a driver type that does not fit the adapter, a software module, an unknown
// level or an SDK version other than D3D11_SDK_VERSION. Each output may be null.
HRESULT D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags,
                          const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels, UINT SDKVersion,
                          ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
                          ID3D11DeviceContext** ppImmediateContext);
