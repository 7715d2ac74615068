// Integer codes carried by the graphics layer's records and function-table arguments.
#pragma once

#include <cstdint>

enum NGL_api : int32_t
{
    NGL_OPENGL = 0,
    NGL_OPENGL_ES = 1,
    NGL_DIRECT3D_11 = 2,
    NGL_DIRECT3D_12 = 3,
    NGL_METAL_A = 4,  // shader-language target only; no back end
    NGL_METAL_B = 5,  // shader-language target only; no back end
    NGL_VULKAN = 6,
    NGL_NO_API = 7,
};

enum NGL_format : int32_t
{
    NGL_NO_FORMAT = 0,
    NGL_R8_UINT = 1,
    NGL_R8_G8_UINT = 2,
    NGL_R8_G8_B8_A8_UINT = 4,
    NGL_R10_G10_B10_A2_UINT = 5,  // only the Vulkan back end maps it
    NGL_R8_UNORM = 6,
    NGL_R8_G8_UNORM = 7,
    NGL_R8_G8_B8_UNORM = 8,
    NGL_R8_G8_B8_SRGB = 9,
    NGL_R8_G8_B8_A8_UNORM = 10,
    NGL_R8_G8_B8_A8_SRGB = 11,
    NGL_R10_G10_B10_A2_UNORM = 12,
    NGL_R16_UINT = 13,
    NGL_R32_UINT = 14,
    NGL_R32_FLOAT = 15,
    NGL_R16_FLOAT = 16,
    NGL_R32_G32_FLOAT = 17,
    NGL_R32_G32_B32_FLOAT = 18,
    NGL_R32_G32_B32_A32_FLOAT = 19,
    NGL_R16_G16_FLOAT = 20,
    NGL_R16_G16_B16_FLOAT = 21,
    NGL_R16_G16_B16_A16_FLOAT = 22,
    NGL_R11_G11_B10_FLOAT = 23,
    NGL_D16_UNORM = 24,
    NGL_D24_UNORM = 25,
    NGL_D32_UNORM = 26,
    NGL_R9_G9_B9_E5_SHAREDEXP = 27,
    NGL_ETC2_RGB8 = 28,
    NGL_ETC2_SRGB8 = 29,
    NGL_ETC2_RGB8_A1 = 30,
    NGL_ETC2_SRGB8_A1 = 31,
    NGL_ETC2_RGBA8 = 32,
    NGL_ETC2_SRGB8_A8 = 33,
    NGL_DXT1_RGB = 34,
    NGL_DXT1_RGBA = 35,
    NGL_DXT1_SRGB = 36,
    NGL_DXT1_SRGB_A = 37,
    NGL_DXT5_RGBA = 38,
    NGL_DXT5_SRGB_A = 39,
    NGL_ASTC_4x4_RGBA = 40,
    NGL_ASTC_4x4_SRGB = 41,
    NGL_ASTC_6x6_RGBA = 42,
    NGL_ASTC_6x6_SRGB = 43,
};

// Each code has a string and an integer slot; the comment says which one carries the value.
enum NGL_property : int32_t
{
    NGL_API = 0,  // integer: the NGL_api; string: display name
    NGL_MAJOR_VERSION = 1,
    NGL_MINOR_VERSION = 2,  // OpenGL ES: selects the shader language version
    NGL_VENDOR = 3,  // string
    NGL_RENDERER = 4,  // string
    NGL_VERSION = 5,  // string
    NGL_ORIGIN = 6,  // integer: NGL_origin
    NGL_DEPTH_RANGE = 7,  // integer: NGL_depth_range
    NGL_RESERVED_8 = 8,
    NGL_TESSELLATION = 9,
    NGL_PIPELINE_STATISTICS = 10,
    NGL_TEXTURE_FLOAT = 11,
    NGL_TEXTURE_COMPRESSION_ASTC = 12,
    NGL_RESERVED_13 = 13,
    NGL_TEXTURE_COMPRESSION_DXT = 14,
    NGL_RESERVED_15 = 15,
    NGL_TEXTURE_COMPRESSION_ETC2 = 16,
    NGL_MAX_ANISOTROPY = 17,
    NGL_MAX_TEXTURE_SIZE = 18,
    NGL_MAX_CUBE_TEXTURE_SIZE = 19,
    NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X = 20,
    NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y = 21,
    NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z = 22,
    NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS = 23,
    NGL_MAX_COMPUTE_SHARED_MEMORY_SIZE = 24,  // bytes
    NGL_SUBPASS_SUPPORT = 25,
    NGL_D16_LINEAR_FILTER = 26,
    NGL_D24_LINEAR_FILTER = 27,
    NGL_MAX_PUSH_CONSTANT_SIZE = 28,  // bytes
    NGL_SYSTEM_COLOR_FORMAT = 29,  // integer: 8888, 888 or -1; string: format name
    NGL_SYSTEM_DEPTH_FORMAT = 30,  // integer: depth bits or -1; string: format name
};

enum NGL_origin : int32_t
{
    NGL_ORIGIN_LOWER_LEFT = 0,
    NGL_ORIGIN_UPPER_LEFT = 1,
    NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP = 2,
};

enum NGL_depth_range : int32_t
{
    NGL_ZERO_TO_ONE = 0,
    NGL_NEGATIVE_ONE_TO_ONE = 1,
};

enum NGL_texture_type : uint32_t
{
    NGL_TEXTURE_2D = 0,
    NGL_TEXTURE_CUBE = 1,
    NGL_TEXTURE_2D_ARRAY = 2,
    NGL_RENDER_BUFFER = 3,
};

enum NGL_shader_type : int32_t
{
    NGL_VERTEX_SHADER = 0,
    NGL_FRAGMENT_SHADER = 1,
    NGL_GEOMETRY_SHADER = 2,
    NGL_TESS_CONTROL_SHADER = 3,
    NGL_TESS_EVALUATION_SHADER = 4,
    NGL_COMPUTE_SHADER = 5,
    NGL_NUM_SHADER_TYPES = 6,
};

// What a uniform value pointer points to; arrays hold count consecutive elements.
enum NGL_uniform_type : int32_t
{
    NGL_FLOAT4X4 = 0,  // float4x4, 64 bytes
    NGL_FLOAT4 = 1,
    NGL_TEXTURE = 2,  // texture id
    NGL_TEXTURE_SUBRESOURCE = 3,  // texture id, mip level, layer, face
    NGL_FLOAT2 = 4,
    NGL_FLOAT = 5,
    NGL_INT = 6,
    NGL_INT2 = 7,
    NGL_INT4 = 8,
    NGL_UINT = 9,
    NGL_UINT2 = 10,
    NGL_UINT4 = 11,
    NGL_BUFFER = 12,  // buffer id
    NGL_BUFFER_SUBRESOURCE = 13,  // buffer id, byte offset, byte size or -1 for the rest
    NGL_UNIFORM_UNDECLARED = 14,  // not declared
};

enum NGL_blend_func : int32_t
{
    NGL_BLEND_DISABLED = 0,
    NGL_BLEND_ONE_ONE = 1,
    NGL_BLEND_SRC_ALPHA = 2,
    NGL_BLEND_DST_COLOR_SRC_COLOR = 3,
    NGL_BLEND_MULTIPLY = 4,
    NGL_BLEND_ONE_SRC_ALPHA = 5,
    NGL_BLEND_ONE_INV_SRC_ALPHA = 6,
    NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA = 7,
};

enum NGL_depth_func : int32_t
{
    NGL_DEPTH_DISABLED = 0,
    NGL_DEPTH_LESS = 1,
    NGL_DEPTH_LEQUAL = 2,
    NGL_DEPTH_EQUAL = 3,
    NGL_DEPTH_GREATER = 4,
    NGL_DEPTH_TO_FAR = 5,  // less or equal, depth range forced to the far plane
    NGL_DEPTH_LESS_WITH_BIAS = 6,  // shadow maps
    NGL_DEPTH_ALWAYS = 7,
};

enum NGL_cull_mode : int32_t
{
    NGL_CULL_BACK = 0,
    NGL_CULL_FRONT = 1,
    NGL_CULL_NONE = 2,  // front faces are counter-clockwise
};

enum NGL_primitive : int32_t
{
    NGL_POINTS = 0,
    NGL_LINES = 1,
    NGL_TRIANGLES = 2,
    NGL_PATCH3 = 3,
    NGL_PATCH4 = 4,
    NGL_PATCH16 = 5,
};

enum NGL_resource_state : int32_t
{
    NGL_COLOR_ATTACHMENT = 0,
    NGL_READ_ONLY_INPUT_ATTACHMENT = 1,
    NGL_COLOR_ATTACHMENT_WRITE_ONLY = 2,
    NGL_DEPTH_ATTACHMENT = 3,
    NGL_READ_ONLY_DEPTH_ATTACHMENT = 4,
    NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE = 5,
    NGL_SHADER_RESOURCE = 6,
    NGL_SHADER_RESOURCE_READ_WRITE = 7,
    NGL_COMPUTE_SHADER_RESOURCE = 8,
    NGL_COMPUTE_SHADER_UNORDERED_ACCESS = 9,
};

enum NGL_load_action : int32_t
{
    NGL_LOAD_KEEP = 0,
    NGL_LOAD_CLEAR = 1,
    NGL_LOAD_DISCARD = 2,
};

enum NGL_store_action : int32_t
{
    NGL_STORE_KEEP = 0,
    NGL_STORE_DISCARD = 1,
};

// The actions of CustomAction (slot 21). A back end does nothing for an action it does not name.
enum NGL_custom_action : int32_t
{
    NGL_ACTION_END_FRAME = -1,  // presents the frame (Vulkan, Direct3D 12); the id is not read
    NGL_ACTION_FINISH_JOB = -2,  // waits for the job's work (OpenGL reads one pixel back)
    NGL_ACTION_UNBIND_PROGRAM = 100,  // OpenGL: no program, texture unit 0 active
    NGL_ACTION_FINISH = 101,  // OpenGL: glFinish
    NGL_ACTION_GENERATE_MIPMAPS = 102,  // OpenGL: the mip chain of the texture the id names
    NGL_ACTION_CLEAR_COLOR_RED = 200,  // texture 0's clear colour red, green or blue, alpha kept
    NGL_ACTION_CLEAR_COLOR_GREEN = 201,
    NGL_ACTION_CLEAR_COLOR_BLUE = 202,
    NGL_ACTION_CLEAR_NOW_RED = 203,  // Direct3D 12: clears the current back buffer at once
    NGL_ACTION_CLEAR_NOW_GREEN = 204,
    NGL_ACTION_CLEAR_NOW_BLUE = 205,
    NGL_ACTION_WIREFRAME_BEGIN = 300,  // OpenGL: draws lines until NGL_ACTION_WIREFRAME_END
    NGL_ACTION_WIREFRAME_END = 301,
    NGL_ACTION_WINDOW_CHANGED = 235173,  // the host window changed size: the swap chain follows it
};
