/*
 * Turns a job descriptor into a record and a GL framebuffer for each subpass. GenJob runs the
 * steps in a fixed order: BuildSubpasses sorts the attachments into colour and depth outputs and
 * notes what to clear and discard, ResolveClearValues fetches the clear values from the textures
 * and picks the way to clear, and CreateJobFBO attaches the outputs. A subpass with nothing
 * attached, such as one that draws to the screen, ends with framebuffer 0. CreateJobFBO also
 * leaves the job's default viewport and scissor behind.
 */
#include "gl_jobs.h"

#include <algorithm>
#include <set>

#include "gl_errors.h"
#include "gl_instance.h"

namespace OGL4 {

namespace {

// Read-only depth counts too, since the depth buffer must still be attached for the depth test.
bool IsDepthUsage(int32_t usage)
{
    return usage == NGL_DEPTH_ATTACHMENT || usage == NGL_READ_ONLY_DEPTH_ATTACHMENT ||
           usage == NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE;
}

bool SameColor(const OGL_clear& a, const OGL_clear& b)
{
    // The match is exact, without a tolerance; nearly equal colours count as different and lead to
    // a clear per buffer.
    return std::equal(std::begin(a.m_value), std::end(a.m_value), std::begin(b.m_value));
}

// The outputs of one kind of a subpass as CreateJobFBO attaches them.
enum class Output
{
    color,
    depth,
};

// Attaches one output; false when the attachment is refused. Sets the job's default viewport and
// scissor to the attachment's level size for every attachment not skipped.
bool Attach(OGL_instance& instance, OGL_job& job, Output output, uint32_t number, const NGL_attachment& attachment,
            bool& attached)
{
    const OGL_texture* texture = instance.m_textures.Find(static_cast<uint32_t>(attachment.m_texture));
    if (!texture) {
        NGL_log_callback("OGL - CreateJobFBO: Illegal texture id: %d in %s!\n", attachment.m_texture,
                         job.Name().c_str());
        return false;
    }
    const NGL_texture_descriptor& descriptor = texture->m_descriptor;
    // Returns before the viewport is touched and without setting attached, so a subpass with only
    // the screen as output loses its framebuffer in CreateJobFBO.
    if (descriptor.m_format <= 0)
        return true;  // the screen
    bool accepted = true;
    if (!descriptor.m_is_renderable) {
        NGL_log_callback("not renderable\n");
        // Refusal does not return early: the viewport and scissor below are still set from this
        // texture, and the false result reaches the caller.
        accepted = false;
    } else if (texture->m_is_color != (output == Output::color)) {
        NGL_log_callback("type mismatch\n");
        accepted = false;
    } else {
        attached = true;
        const GLenum point = output == Output::color ? GL_COLOR_ATTACHMENT0 + number : GL_DEPTH_ATTACHMENT;
        const GLint level = attachment.m_level;
        switch (descriptor.m_type) {
        case NGL_TEXTURE_2D:
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture->m_gl_name, level);
            break;
        case NGL_TEXTURE_2D_ARRAY:
            glFramebufferTextureLayer(GL_FRAMEBUFFER, point, texture->m_gl_name, level, attachment.m_layer);
            break;
        case NGL_TEXTURE_CUBE:
            // The six face targets are consecutive from POSITIVE_X, so the face must be 0 to 5;
            // face 3 is NEGATIVE_Y.
            glFramebufferTexture2D(GL_FRAMEBUFFER, point,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(attachment.m_face),
                                   texture->m_gl_name, level);
            break;
        case NGL_RENDER_BUFFER:
            if (output == Output::depth)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, texture->m_gl_name);
            break;
        default:
            if (output == Output::depth)
                NGL_log_callback("Unhandled depth texture type: %d", descriptor.m_type);
            break;
        }
    }
    // Each level halves the size: 1024 x 512 at level 3 gives 128 x 64. The clamp keeps the shift
    // below 32, beyond which it is undefined. Every call overwrites the job's state, so the last
    // output that gets here decides, with depth coming after colour within a subpass.
    const auto shift = static_cast<uint32_t>(std::clamp(attachment.m_level, 0, 31));
    const int32_t size[4] = {0, 0, static_cast<int32_t>(descriptor.m_width >> shift),
                             static_cast<int32_t>(descriptor.m_height >> shift)};
    std::copy(std::begin(size), std::end(size), job.m_requested_state.m_viewport);
    std::copy(std::begin(size), std::end(size), job.m_requested_state.m_scissor);
    return accepted;
}

// Works on the framebuffer bound now and only logs: an incomplete one is kept, and the result of
// CreateJobFBO does not change.
void CheckCompleteness(const OGL_subpass& subpass)
{
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return;
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return;
    NGL_log_callback("glCheckFramebufferStatus: %s - %d, %s", FramebufferStatusName(status), 568,
                     "OGL4::CreateJobFBO");
    NGL_log_callback("FBO error in %s\n", subpass.m_name.c_str());
}

}  // namespace

OGL_job::OGL_job(const NGL_job_descriptor& descriptor) : NGL_job(descriptor) {}

OGL_job::~OGL_job()
{
    for (OGL_subpass& subpass : m_subpasses) {
        // A 0 stands for a subpass without a framebuffer of its own. The attached textures belong
        // to the instance's list and are left alone.
        if (subpass.m_framebuffer != 0)
            glDeleteFramebuffers(1, &subpass.m_framebuffer);
    }
}

void OGL_job::BuildSubpasses()
{
    const std::vector<NGL_subpass>& subpasses = m_descriptor.m_subpasses;
    const std::vector<NGL_attachment>& attachments = m_descriptor.m_attachments;
    m_subpasses.resize(subpasses.size());
    // Both sets hold attachment indices and span all subpasses, so an attachment is cleared or
    // discarded only where the job first uses it. Clearing it again would wipe what an earlier
    // subpass drew.
    std::set<size_t> cleared;
    std::set<size_t> discarded;
    for (size_t s = 0; s < subpasses.size(); ++s) {
        OGL_subpass& record = m_subpasses[s];
        record.m_name = subpasses[s].m_name;
        const bool is_last = s + 1 == subpasses.size();
        const std::vector<int32_t>& usages = subpasses[s].m_usages;
        // Usages and attachments pair up by index, and surplus entries of the longer list are
        // ignored.
        for (size_t a = 0; a < usages.size() && a < attachments.size(); ++a) {
            const bool color = usages[a] == NGL_COLOR_ATTACHMENT;
            if (!color && !IsDepthUsage(usages[a]))
                continue;
            const NGL_attachment& attachment = attachments[a];
            std::vector<NGL_attachment>& outputs = color ? record.m_color_attachments : record.m_depth_attachments;
            // The position among the subpass's outputs of the same kind, not the attachment index:
            // usages colour, depth, colour give colour numbers 0 and 1 and depth number 0. It has
            // to be read before the push_back below.
            const auto number = static_cast<int32_t>(outputs.size());
            const GLenum point = color ? GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(number) : GL_DEPTH_ATTACHMENT;
            // The insert runs only for attachments that ask for a clear, and its second member is
            // true only the first time the index goes in.
            if (attachment.m_load_action == NGL_LOAD_CLEAR && cleared.insert(a).second) {
                OGL_clear clear;
                clear.m_buffer = number;
                (color ? record.m_color_clears : record.m_depth_clears).push_back(clear);
            }
            if (attachment.m_load_action == NGL_LOAD_DISCARD && discarded.insert(a).second)
                record.m_discard_at_start.push_back(point);
            // Waits for the last subpass, because a later one could still need the contents.
            if (attachment.m_store_action == NGL_STORE_DISCARD && is_last)
                record.m_discard_at_end.push_back(point);
            outputs.push_back(attachment);
            (color ? record.m_color_indices : record.m_depth_indices).push_back(static_cast<uint32_t>(a));
        }
    }
}

// Needs the lists from BuildSubpasses, as m_buffer is an index into the outputs of the same kind.
// For an unknown texture the clear keeps the value it was created with.
void OGL_subpass::ResolveClearValues(const OGL_instance& instance)
{
    auto resolve = [&instance](std::vector<OGL_clear>& clears, const std::vector<NGL_attachment>& outputs) {
        for (OGL_clear& clear : clears) {
            const NGL_attachment& attachment = outputs[static_cast<size_t>(clear.m_buffer)];
            if (const OGL_texture* texture = instance.m_textures.Find(static_cast<uint32_t>(attachment.m_texture)))
                std::copy(std::begin(texture->m_descriptor.m_clear_value), std::end(texture->m_descriptor.m_clear_value),
                          clear.m_value);
        }
    };
    resolve(m_color_clears, m_color_attachments);
    resolve(m_depth_clears, m_depth_attachments);

    m_clear_per_buffer = false;
    if (m_color_clears.empty())
        return;
    // A single glClear writes one colour to all draw buffers, so it serves only when every colour
    // output is cleared, and to the same colour. Two outputs cleared to black and red need a clear
    // per buffer, and so do two outputs of which one keeps its contents.
    const bool all_cleared = m_color_clears.size() == m_color_attachments.size();
    const bool same = std::all_of(m_color_clears.begin(), m_color_clears.end(),
                                  [this](const OGL_clear& clear) { return SameColor(clear, m_color_clears[0]); });
    m_clear_per_buffer = !(all_cleared && (m_color_clears.size() == 1 || same));
}

uint32_t GenJob(const NGL_job_descriptor& descriptor)
{
    OGL_instance& instance = *Instance();
    // The base constructor copies the descriptor and reports a missing shader callback.
    auto job = std::make_unique<OGL_job>(descriptor);
    job->BuildSubpasses();
    for (OGL_subpass& subpass : job->m_subpasses)
        subpass.ResolveClearValues(instance);
    // The result is not used: a refused attachment is logged, and the job still gets its id.
    CreateJobFBO(*job);
    return instance.m_jobs.Append(std::move(job));
}

bool CreateJobFBO(OGL_job& job)
{
    OGL_instance& instance = *Instance();
    bool result = true;
    for (OGL_subpass& subpass : job.m_subpasses) {
        // Set when the function has run for this job before; the old framebuffer is deleted so
        // that it does not leak.
        if (subpass.m_framebuffer != 0)
            glDeleteFramebuffers(1, &subpass.m_framebuffer);
        glGenFramebuffers(1, &subpass.m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, subpass.m_framebuffer);
        instance.Label(GL_FRAMEBUFFER, subpass.m_framebuffer, subpass.m_name + "_fbo");

        bool attached = false;
        // The call stands on the right of &=, so it runs even after a failure, and each bad
        // attachment gets its own log line.
        for (size_t j = 0; j < subpass.m_color_attachments.size(); ++j)
            result &= Attach(instance, job, Output::color, static_cast<uint32_t>(j), subpass.m_color_attachments[j],
                             attached);
        for (size_t j = 0; j < subpass.m_depth_attachments.size(); ++j)
            result &= Attach(instance, job, Output::depth, static_cast<uint32_t>(j), subpass.m_depth_attachments[j],
                             attached);
        if (attached) {
            CheckCompleteness(subpass);
            // A new framebuffer draws to colour attachment 0 alone, so a single colour output
            // needs no call. The setting is stored in the framebuffer and lasts as long as it
            // does. The table limits the count to 8.
            if (subpass.m_color_attachments.size() > 1) {
                static constexpr GLenum kDrawBuffers[8] = {
                    GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                    GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7};
                const auto count = std::min<size_t>(subpass.m_color_attachments.size(), 8);
                glDrawBuffers(static_cast<GLsizei>(count), kDrawBuffers);
            }
        }
        // Done before the delete below: deleting a bound framebuffer would switch the binding to
        // 0, which need not be the current default one.
        glBindFramebuffer(GL_FRAMEBUFFER, instance.m_current_default_framebuffer);
        if (!attached) {
            glDeleteFramebuffers(1, &subpass.m_framebuffer);
            // The 0 also keeps the destructor and a later run from deleting the same name again.
            subpass.m_framebuffer = 0;
        }
    }
    return result;
}

}  // namespace OGL4
