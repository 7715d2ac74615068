// Jobs of the Direct3D 11 back end: per-subpass records of what each subpass clears, discards and
// binds, and the render area that sets the requested viewport and scissor.
#pragma once

#include <d3d11_1.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ngl/ngl_objects.h"

namespace D3D11 {

struct D3D11_renderer;

struct D3D11_color_clear
{
    ID3D11RenderTargetView* m_view = nullptr;
    // The texture's clear value, read when the subpass starts, so that a changed clear colour
    // (CustomAction 200 to 202) reaches the next clear.
    const float* m_color = nullptr;
};

struct D3D11_depth_clear
{
    ID3D11DepthStencilView* m_view = nullptr;
    const float* m_depth = nullptr;
};

// The views are borrowed from the attachments' textures.
struct D3D11_subpass
{
    std::string m_name;
    std::vector<D3D11_color_clear> m_color_clears;
    std::vector<D3D11_depth_clear> m_depth_clears;
    std::vector<ID3D11View*> m_discard_at_start;
    std::vector<ID3D11View*> m_discard_after_job;  // last subpass only
    std::vector<NGL_attachment> m_color_attachments;
    NGL_attachment m_depth_attachment;
    bool m_has_depth_attachment = false;
    std::vector<ID3D11RenderTargetView*> m_render_targets;  // in attachment order
    ID3D11DepthStencilView* m_depth_stencil = nullptr;
};

struct D3D11_job : NGL_job
{
    explicit D3D11_job(const NGL_job_descriptor& descriptor);
    ~D3D11_job() override;

    // A compute renderer for the requested state (no vertex buffers).
    NGL_renderer* CreateRenderer() override;
    // Builds the renderer for the requested state and the draw's vertex buffers through the
    // shader callback; null when there is no callback or a stage does not compile.
    D3D11_renderer* CreateRenderer(uint32_t vertex_buffer_count, const uint32_t* vertex_buffers);

    // Rebuilt by GenJob and when ResizeTexture resizes an attachment.
    void BuildSubpasses();
    void BuildRenderArea();

    bool IsCompute() const { return m_descriptor.m_kind != 0; }
    const std::string& SubpassName() const;

    std::vector<D3D11_subpass> m_subpasses;
    bool m_upload_lists[3] = {};  // uniform lists to upload at the next bind
};

uint32_t GenJob(const NGL_job_descriptor& descriptor);
void DeleteRenderers(uint32_t job);

}  // namespace D3D11
