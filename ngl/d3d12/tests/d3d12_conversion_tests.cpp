/*
 * Checks the pure conversion functions that turn NGL enums and descriptors into D3D12 ones, mostly
 * by running tables of input and expected output. Enums are cast from plain integers so that codes
 * outside the supported set can be passed too. The fixture captures the log, and many tests
 * compare it as a whole, so a stray or doubled message fails as surely as a wrong value. No device
 * is needed: resources appear as plain records or as a pointer value that is merely stored.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "d3d12_conversions.h"
#include "d3d12_log.h"
#include "ngl/ngl_table.h"

using namespace D3D12_backend;

namespace {

// The log callback is a global, so it is replaced before each test and put back afterwards. The
// captured lines are shared as well and are cleared at the start, because tests here compare the
// complete list.
class Conversions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = NGL_log_callback;
        NGL_log_callback = CaptureLog;
        LoggedLines().clear();
    }
    void TearDown() override { NGL_log_callback = m_saved; }

    NGL_log_function m_saved = nullptr;
};

TEST_F(Conversions, TextureFormatsMapAndUnsupportedCodesLogAndGiveUnknown)
{
    // The mapping is many to one: 8 and 10 both give R8G8B8A8_UNORM, and 18 and 19 both give the
    // four-channel float format. Texel data with fewer channels than its target format must
    // therefore be widened before upload.
    const std::pair<int, DXGI_FORMAT> table[] = {
        {6, DXGI_FORMAT_R8_UNORM}, {8, DXGI_FORMAT_R8G8B8A8_UNORM}, {10, DXGI_FORMAT_R8G8B8A8_UNORM},
        {9, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB}, {11, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB}, {12, DXGI_FORMAT_R10G10B10A2_UNORM},
        {15, DXGI_FORMAT_R32_FLOAT}, {16, DXGI_FORMAT_R16_FLOAT}, {18, DXGI_FORMAT_R32G32B32A32_FLOAT},
        {19, DXGI_FORMAT_R32G32B32A32_FLOAT}, {20, DXGI_FORMAT_R16G16_FLOAT}, {21, DXGI_FORMAT_R16G16B16A16_FLOAT},
        {22, DXGI_FORMAT_R16G16B16A16_FLOAT}, {23, DXGI_FORMAT_R11G11B10_FLOAT}, {24, DXGI_FORMAT_R32_TYPELESS},
        {25, DXGI_FORMAT_R32_TYPELESS}, {27, DXGI_FORMAT_R9G9B9E5_SHAREDEXP}, {34, DXGI_FORMAT_BC1_UNORM},
        {35, DXGI_FORMAT_BC1_UNORM}, {36, DXGI_FORMAT_BC1_UNORM_SRGB}, {37, DXGI_FORMAT_BC1_UNORM_SRGB},
        {38, DXGI_FORMAT_BC3_UNORM}, {39, DXGI_FORMAT_BC3_UNORM_SRGB},
    };
    for (const auto& [code, expected] : table)
        EXPECT_EQ(D3D12_ConvertTextureFormat(static_cast<NGL_format>(code)), expected) << code;
    // Checked once after the whole table: no supported code may log anything.
    EXPECT_TRUE(LoggedLines().empty());
    // Some of these codes, such as 1, 2, 4 and 17, are valid as vertex formats but not as
    // textures, so the two converters cannot share one table.
    for (int code : {0, 1, 2, 4, 7, 17, 26, 28, 33, 40, 43, 44}) {
        LoggedLines().clear();
        EXPECT_EQ(D3D12_ConvertTextureFormat(static_cast<NGL_format>(code)), DXGI_FORMAT_UNKNOWN) << code;
        EXPECT_TRUE(Logged("DX12 - Unsupported texture NGL format: " + std::to_string(code) + "\n")) << code;
    }
}

TEST_F(Conversions, VertexAndIndexFormats)
{
    // Code 18 keeps three channels here, while the texture converter widens it to four. Replacing
    // one converter with the other would change how vertex data is read.
    const std::pair<int, DXGI_FORMAT> table[] = {
        {1, DXGI_FORMAT_R8_UINT}, {2, DXGI_FORMAT_R8G8_UINT}, {4, DXGI_FORMAT_R8G8B8A8_UINT},
        {15, DXGI_FORMAT_R32_FLOAT}, {17, DXGI_FORMAT_R32G32_FLOAT}, {18, DXGI_FORMAT_R32G32B32_FLOAT},
        {19, DXGI_FORMAT_R32G32B32A32_FLOAT},
    };
    for (const auto& [code, expected] : table)
        EXPECT_EQ(D3D12_ConvertVertexFormat(static_cast<NGL_format>(code)), expected) << code;
    // Code 6 is a valid texture format, yet as a vertex format it is refused and logged.
    EXPECT_EQ(D3D12_ConvertVertexFormat(NGL_R8_UNORM), DXGI_FORMAT_UNKNOWN);
    EXPECT_TRUE(Logged("DX12 - Unsupported vertex NGL format: 6\n"));

    // The converter fills both the DXGI format and the bytes per index, 2 or 4. Code 1 is accepted
    // for vertices but refused for indices; the return value reports this, and the outputs are not
    // checked after a refusal.
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t size = 0;
    ASSERT_TRUE(D3D12_ConvertIndexFormat(NGL_R16_UINT, format, size));
    EXPECT_EQ(format, DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(size, 2u);
    ASSERT_TRUE(D3D12_ConvertIndexFormat(NGL_R32_UINT, format, size));
    EXPECT_EQ(format, DXGI_FORMAT_R32_UINT);
    EXPECT_EQ(size, 4u);
    EXPECT_FALSE(D3D12_ConvertIndexFormat(NGL_R8_UINT, format, size));
    EXPECT_TRUE(Logged("DX12 - Unsupported index format: 1\n"));
}

TEST_F(Conversions, PrimitivesAndTopologyTypes)
{
    struct Case { int primitive; D3D12_PRIMITIVE_TOPOLOGY topology; D3D12_PRIMITIVE_TOPOLOGY_TYPE type; };
    // Both patch sizes share one topology type, since a pipeline needs just the class while the
    // command list needs the exact control point count. Code 5 has no topology but still counts as
    // PATCH, so the two converters disagree there on purpose of the table.
    const Case table[] = {
        {0, D3D_PRIMITIVE_TOPOLOGY_POINTLIST, D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT},
        {1, D3D_PRIMITIVE_TOPOLOGY_LINELIST, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE},
        {2, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE},
        {3, D3D_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST, D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH},
        {4, D3D_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST, D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH},
        {5, D3D_PRIMITIVE_TOPOLOGY_UNDEFINED, D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH},
        {6, D3D_PRIMITIVE_TOPOLOGY_UNDEFINED, D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED},
    };
    for (const Case& c : table) {
        EXPECT_EQ(D3D12_ConvertPrimitive(static_cast<NGL_primitive>(c.primitive)), c.topology) << c.primitive;
        EXPECT_EQ(D3D12_ConvertTopologyType(static_cast<NGL_primitive>(c.primitive)), c.type) << c.primitive;
    }
    // One line per bad code, although both converters ran on it: the topology type conversion
    // stays silent.
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12 - Unsupported primitive type: 5\n",
                                                        "DX12 - Unsupported primitive type: 6\n"}));
}

TEST_F(Conversions, ResourceStates)
{
    // Several codes share a state, so the conversion cannot be reversed. Code 5 combines depth
    // read with pixel shader read, which lets a depth buffer be tested and sampled at once. Code
    // 10 and the out-of-range -1 both give COMMON.
    const std::pair<int, D3D12_RESOURCE_STATES> table[] = {
        {0, D3D12_RESOURCE_STATE_RENDER_TARGET}, {2, D3D12_RESOURCE_STATE_RENDER_TARGET},
        {1, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE}, {6, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE},
        {3, D3D12_RESOURCE_STATE_DEPTH_WRITE}, {4, D3D12_RESOURCE_STATE_DEPTH_READ},
        {5, D3D12_RESOURCE_STATE_DEPTH_READ | D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE},
        {7, D3D12_RESOURCE_STATE_UNORDERED_ACCESS}, {9, D3D12_RESOURCE_STATE_UNORDERED_ACCESS},
        {8, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE}, {10, D3D12_RESOURCE_STATE_COMMON},
        {-1, D3D12_RESOURCE_STATE_COMMON},
    };
    for (const auto& [code, expected] : table)
        EXPECT_EQ(D3D12_ConvertResourceState(static_cast<NGL_resource_state>(code)), expected) << code;
}

TEST_F(Conversions, ShaderVisibilityAndDenyFlags)
{
    struct Case { int stage; D3D12_SHADER_VISIBILITY visibility; int deny; };
    // Each real stage has its own deny bit, so the flags of several stages can be combined with
    // OR. Stage 5 maps to ALL with nothing to deny and is accepted silently; stage 6 gives the
    // same values but is logged.
    const Case table[] = {
        {0, D3D12_SHADER_VISIBILITY_VERTEX, 0x2}, {1, D3D12_SHADER_VISIBILITY_PIXEL, 0x20},
        {2, D3D12_SHADER_VISIBILITY_GEOMETRY, 0x10}, {3, D3D12_SHADER_VISIBILITY_HULL, 0x4},
        {4, D3D12_SHADER_VISIBILITY_DOMAIN, 0x8}, {5, D3D12_SHADER_VISIBILITY_ALL, 0},
        {6, D3D12_SHADER_VISIBILITY_ALL, 0},
    };
    for (const Case& c : table) {
        EXPECT_EQ(D3D12_ConvertShaderVisibility(static_cast<NGL_shader_type>(c.stage)), c.visibility) << c.stage;
        EXPECT_EQ(static_cast<int>(D3D12_ConvertShaderDenyFlag(static_cast<NGL_shader_type>(c.stage))), c.deny) << c.stage;
    }
    // Two lines, because the visibility and the deny flag conversion each report stage 6.
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>(2, "DX12 - Unknown shader type: 6")));
}

TEST_F(Conversions, DepthViewAndReadFormatsByFamily)
{
    struct Case { DXGI_FORMAT format; DXGI_FORMAT view; DXGI_FORMAT read; };
    // Each depth family has a typeless or plain member that leads to two formats: one for the
    // depth view and one for reading depth in a shader. R32_TYPELESS, for example, is written as
    // D32_FLOAT and read as R32_FLOAT. Formats outside the families keep their own format as the
    // view and give UNKNOWN for reading; R16_FLOAT is among them although R16_UNORM is not.
    const Case table[] = {
        {DXGI_FORMAT_R32G8X24_TYPELESS, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS},
        {DXGI_FORMAT_X32_TYPELESS_G8X24_UINT, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS},
        {DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_R32_FLOAT},
        {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_R32_FLOAT},
        {DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_R24_UNORM_X8_TYPELESS},
        {DXGI_FORMAT_X24_TYPELESS_G8_UINT, DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_R24_UNORM_X8_TYPELESS},
        {DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_R16_UNORM},
        {DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_R16_UNORM},
        {DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_UNKNOWN},
        {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_UNKNOWN},
    };
    for (const Case& c : table) {
        EXPECT_EQ(D3D12_GetDepthViewFormat(c.format), c.view) << c.format;
        EXPECT_EQ(D3D12_GetDepthReadFormat(c.format), c.read) << c.format;
    }
}

TEST_F(Conversions, BlendFactorsAndWriteMask)
{
    struct Case { int func; BOOL enabled; D3D12_BLEND src, dst, src_alpha, dst_alpha; };
    // Direct3D does not accept colour factors in the alpha slots, so row 3 turns DEST_COLOR and
    // SRC_COLOR into DEST_ALPHA and SRC_ALPHA. Rows 6 and 7 differ solely in the source alpha
    // factor, ONE against ZERO. Codes 0 and 8 both disable blending and keep ONE and ZERO as
    // factors, but just 8 is logged.
    const Case table[] = {
        {1, TRUE, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE},
        {2, TRUE, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA},
        {3, TRUE, D3D12_BLEND_DEST_COLOR, D3D12_BLEND_SRC_COLOR, D3D12_BLEND_DEST_ALPHA, D3D12_BLEND_SRC_ALPHA},
        {4, TRUE, D3D12_BLEND_DEST_COLOR, D3D12_BLEND_ZERO, D3D12_BLEND_DEST_ALPHA, D3D12_BLEND_ZERO},
        {5, TRUE, D3D12_BLEND_ONE, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_ONE, D3D12_BLEND_SRC_ALPHA},
        {6, TRUE, D3D12_BLEND_ONE, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_ONE, D3D12_BLEND_INV_SRC_ALPHA},
        {7, TRUE, D3D12_BLEND_ONE, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_ZERO, D3D12_BLEND_INV_SRC_ALPHA},
        {0, FALSE, D3D12_BLEND_ONE, D3D12_BLEND_ZERO, D3D12_BLEND_ONE, D3D12_BLEND_ZERO},
        {8, FALSE, D3D12_BLEND_ONE, D3D12_BLEND_ZERO, D3D12_BLEND_ONE, D3D12_BLEND_ZERO},
    };
    for (const Case& c : table) {
        D3D12_RENDER_TARGET_BLEND_DESC desc;
        // The struct starts filled with junk, so a field that the converter forgets to write shows
        // up as a wrong value instead of a lucky zero.
        std::memset(&desc, 0xcd, sizeof desc);
        D3D12_ConvertBlendFunc(static_cast<NGL_blend_func>(c.func), 0xf, desc);
        EXPECT_EQ(desc.BlendEnable, c.enabled) << c.func;
        EXPECT_EQ(desc.LogicOpEnable, FALSE) << c.func;
        EXPECT_EQ(desc.SrcBlend, c.src) << c.func;
        EXPECT_EQ(desc.DestBlend, c.dst) << c.func;
        EXPECT_EQ(desc.SrcBlendAlpha, c.src_alpha) << c.func;
        EXPECT_EQ(desc.DestBlendAlpha, c.dst_alpha) << c.func;
        EXPECT_EQ(desc.BlendOp, D3D12_BLEND_OP_ADD) << c.func;
        EXPECT_EQ(desc.BlendOpAlpha, D3D12_BLEND_OP_ADD) << c.func;
        EXPECT_EQ(desc.RenderTargetWriteMask, 0xf) << c.func;
    }
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12 - Unsupported blend func: 8\n"}));

    D3D12_RENDER_TARGET_BLEND_DESC desc{};
    // The input is 0xf7, and only its low four bits may reach the mask: 0x7 is red, green and
    // blue, with alpha left off.
    D3D12_ConvertBlendFunc(NGL_BLEND_SRC_ALPHA, 0x7 | 0xf0, desc);
    EXPECT_EQ(desc.RenderTargetWriteMask, D3D12_COLOR_WRITE_ENABLE_RED | D3D12_COLOR_WRITE_ENABLE_GREEN | D3D12_COLOR_WRITE_ENABLE_BLUE);
}

TEST_F(Conversions, DepthFunctionsAndViewportRange)
{
    struct Case { int func; uint32_t write; BOOL enabled; D3D12_COMPARISON_FUNC compare; D3D12_DEPTH_WRITE_MASK mask; float min; };
    // The write argument counts as a flag: 0 gives ZERO, and both 1 and 2 give ALL. Function 5
    // compares like 2 but moves the viewport minimum to 1, so everything drawn lands on the far
    // plane. Codes 0 and 9 switch the depth test off, and only 9 is logged.
    const Case table[] = {
        {0, 1, FALSE, D3D12_COMPARISON_FUNC(0), D3D12_DEPTH_WRITE_MASK_ALL, 0.0f},
        {1, 1, TRUE, D3D12_COMPARISON_FUNC_LESS, D3D12_DEPTH_WRITE_MASK_ALL, 0.0f},
        {2, 0, TRUE, D3D12_COMPARISON_FUNC_LESS_EQUAL, D3D12_DEPTH_WRITE_MASK_ZERO, 0.0f},
        {3, 1, TRUE, D3D12_COMPARISON_FUNC_EQUAL, D3D12_DEPTH_WRITE_MASK_ALL, 0.0f},
        {4, 1, TRUE, D3D12_COMPARISON_FUNC_GREATER, D3D12_DEPTH_WRITE_MASK_ALL, 0.0f},
        {5, 0, TRUE, D3D12_COMPARISON_FUNC_LESS_EQUAL, D3D12_DEPTH_WRITE_MASK_ZERO, 1.0f},
        {6, 2, TRUE, D3D12_COMPARISON_FUNC_LESS, D3D12_DEPTH_WRITE_MASK_ALL, 0.0f},
        {7, 1, TRUE, D3D12_COMPARISON_FUNC_ALWAYS, D3D12_DEPTH_WRITE_MASK_ALL, 0.0f},
        {9, 1, FALSE, D3D12_COMPARISON_FUNC(0), D3D12_DEPTH_WRITE_MASK_ALL, 0.0f},
    };
    for (const Case& c : table) {
        D3D12_DEPTH_STENCIL_DESC desc;
        // As with blending, junk in the struct reveals unwritten fields; the stencil checks below
        // would fail if the converter set just the depth members.
        std::memset(&desc, 0xcd, sizeof desc);
        D3D12_ConvertDepthFunc(static_cast<NGL_depth_func>(c.func), c.write, desc);
        EXPECT_EQ(desc.DepthEnable, c.enabled) << c.func;
        EXPECT_EQ(desc.DepthFunc, c.compare) << c.func;
        EXPECT_EQ(desc.DepthWriteMask, c.mask) << c.func;
        EXPECT_EQ(desc.StencilEnable, FALSE) << c.func;
        EXPECT_EQ(desc.StencilReadMask, 0) << c.func;
        EXPECT_EQ(desc.FrontFace.StencilFunc, D3D12_COMPARISON_FUNC(0)) << c.func;
        // Both values start outside the valid range of 0 to 1, so the function has to write both
        // of them.
        float min = -1.0f, max = -1.0f;
        D3D12_GetViewportDepthRange(static_cast<NGL_depth_func>(c.func), min, max);
        EXPECT_EQ(min, c.min) << c.func;
        EXPECT_EQ(max, 1.0f) << c.func;
    }
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12 - Unsupported depth func: 9\n"}));
}

TEST_F(Conversions, TransitionBarriers)
{
    // An address that is not a real resource is enough, because the function stores the pointer
    // and the test compares it without following it.
    auto* resource = reinterpret_cast<ID3D12Resource*>(0x1000);
    D3D12_RESOURCE_BARRIER barrier;
    // Equal states usually need no barrier, but two unordered accesses in a row still have to be
    // ordered. This pair therefore gives a UAV barrier, while the equal DEPTH_READ states below
    // return false and callers must then submit nothing.
    ASSERT_TRUE(D3D12_MakeTransitionBarrier(resource, 3, D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                                            D3D12_RESOURCE_STATE_UNORDERED_ACCESS, barrier));
    EXPECT_EQ(barrier.Type, D3D12_RESOURCE_BARRIER_TYPE_UAV);
    EXPECT_EQ(barrier.UAV.pResource, resource);
    EXPECT_FALSE(D3D12_MakeTransitionBarrier(resource, 3, D3D12_RESOURCE_STATE_DEPTH_READ, D3D12_RESOURCE_STATE_DEPTH_READ, barrier));
    ASSERT_TRUE(D3D12_MakeTransitionBarrier(resource, 3, D3D12_RESOURCE_STATE_RENDER_TARGET,
                                            D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, barrier));
    EXPECT_EQ(barrier.Type, D3D12_RESOURCE_BARRIER_TYPE_TRANSITION);
    EXPECT_EQ(barrier.Transition.pResource, resource);
    // The subresource index passes through unchanged, so the transition covers that one
    // subresource and the others keep their state.
    EXPECT_EQ(barrier.Transition.Subresource, 3u);
    EXPECT_EQ(barrier.Transition.StateBefore, D3D12_RESOURCE_STATE_RENDER_TARGET);
    EXPECT_EQ(barrier.Transition.StateAfter, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
}

TEST_F(Conversions, BufferAndTextureResourceDescriptions)
{
    D3D12_RESOURCE_DESC desc;
    // The width of a buffer is its size in bytes and is not rounded: 1000 stays 1000 although the
    // alignment is 65536.
    D3D12_MakeBufferDesc(1000, desc);
    EXPECT_EQ(desc.Dimension, D3D12_RESOURCE_DIMENSION_BUFFER);
    EXPECT_EQ(desc.Alignment, 65536u);
    EXPECT_EQ(desc.Width, 1000u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.DepthOrArraySize, 1);
    EXPECT_EQ(desc.MipLevels, 1);
    EXPECT_EQ(desc.Layout, D3D12_TEXTURE_LAYOUT_ROW_MAJOR);
    EXPECT_EQ(desc.SampleDesc.Count, 1u);
    EXPECT_EQ(desc.Flags, D3D12_RESOURCE_FLAG_NONE);

    struct Case { uint32_t type; bool renderable, color, uav; D3D12_RESOURCE_DIMENSION dimension; D3D12_RESOURCE_FLAGS flags; };
    // Flags follow from three inputs. A renderable texture gets the render target flag if it is
    // colour and the depth stencil flag if not, and unordered access adds its own. Type 3 as depth
    // also denies shader reads, which type 1 does not. Type 4 is unknown: its dimension is UNKNOWN
    // and a line is logged, while the remaining fields are still filled in.
    const Case table[] = {
        {0, false, true, false, D3D12_RESOURCE_DIMENSION_TEXTURE2D, D3D12_RESOURCE_FLAG_NONE},
        {0, true, true, false, D3D12_RESOURCE_DIMENSION_TEXTURE2D, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET},
        {1, true, false, false, D3D12_RESOURCE_DIMENSION_TEXTURE2D, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL},
        {2, false, true, true, D3D12_RESOURCE_DIMENSION_TEXTURE2D, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
        {3, true, false, false, D3D12_RESOURCE_DIMENSION_TEXTURE2D,
         D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL | D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE},
        {4, false, true, false, D3D12_RESOURCE_DIMENSION_UNKNOWN, D3D12_RESOURCE_FLAG_NONE},
    };
    for (const Case& c : table) {
        D3D12_texture texture;
        texture.m_type = c.type;
        texture.m_width = 64;
        texture.m_height = 32;
        texture.m_levels = 3;
        // Six faces for type 1 and four layers for type 2 make the image count differ from 1, so
        // the array size check means something in those rows.
        texture.m_faces = c.type == 1 ? 6 : 1;
        texture.m_layers = c.type == 2 ? 4 : 1;
        texture.m_format = DXGI_FORMAT_R8G8B8A8_UNORM;
        texture.m_is_renderable = c.renderable;
        texture.m_is_color = c.color;
        NGL_texture_descriptor descriptor;
        descriptor.m_unordered_access = c.uav;
        D3D12_MakeTextureResourceDesc(texture, descriptor, desc);
        EXPECT_EQ(desc.Dimension, c.dimension) << c.type;
        EXPECT_EQ(desc.Flags, c.flags) << c.type;
        // Zero leaves the choice of alignment to Direct3D, unlike the fixed value for buffers.
        EXPECT_EQ(desc.Alignment, 0u);
        EXPECT_EQ(desc.Width, 64u);
        EXPECT_EQ(desc.Height, 32u);
        EXPECT_EQ(desc.DepthOrArraySize, texture.ImageCount()) << c.type;
        EXPECT_EQ(desc.MipLevels, 3);
        EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
        EXPECT_EQ(desc.SampleDesc.Count, 1u);
    }
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12: Unsupported texture type: 4\n"}));
}

// Sets just the members that the view functions below are tested on; the rest keep the defaults of
// D3D12_texture. A test that needs a depth texture changes the renderable and colour flags itself.
D3D12_texture Texture(uint32_t type, uint32_t levels, uint32_t faces, uint32_t layers, DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM)
{
    D3D12_texture texture;
    texture.m_type = type;
    texture.m_levels = levels;
    texture.m_faces = faces;
    texture.m_layers = layers;
    texture.m_format = format;
    return texture;
}

TEST_F(Conversions, ShaderResourceViews)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC desc;
    D3D12_MakeSRVDesc(Texture(0, 5, 1, 1), desc);
    EXPECT_EQ(desc.Shader4ComponentMapping, 0x1688u);
    EXPECT_EQ(desc.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(desc.Texture2D.MipLevels, 5u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // Type 3 shares the plain 2D view with type 0; type 1 becomes a cube and type 2 an array whose
    // size is the layer count.
    D3D12_MakeSRVDesc(Texture(3, 1, 1, 1), desc);
    EXPECT_EQ(desc.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2D);
    D3D12_MakeSRVDesc(Texture(1, 4, 6, 1), desc);
    EXPECT_EQ(desc.ViewDimension, D3D12_SRV_DIMENSION_TEXTURECUBE);
    EXPECT_EQ(desc.TextureCube.MipLevels, 4u);
    D3D12_MakeSRVDesc(Texture(2, 3, 1, 7), desc);
    EXPECT_EQ(desc.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(desc.Texture2DArray.MipLevels, 3u);
    EXPECT_EQ(desc.Texture2DArray.ArraySize, 7u);

    // A renderable depth texture is read through its read format; a colour one keeps its own.
    D3D12_texture depth = Texture(0, 1, 1, 1, DXGI_FORMAT_R32_TYPELESS);
    depth.m_is_renderable = true;
    depth.m_is_color = false;
    D3D12_MakeSRVDesc(depth, desc);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R32_FLOAT);
    // With the renderable flag off the format stays typeless, although the texture is still marked
    // as not colour. Both flags have to agree before the read format is used.
    depth.m_is_renderable = false;
    D3D12_MakeSRVDesc(depth, desc);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R32_TYPELESS);

    D3D12_MakeSRVDesc(Texture(7, 1, 1, 1), desc);
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12: Unsupported texture type: 7\n"}));
}

TEST_F(Conversions, SubresourceViewsPickLevelAndSlice)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC desc;
    // The level is the subresource index modulo the level count: 6 mod 4 = 2 here, and 9 mod 4 = 1
    // for the cube below. The view then exposes that single level.
    D3D12_MakeSubresourceSRVDesc(Texture(0, 4, 1, 1), 6, desc);
    EXPECT_EQ(desc.Texture2D.MostDetailedMip, 2u);
    EXPECT_EQ(desc.Texture2D.MipLevels, 1u);
    D3D12_MakeSubresourceSRVDesc(Texture(1, 4, 6, 1), 9, desc);
    EXPECT_EQ(desc.TextureCube.MostDetailedMip, 1u);
    EXPECT_EQ(desc.TextureCube.MipLevels, 1u);

    struct Case { uint32_t faces, layers, subresource, level, slice; };
    // Three levels throughout. Subresource 7 gives level 7 mod 3 = 1 and slice 7 / 3 = 2. With six
    // faces the index is first taken modulo 6 × 3 = 18: 10 stays 10 and gives slice 3, while 20
    // becomes 2 and gives level 2, slice 0.
    const Case table[] = {
        {1, 5, 0, 0, 0}, {1, 5, 7, 1, 2}, {1, 5, 14, 2, 4},  // one face: slice = s / levels
        {6, 2, 10, 1, 3}, {6, 2, 20, 2, 0},                  // faces: (s mod faces x levels) / levels
    };
    for (const Case& c : table) {
        D3D12_MakeSubresourceSRVDesc(Texture(2, 3, c.faces, c.layers), c.subresource, desc);
        EXPECT_EQ(desc.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2DARRAY);
        EXPECT_EQ(desc.Texture2DArray.MostDetailedMip, c.level) << c.subresource;
        EXPECT_EQ(desc.Texture2DArray.MipLevels, 1u);
        EXPECT_EQ(desc.Texture2DArray.FirstArraySlice, c.slice) << c.subresource;
        EXPECT_EQ(desc.Texture2DArray.ArraySize, 1u);
    }
}

TEST_F(Conversions, RenderTargetAndDepthViews)
{
    D3D12_RENDER_TARGET_VIEW_DESC rtv;
    // The two numbers are level and slice. Types 0 and 3 use the plain 2D view, which has no slice
    // member; types 1 and 2 go through an array view of one slice, so a cube face is addressed
    // like a layer.
    D3D12_MakeRTVDesc(Texture(0, 3, 1, 1), 2, 0, rtv);
    EXPECT_EQ(rtv.ViewDimension, D3D12_RTV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(rtv.Texture2D.MipSlice, 2u);
    EXPECT_EQ(rtv.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    D3D12_MakeRTVDesc(Texture(3, 1, 1, 1), 0, 0, rtv);
    EXPECT_EQ(rtv.ViewDimension, D3D12_RTV_DIMENSION_TEXTURE2D);
    for (uint32_t type : {1u, 2u}) {
        D3D12_MakeRTVDesc(Texture(type, 3, type == 1 ? 6 : 1, 4), 1, 3, rtv);
        EXPECT_EQ(rtv.ViewDimension, D3D12_RTV_DIMENSION_TEXTURE2DARRAY);
        EXPECT_EQ(rtv.Texture2DArray.MipSlice, 1u);
        EXPECT_EQ(rtv.Texture2DArray.FirstArraySlice, 3u);
        EXPECT_EQ(rtv.Texture2DArray.ArraySize, 1u);
    }

    D3D12_DEPTH_STENCIL_VIEW_DESC dsv;
    // The typeless format is turned into its depth view format, as a depth view cannot be
    // typeless. The flag is passed through and makes depth read-only.
    D3D12_MakeDSVDesc(Texture(0, 2, 1, 1, DXGI_FORMAT_R32_TYPELESS), 1, 0, D3D12_DSV_FLAG_READ_ONLY_DEPTH, dsv);
    EXPECT_EQ(dsv.Format, DXGI_FORMAT_D32_FLOAT);
    EXPECT_EQ(dsv.ViewDimension, D3D12_DSV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(dsv.Texture2D.MipSlice, 1u);
    EXPECT_EQ(dsv.Flags, D3D12_DSV_FLAG_READ_ONLY_DEPTH);
    // Slice 5 is the last of the six faces.
    D3D12_MakeDSVDesc(Texture(1, 1, 6, 1, DXGI_FORMAT_R32_TYPELESS), 0, 5, D3D12_DSV_FLAG_NONE, dsv);
    EXPECT_EQ(dsv.ViewDimension, D3D12_DSV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(dsv.Texture2DArray.FirstArraySlice, 5u);
    EXPECT_EQ(dsv.Texture2DArray.ArraySize, 1u);
    EXPECT_EQ(dsv.Flags, D3D12_DSV_FLAG_NONE);
    EXPECT_TRUE(LoggedLines().empty());
    D3D12_MakeDSVDesc(Texture(9, 1, 1, 1), 0, 0, D3D12_DSV_FLAG_NONE, dsv);
    D3D12_MakeRTVDesc(Texture(9, 1, 1, 1), 0, 0, rtv);
    // Each of the two functions reports the unknown type once, with the same text.
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>(2, "DX12: Unsupported texture type: 9\n")));
}

TEST_F(Conversions, SamplersByFilterAndWrap)
{
    struct Case { uint32_t filter, wrap; D3D12_FILTER expected_filter; D3D12_TEXTURE_ADDRESS_MODE address; };
    // Filters 0 and 2 both sample by point. The last row has two unknown values: the filter falls
    // back to point, the wrap mode to WRAP, and each logs its own line, filter first.
    const Case table[] = {
        {0, 0, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_WRAP},
        {1, 1, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP},
        {2, 0, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_WRAP},
        {3, 1, D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_TEXTURE_ADDRESS_MODE_CLAMP},
        {4, 2, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_WRAP},
    };
    for (const Case& c : table) {
        NGL_texture_descriptor descriptor;
        descriptor.m_filter = c.filter;
        descriptor.m_wrap_mode = c.wrap;
        descriptor.m_num_levels = 6;
        D3D12_SAMPLER_DESC desc;
        D3D12_MakeSamplerDesc(descriptor, false, desc);
        EXPECT_EQ(desc.Filter, c.expected_filter) << c.filter;
        EXPECT_EQ(desc.AddressU, c.address) << c.filter;
        EXPECT_EQ(desc.AddressV, c.address);
        EXPECT_EQ(desc.AddressW, c.address);
        EXPECT_EQ(desc.MaxAnisotropy, 1u);
        EXPECT_EQ(desc.ComparisonFunc, D3D12_COMPARISON_FUNC_ALWAYS);
        EXPECT_EQ(desc.MinLOD, 0.0f);
        // The highest level is the level count minus one: 6 levels give 5.
        EXPECT_EQ(desc.MaxLOD, 5.0f);
    }
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12: Unsupported texture filter type: 4\n",
                                                        "DX12: Unsupported warp mode: 2\n"}));

    NGL_texture_descriptor descriptor;
    D3D12_SAMPLER_DESC shadow;
    // The shadow flag overrides the descriptor: addresses are clamped, texels are compared with
    // LESS_EQUAL, and the level limit is FLT_MAX instead of one taken from the level count.
    D3D12_MakeSamplerDesc(descriptor, true, shadow);
    EXPECT_EQ(static_cast<int>(shadow.Filter), 0x94);
    EXPECT_EQ(shadow.AddressU, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(shadow.AddressW, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(shadow.ComparisonFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
    EXPECT_EQ(shadow.MaxLOD, FLT_MAX);

    D3D12_STATIC_SAMPLER_DESC fixed;
    D3D12_MakeShadowStaticSampler(4, D3D12_SHADER_VISIBILITY_PIXEL, fixed);
    // The static sampler has to agree with the shadow sampler above, since a shader should see the
    // same comparison whichever of them is bound. The register and the visibility come from the
    // arguments, and the space is 0.
    EXPECT_EQ(fixed.Filter, shadow.Filter);
    EXPECT_EQ(fixed.AddressV, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(fixed.ComparisonFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
    EXPECT_EQ(fixed.MaxLOD, FLT_MAX);
    EXPECT_EQ(fixed.ShaderRegister, 4u);
    EXPECT_EQ(fixed.RegisterSpace, 0u);
    EXPECT_EQ(fixed.ShaderVisibility, D3D12_SHADER_VISIBILITY_PIXEL);
}

TEST_F(Conversions, RGBWideningOnlyForThreeByteFormats)
{
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    // Owns the widened pixels. The returned pointer leads into one of these vectors, so the list
    // must outlive every use of that pointer, such as a copy into an upload buffer.
    std::vector<std::vector<uint8_t>> temporaries;
    for (NGL_format format : {NGL_R8_G8_B8_UNORM, NGL_R8_G8_B8_SRGB}) {
        const auto* wide = static_cast<const uint8_t*>(D3D12_ExpandRGBToRGBA(rgb, format, 2, 1, temporaries));
        // Two pixels grow from 6 to 8 bytes, each gaining an alpha of 255, which is opaque.
        EXPECT_EQ(std::vector<uint8_t>(wide, wide + 8), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    }
    EXPECT_EQ(temporaries.size(), 2u);
    // Four-channel data comes back as the very same pointer and adds no temporary, so the caller
    // must keep the source alive in this case.
    EXPECT_EQ(D3D12_ExpandRGBToRGBA(rgb, NGL_R8_G8_B8_A8_UNORM, 2, 1, temporaries), rgb);
    EXPECT_EQ(temporaries.size(), 2u);
}

}  // namespace
