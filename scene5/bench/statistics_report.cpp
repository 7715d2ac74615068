/*
 * Turns the graphics layer's per-frame records into averages per pass and prints them.
 * WorkloadSum::Add reduces each used job to Figures and adds them to the pass that PassName gives;
 * PerFrame then scales copies of the sums by the number of frames and builds the total from them.
 * PrintWorkload writes the result as key=value lines. Add has to be called once per frame, since
 * the number of calls is the divisor.
 */
#include "statistics_report.h"

#include <algorithm>
#include <cctype>

namespace VTRL::Bench {

namespace {

// Sums the draws of all subpasses of a job. Dispatches and compute invocations are counted per
// job, so they are taken once, outside the loops.
Figures JobFigures(const NGL_job_statistics& job)
{
    Figures figures;
    for (const NGL_subpass_statistics& subpass : job.m_subpasses) {
        for (const NGL_draw_statistics& draw : subpass.m_draws) {
            const uint64_t* r = draw.m_results;
            figures.draws += 1;
            figures.primitives += double(r[NGL_STATISTICS_PRIMITIVES_SUBMITTED]);
            figures.clipping_primitives += double(r[NGL_STATISTICS_CLIPPING_INPUT_PRIMITIVES]);
            figures.vertices += double(r[NGL_STATISTICS_VERTICES_SUBMITTED]);
            figures.vertex_invocations += double(r[NGL_STATISTICS_VERTEX_SHADER_INVOCATIONS]);
            figures.fragment_invocations += double(r[NGL_STATISTICS_FRAGMENT_SHADER_INVOCATIONS]);
        }
    }
    figures.dispatches = double(job.m_dispatch_count);
    figures.compute_invocations = double(job.m_compute_invocations);
    return figures;
}

double Millions(double value)
{
    return value / 1e6;
}

double Mebibytes(uint64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// Finishes a line whose beginning the caller has already written, hence the leading space and the
// newline. Large counts are shown in millions: 1234567 prints as 1.235.
void PrintFigures(std::FILE* out, const Figures& f)
{
    std::fprintf(out,
                 " draws=%.1f triangles_M=%.3f clipping_input_M=%.3f vertices_M=%.3f vertex_invocations_M=%.3f "
                 "fragment_invocations_M=%.3f dispatches=%.1f compute_invocations_M=%.3f\n",
                 f.draws, Millions(f.primitives), Millions(f.clipping_primitives), Millions(f.vertices),
                 Millions(f.vertex_invocations), Millions(f.fragment_invocations), f.dispatches,
                 Millions(f.compute_invocations));
}

}  // namespace

void Figures::Add(const Figures& other)
{
    draws += other.draws;
    primitives += other.primitives;
    clipping_primitives += other.clipping_primitives;
    vertices += other.vertices;
    vertex_invocations += other.vertex_invocations;
    fragment_invocations += other.fragment_invocations;
    dispatches += other.dispatches;
    compute_invocations += other.compute_invocations;
}

void Figures::Scale(double factor)
{
    // A count added to Figures has to be listed here and in Add; missing here, it would be printed
    // as a sum instead of an average.
    for (double* value : {&draws, &primitives, &clipping_primitives, &vertices, &vertex_invocations,
                          &fragment_invocations, &dispatches, &compute_invocations})
        *value *= factor;
}

std::string PassName(const NGL_job_statistics& job)
{
    std::string name = job.m_subpasses.empty() ? std::string("(unnamed)") : job.m_subpasses[0].m_name;
    const size_t separator = name.rfind("::");
    // The size check keeps a name that ends in "::", because all_of is true for an empty range.
    // "shadow::12" becomes "shadow", while "blur::down" stays whole.
    if (separator != std::string::npos && separator + 2 < name.size() &&
        std::all_of(name.begin() + long(separator) + 2, name.end(), [](unsigned char c) { return std::isdigit(c); }))
        name.erase(separator);
    return name;
}

void WorkloadSum::Add(const NGL_statistics& record)
{
    for (const NGL_job_statistics& job : record.m_jobs) {
        if (!job.m_used)
            continue;
        const std::string name = PassName(job);
        // A linear search over a vector rather than a map, which keeps the passes in the order of
        // their first job.
        auto pass = std::find_if(m_passes.begin(), m_passes.end(), [&](const PassFigures& p) { return p.name == name; });
        // The iterator is taken from insert because growing the vector may invalidate the old one.
        if (pass == m_passes.end())
            pass = m_passes.insert(m_passes.end(), PassFigures{name, {}});
        pass->figures.Add(JobFigures(job));
    }
    // Held bytes are a state and not a count, so the latest record replaces the previous one
    // instead of being added.
    m_held = record.m_held;
    ++m_frames;
}

Workload WorkloadSum::PerFrame(const std::string& texture_type) const
{
    Workload workload;
    workload.measured = true;
    workload.texture_type = texture_type;
    workload.held = m_held;
    workload.passes = m_passes;
    // Divides by all frames, including those in which a pass did not run: 30 draws in one of 20
    // frames average 1.5. Without frames the factor is 0, which avoids a division by zero.
    const double factor = m_frames > 0 ? 1.0 / m_frames : 0.0;
    for (PassFigures& pass : workload.passes) {
        // Scaling comes before adding, so the total is already an average per frame.
        pass.figures.Scale(factor);
        workload.total.Add(pass.figures);
    }
    return workload;
}

void PrintWorkload(std::FILE* out, const char* tier, const char* api, const Workload& workload)
{
    std::fprintf(out, "tier=%s api=%s textures=%s per_frame", tier, api, workload.texture_type.c_str());
    PrintFigures(out, workload.total);
    const NGL_held_bytes& held = workload.held;
    std::fprintf(out,
                 "tier=%s api=%s held texture_MiB=%.1f of_which_render_target_MiB=%.1f textures=%u buffer_MiB=%.1f "
                 "buffers=%u\n",
                 tier, api, Mebibytes(held.m_textures), Mebibytes(held.m_render_targets), held.m_texture_count,
                 Mebibytes(held.m_buffers), held.m_buffer_count);
    for (const PassFigures& pass : workload.passes) {
        std::fprintf(out, "tier=%s api=%s pass=\"%s\"", tier, api, pass.name.c_str());
        PrintFigures(out, pass.figures);
    }
}

}  // namespace VTRL::Bench
