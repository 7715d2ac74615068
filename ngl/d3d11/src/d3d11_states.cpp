// The instance's blend, depth-stencil and rasterizer state caches: one state object per distinct
// key, created on first use and kept until DestroyContext.
#include <algorithm>

#include "d3d11_com.h"
#include "d3d11_instance.h"

namespace D3D11 {

namespace {

// Starts from plain overwriting and lets the chosen function replace the factors; the operation
// stays ADD for colour and alpha. An unknown function is logged and leaves blending off. Only the
// low four mask bits reach the descriptor, so a mask of 0x1F becomes 0x0F.
D3D11_RENDER_TARGET_BLEND_DESC TargetBlend(int32_t func, int32_t mask)
{
    D3D11_RENDER_TARGET_BLEND_DESC desc{FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD,
                                        D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD,
                                        static_cast<UINT8>(mask & D3D11_COLOR_WRITE_ENABLE_ALL)};
    auto factors = [&desc](D3D11_BLEND src, D3D11_BLEND dst, D3D11_BLEND src_alpha, D3D11_BLEND dst_alpha) {
        desc.BlendEnable = TRUE;
        desc.SrcBlend = src;
        desc.DestBlend = dst;
        desc.SrcBlendAlpha = src_alpha;
        desc.DestBlendAlpha = dst_alpha;
    };
    switch (func) {
    case NGL_BLEND_DISABLED: break;
    case NGL_BLEND_ONE_ONE: factors(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE); break;
    case NGL_BLEND_SRC_ALPHA:
        factors(D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA);
        break;
    case NGL_BLEND_DST_COLOR_SRC_COLOR:
        // Adds source * destination twice: 0.5 over 0.5 gives 0.25 + 0.25 = 0.5, and a source of
        // 0.5 leaves the target unchanged. The alpha slots need the alpha variants, because
        // Direct3D 11 rejects colour factors there.
        factors(D3D11_BLEND_DEST_COLOR, D3D11_BLEND_SRC_COLOR, D3D11_BLEND_DEST_ALPHA, D3D11_BLEND_SRC_ALPHA);
        break;
    case NGL_BLEND_MULTIPLY: factors(D3D11_BLEND_DEST_COLOR, D3D11_BLEND_ZERO, D3D11_BLEND_DEST_ALPHA, D3D11_BLEND_ZERO); break;
    case NGL_BLEND_ONE_SRC_ALPHA:
        factors(D3D11_BLEND_ONE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_ONE, D3D11_BLEND_SRC_ALPHA);
        break;
    case NGL_BLEND_ONE_INV_SRC_ALPHA:
        factors(D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA);
        break;
    case NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA:
        // Colour is premultiplied blending, while alpha only shrinks: a target alpha of 0.8 under
        // a source alpha of 0.25 becomes 0.8 * 0.75 = 0.6.
        factors(D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ZERO, D3D11_BLEND_INV_SRC_ALPHA);
        break;
    default: NGL_log_callback("Unknown blend state: %d", static_cast<int>(func));
    }
    return desc;
}

}  // namespace

ID3D11BlendState* D3D11_instance::BlendState(const NGL_pipeline_state& state)
{
    // Functions fill entries 0 to 7 and masks entries 8 to 15. All eight targets count, so states
    // that differ only in target 5 get separate entries.
    std::array<int32_t, 16> key{};
    std::copy(state.m_blend, state.m_blend + 8, key.begin());
    std::copy(state.m_color_mask, state.m_color_mask + 8, key.begin() + 8);
    // The lookup inserts a null entry when the key is new, and creation writes through this
    // reference straight into the map. A failed creation therefore erases the entry before
    // throwing. The returned pointer is borrowed from the cache, with no reference added for the
    // caller.
    ID3D11BlendState*& cached = m_blend_states[key];
    if (!cached) {
        // Independent blending is off, so target 0's setting governs every colour target (and
        // blending is off everywhere when target 0 has none), although all eight are filled.
        D3D11_BLEND_DESC desc{};
        desc.AlphaToCoverageEnable = FALSE;
        desc.IndependentBlendEnable = FALSE;
        for (int i = 0; i < 8; ++i)
            desc.RenderTarget[i] = TargetBlend(state.m_blend[i], state.m_color_mask[i]);
        const HRESULT result = m_device->CreateBlendState(&desc, &cached);
        if (FAILED(result)) {
            m_blend_states.erase(key);
            throw std::exception();
        }
    }
    return cached;
}

ID3D11DepthStencilState* D3D11_instance::DepthStencilState(int32_t depth_func, int32_t depth_write)
{
    ID3D11DepthStencilState*& cached = m_depth_states[{depth_func, depth_write}];
    if (!cached) {
        const D3D11_DEPTH_STENCILOP_DESC keep{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                              D3D11_COMPARISON_ALWAYS};
        D3D11_DEPTH_STENCIL_DESC desc{};
        // With the depth test disabled Direct3D 11 writes no depth either, whatever the write mask
        // says.
        desc.DepthEnable = depth_func != NGL_DEPTH_DISABLED;
        switch (depth_func) {
        case NGL_DEPTH_DISABLED:
        case NGL_DEPTH_LESS:
        // The biased variant compares like plain LESS; its offset comes from RasterizerState,
        // which has to be given the same depth function.
        case NGL_DEPTH_LESS_WITH_BIAS: desc.DepthFunc = D3D11_COMPARISON_LESS; break;
        case NGL_DEPTH_LEQUAL:
        // Accepting equality lets geometry at depth 1 pass against a buffer cleared to 1.
        case NGL_DEPTH_TO_FAR: desc.DepthFunc = D3D11_COMPARISON_LESS_EQUAL; break;
        case NGL_DEPTH_EQUAL: desc.DepthFunc = D3D11_COMPARISON_EQUAL; break;
        case NGL_DEPTH_GREATER: desc.DepthFunc = D3D11_COMPARISON_GREATER; break;
        case NGL_DEPTH_ALWAYS: desc.DepthFunc = D3D11_COMPARISON_ALWAYS; break;
        default:
            NGL_log_callback("Unknown depth state: %d", static_cast<int>(depth_func));
            desc.DepthFunc = D3D11_COMPARISON_LESS;
        }
        desc.DepthWriteMask = depth_write ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
        desc.StencilEnable = FALSE;
        desc.StencilReadMask = D3D11_DEFAULT_STENCIL_READ_MASK;
        desc.StencilWriteMask = D3D11_DEFAULT_STENCIL_WRITE_MASK;
        // Stencil is off, but zero is not a member of the stencil operation or comparison enums,
        // so both faces still get valid values.
        desc.FrontFace = keep;
        desc.BackFace = keep;
        if (FAILED(m_device->CreateDepthStencilState(&desc, &cached))) {
            m_depth_states.erase({depth_func, depth_write});
            throw std::exception();
        }
    }
    return cached;
}

// The depth function is part of the key only for the sake of the bias, so one cull mode can have
// several entries with equal settings.
ID3D11RasterizerState* D3D11_instance::RasterizerState(int32_t cull_mode, int32_t depth_func)
{
    ID3D11RasterizerState*& cached = m_rasterizer_states[{cull_mode, depth_func}];
    if (!cached) {
        D3D11_RASTERIZER_DESC desc{};
        desc.FillMode = D3D11_FILL_SOLID;
        switch (cull_mode) {
        case NGL_CULL_BACK: desc.CullMode = D3D11_CULL_BACK; break;
        case NGL_CULL_FRONT: desc.CullMode = D3D11_CULL_FRONT; break;
        case NGL_CULL_NONE: desc.CullMode = D3D11_CULL_NONE; break;
        default:
            NGL_log_callback("Unknown cull mode: %d", static_cast<int>(cull_mode));
            desc.CullMode = D3D11_CULL_BACK;
        }
        // Counter-clockwise triangles are front faces, the opposite of the Direct3D default; the
        // cull modes above depend on it.
        desc.FrontCounterClockwise = TRUE;
        desc.DepthBias = 0;
        // The constant bias is 0, so the offset is the polygon's largest depth slope times 1,
        // capped at 200: a slope of 0.01 pushes depth back by 0.01, and a face parallel to the
        // screen is not moved.
        if (depth_func == NGL_DEPTH_LESS_WITH_BIAS) {
            desc.DepthBiasClamp = 200.0f;
            desc.SlopeScaledDepthBias = 1.0f;
        }
        desc.DepthClipEnable = TRUE;
        desc.ScissorEnable = FALSE;
        desc.MultisampleEnable = FALSE;
        desc.AntialiasedLineEnable = FALSE;
        if (FAILED(m_device->CreateRasterizerState(&desc, &cached))) {
            m_rasterizer_states.erase({cull_mode, depth_func});
            throw std::exception();
        }
    }
    return cached;
}

}  // namespace D3D11
