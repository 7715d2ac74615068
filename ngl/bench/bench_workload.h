// The overhead benchmark's fixed workload: per frame a clear, a textured quad, then 1000 draws
// of a small mesh with a blend, depth or uniform change before each. CPU time is the recording
// thread's, split into the 1000 mesh draws and the rest of the frame (its start, the quad, its end,
// submission and presentation); frames per second are wall-clock.
#pragma once

#include <valgrind/callgrind.h>

#include <cstdint>
#include <ctime>

namespace bench {

inline constexpr uint32_t kMeshDraws = 1000;
inline constexpr uint32_t kDrawsPerFrame = kMeshDraws + 1;  // and the quad
inline constexpr int kWidth = 256;
inline constexpr int kHeight = 256;
// Both versions record frame f into command buffer f % kFramesInFlight, each reused only once its
// previous submission has run, so the recording of one frame overlaps the execution of the last.
inline constexpr uint32_t kFramesInFlight = 2;

// The change before mesh draw i: 0 blend on or off, 1 depth function, 2 a new tint only.
inline uint32_t ChangeOf(uint32_t i) { return i % 3; }
inline bool BlendOn(uint32_t i) { return (i / 3) % 2 == 1; }
inline bool DepthLess(uint32_t i) { return (i / 3) % 2 == 0; }
inline void TintOf(uint32_t i, float tint[4])
{
    tint[0] = float(i % 7) / 7.0f;
    tint[1] = float(i % 11) / 11.0f;
    tint[2] = float(i % 13) / 13.0f;
    tint[3] = 0.5f;
}
// A small offset per draw so that the meshes spread over the screen.
inline void ShiftOf(uint32_t i, float shift[4])
{
    shift[0] = float(i % 20) / 10.0f - 1.0f;
    shift[1] = float((i / 20) % 20) / 10.0f - 1.0f;
    shift[2] = 0.0f;
    shift[3] = 0.0f;
}

// The mesh: a small triangle fan as an indexed triangle list; the quad: two triangles.
inline constexpr float kMeshVertices[] = {0.0f, 0.0f, 0.5f, 1.0f, 0.08f, 0.0f, 0.5f, 1.0f, 0.0f, 0.08f, 0.5f, 1.0f,
                                          -0.08f, 0.0f, 0.5f, 1.0f, 0.0f, -0.08f, 0.5f, 1.0f};
inline constexpr uint16_t kMeshIndices[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
inline constexpr float kQuadVertices[] = {-1, -1, 0.9f, 1, 1, -1, 0.9f, 1, 1, 1, 0.9f, 1, -1, 1, 0.9f, 1};
inline constexpr uint16_t kQuadIndices[] = {0, 1, 2, 0, 2, 3};
inline constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double WallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A checkerboard of 8 x 8 RGBA pixels.
inline void Checkerboard(uint8_t pixels[8 * 8 * 4])
{
    for (int i = 0; i < 64; ++i) {
        const uint8_t v = ((i % 8 + i / 8) % 2) ? 220 : 40;
        pixels[i * 4 + 0] = v;
        pixels[i * 4 + 1] = v;
        pixels[i * 4 + 2] = v;
        pixels[i * 4 + 3] = 255;
    }
}

// Figures of one run: frames, the recording thread's CPU seconds in the mesh draws and in the
// rest of the frames, and the wall seconds.
struct RunFigures
{
    double draw_cpu_seconds = 0;
    double frame_cpu_seconds = 0;
    double wall_seconds = 0;
    uint32_t frames = 0;
    double CpuMicrosecondsPerDraw() const { return draw_cpu_seconds * 1e6 / (double(frames) * kMeshDraws); }
    double CpuMicrosecondsPerFrame() const { return frames ? frame_cpu_seconds * 1e6 / frames : 0; }
    double FramesPerSecond() const { return wall_seconds > 0 ? frames / wall_seconds : 0; }
};

// Splits one frame's thread CPU time: Start at the frame's start, DrawsBegin and DrawsEnd around
// the mesh draws, End after its presentation. Under callgrind started with --collect-atstart=no,
// only the mesh draws are counted (the clock's own calls left out).
class FrameClock
{
public:
    void Start() { m_start = ThreadCpuSeconds(); }
    void DrawsBegin()
    {
        m_draws_begin = ThreadCpuSeconds();
        CALLGRIND_TOGGLE_COLLECT;
    }
    void DrawsEnd()
    {
        CALLGRIND_TOGGLE_COLLECT;
        m_draws_end = ThreadCpuSeconds();
    }
    void End(RunFigures& figures) const
    {
        const double draws = m_draws_end - m_draws_begin;
        figures.draw_cpu_seconds += draws;
        figures.frame_cpu_seconds += ThreadCpuSeconds() - m_start - draws;
    }

private:
    double m_start = 0, m_draws_begin = 0, m_draws_end = 0;
};

// Under callgrind, a dump of the counts so far named after the run's version, so that each run's
// mesh draws have counts of their own; nothing otherwise.
inline void DumpDrawCounts(const char* version)
{
    CALLGRIND_DUMP_STATS_AT(version);
}

}  // namespace bench
