/*
 * Turns a job descriptor into one record per subpass, holding the views to clear, discard and
 * bind, and derives the requested viewport and scissor from the attachments. BuildSubpasses has to
 * run before BuildRenderArea, which reads the attachments out of those records. The records borrow
 * view pointers from the textures, so both steps must be repeated when an attachment's views are
 * recreated. The renderers a job collects are dropped by DeleteRenderers, together with the
 * applied state.
 */
#include "d3d11_jobs.h"

#include <cstring>

#include "d3d11_instance.h"
#include "d3d11_renderers.h"

namespace D3D11 {

D3D11_job::D3D11_job(const NGL_job_descriptor& descriptor) : NGL_job(descriptor) {}

D3D11_job::~D3D11_job() = default;

// Falls back to the job's name when the current index has no record, as in a job without
// subpasses. The reference into a record ends with the next BuildSubpasses.
const std::string& D3D11_job::SubpassName() const
{
    if (m_current_subpass < m_subpasses.size())
        return m_subpasses[m_current_subpass].m_name;
    return Name();
}

NGL_renderer* D3D11_job::CreateRenderer()
{
    return CreateRenderer(0, nullptr);
}

void D3D11_job::BuildSubpasses()
{
    D3D11_instance& instance = *Instance();
    const std::vector<NGL_attachment>& attachments = m_descriptor.m_attachments;
    // Both flags are kept per attachment across all subpasses, so a load action takes effect once,
    // in the first subpass that binds the attachment. With a clear on attachment 0, bound in
    // subpasses 0 and 2, only record 0 gets the clear and subpass 2 keeps the contents.
    std::vector<bool> cleared(attachments.size(), false);
    std::vector<bool> discarded(attachments.size(), false);
    // Clearing before resizing gives empty records, so a rebuild does not append to the old lists.
    m_subpasses.clear();
    m_subpasses.resize(m_descriptor.m_subpasses.size());
    for (size_t s = 0; s < m_descriptor.m_subpasses.size(); ++s) {
        const NGL_subpass& subpass = m_descriptor.m_subpasses[s];
        D3D11_subpass& record = m_subpasses[s];
        record.m_name = subpass.m_name;
        const bool is_last = s + 1 == m_descriptor.m_subpasses.size();
        for (size_t i = 0; i < attachments.size(); ++i) {
            const int32_t usage = NGL_attachment_usage(subpass, i);
            const NGL_attachment& attachment = attachments[i];
            D3D11_texture* texture = instance.m_textures.Find(static_cast<uint32_t>(attachment.m_texture));
            if (!texture || !NGL_binds_attachment(subpass, i))
                continue;
            const uint32_t index = texture->ViewIndex(attachment.m_level, attachment.m_layer, attachment.m_face);
            ID3D11View* view = nullptr;
            if (usage == NGL_COLOR_ATTACHMENT) {
                ID3D11RenderTargetView* target = index < texture->m_rtvs.size() ? texture->m_rtvs[index] : nullptr;
                view = target;
                if (attachment.m_load_action == NGL_LOAD_CLEAR && !cleared[i]) {
                    record.m_color_clears.push_back({target, texture->m_descriptor.m_clear_value});
                    cleared[i] = true;
                }
                record.m_color_attachments.push_back(attachment);
                // Pushed even when null, so that the following colour attachments keep their
                // render-target positions.
                record.m_render_targets.push_back(target);
            } else {
                const auto& views = usage == NGL_DEPTH_ATTACHMENT ? texture->m_dsvs : texture->m_read_only_dsvs;
                ID3D11DepthStencilView* depth = index < views.size() ? views[index] : nullptr;
                view = depth;
                if (attachment.m_load_action == NGL_LOAD_CLEAR && !cleared[i]) {
                    // A subpass that binds depth read-only still clears through the writable view
                    // of the same index, because a read-only view does not permit depth writes.
                    ID3D11DepthStencilView* writable = index < texture->m_dsvs.size() ? texture->m_dsvs[index] : nullptr;
                    record.m_depth_clears.push_back({writable, &texture->m_descriptor.m_clear_value[0]});
                    cleared[i] = true;
                }
                // A record has room for one depth attachment; if a subpass binds several, the last
                // one stays.
                record.m_depth_attachment = attachment;
                record.m_has_depth_attachment = true;
                record.m_depth_stencil = depth;
            }
            if (attachment.m_load_action == NGL_LOAD_DISCARD && !discarded[i] && view) {
                record.m_discard_at_start.push_back(view);
                discarded[i] = true;
            }
            // Recorded for the last subpass only, since earlier ones may still have readers after
            // them. An attachment the last subpass does not bind gets no entry.
            if (attachment.m_store_action == NGL_STORE_DISCARD && is_last && view)
                record.m_discard_after_job.push_back(view);
        }
    }
}

void D3D11_job::BuildRenderArea()
{
    D3D11_instance& instance = *Instance();
    // Takes the size of the attached mip level: 1024 x 512 at level 2 gives 256 x 128. Each call
    // overwrites the area, so the last accepted attachment of the last subpass decides.
    auto set_area = [&](const D3D11_texture& texture, int32_t level) {
        const int32_t width = static_cast<int32_t>(texture.m_descriptor.m_width >> level);
        const int32_t height = static_cast<int32_t>(texture.m_descriptor.m_height >> level);
        const int32_t area[4] = {0, 0, width, height};
        std::memcpy(m_requested_state.m_viewport, area, sizeof area);
        std::memcpy(m_requested_state.m_scissor, area, sizeof area);
    };
    for (const D3D11_subpass& subpass : m_subpasses) {
        for (const NGL_attachment& attachment : subpass.m_color_attachments) {
            // Not null right after BuildSubpasses, which records only attachments whose texture it
            // found.
            const D3D11_texture* texture = instance.m_textures.Find(static_cast<uint32_t>(attachment.m_texture));
            if (!texture->m_descriptor.m_is_renderable) {
                NGL_log_callback("not renderable\n");
                // Leaves the area as the attachments before this one set it. The depth branch
                // below only logs a wrong texture and goes on to the next subpass.
                return;
            }
            if (!texture->m_is_color) {
                NGL_log_callback("type mismatch\n");
                return;
            }
            set_area(*texture, attachment.m_level);
        }
        if (subpass.m_has_depth_attachment) {
            const NGL_attachment& attachment = subpass.m_depth_attachment;
            // Texture 0 is the screen's colour buffer and cannot serve as depth.
            if (attachment.m_texture == 0) {
                NGL_log_callback("default depth attachment is not supported!\n");
                return;
            }
            const D3D11_texture* texture = instance.m_textures.Find(static_cast<uint32_t>(attachment.m_texture));
            if (!texture->m_descriptor.m_is_renderable)
                NGL_log_callback("not renderable\n");
            else if (texture->m_is_color)
                NGL_log_callback("type mismatch\n");
            else
                set_area(*texture, attachment.m_level);
        }
    }
}

// Needs a current instance. The job is complete before it gets its id, so a raising build step
// leaves nothing in the list.
uint32_t GenJob(const NGL_job_descriptor& descriptor)
{
    auto job = std::make_unique<D3D11_job>(descriptor);
    job->BuildSubpasses();
    job->BuildRenderArea();
    return Instance()->m_jobs.Append(std::move(job));
}

void DeleteRenderers(uint32_t id)
{
    D3D11_job* job = Instance()->m_jobs.Find(id);
    if (!job)
        return;
    job->ClearRenderers();
    // The applied state describes bindings made with the renderers just destroyed; forgetting it
    // makes the next draw apply its state anew. An unknown id is ignored above.
    job->ForgetAppliedState();
}

}  // namespace D3D11
