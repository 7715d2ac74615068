// The workload of frames as the graphics layer's pipeline statistics count it: per-frame averages
// over all passes and per pass (a job, named by its first subpass; the numbered jobs of one shadow
// map, "name::0", "name::1", ..., are one pass), and the bytes the scene holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ngl/ngl_statistics.h"

namespace VTRL::Bench {

constexpr int32_t kStatisticsWidth = 1920;
constexpr int32_t kStatisticsHeight = 1080;
// The shipped descriptions' play time.
constexpr uint32_t kPlayTimeMs = 20000;

// The queries a statistics run turns on.
constexpr NGL_statistics_query kCountedQueries[] = {
    NGL_STATISTICS_PRIMITIVES_SUBMITTED,       NGL_STATISTICS_VERTICES_SUBMITTED,
    NGL_STATISTICS_VERTEX_SHADER_INVOCATIONS,  NGL_STATISTICS_CLIPPING_INPUT_PRIMITIVES,
    NGL_STATISTICS_FRAGMENT_SHADER_INVOCATIONS,
};

// Counts of one frame, or their averages over frames.
struct Figures
{
    double draws = 0;
    double primitives = 0;  // input-assembly primitives: triangles submitted
    double clipping_primitives = 0;  // primitives that reached clipping
    double vertices = 0;
    double vertex_invocations = 0;
    double fragment_invocations = 0;
    double dispatches = 0;
    double compute_invocations = 0;

    void Add(const Figures& other);
    void Scale(double factor);
};

struct PassFigures
{
    std::string name;
    Figures figures;
};

struct Workload
{
    bool measured = false;
    std::string texture_type;
    Figures total;
    std::vector<PassFigures> passes;  // in the order of their first job
    NGL_held_bytes held;  // after the last frame
};

// The sum of frames' records, handed one after each GetStatistic.
class WorkloadSum
{
public:
    void Add(const NGL_statistics& record);
    Workload PerFrame(const std::string& texture_type) const;

private:
    std::vector<PassFigures> m_passes;
    NGL_held_bytes m_held;
    int m_frames = 0;
};

// The pass a job belongs to: its first subpass's name without a trailing "::<number>".
std::string PassName(const NGL_job_statistics& job);

// "tier=... api=..." lines: the totals, the held bytes, then one line per pass that drew or
// dispatched.
void PrintWorkload(std::FILE* out, const char* tier, const char* api, const Workload& workload);

}  // namespace VTRL::Bench
