// ngl_overhead_benchmark: the CPU cost per draw of the graphics layer against the same workload
// written directly against each API, on OpenGL (hidden GLFW windows) and on Vulkan (X11 windows),
// each version on a window of its own, their runs taking turns. Needs an X display (run under
// xvfb-run). Prints, per API, frames per second and CPU microseconds per frame (all but the mesh
// draws) and per mesh draw of both versions as medians with their spread over several runs, and
// the ratios of the medians with their run-by-run range. On Vulkan a third version, the raw
// workload with the layer's command-pool host memory, gives the layer's own cost apart from it.
//
// Usage: ngl_overhead_benchmark [--frames N] [--runs R] [--api opengl|vulkan]
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gl_raw_workload.h"
#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_table.h"
#include "ngl/vulkan/vk_backend.h"
#include "ngl_workload.h"
#include "vk_command_memory.h"
#include "vk_raw_workload.h"
#include "vk_shaders.h"

namespace {

using bench::RunFigures;

struct Spread
{
    double median = 0, low = 0, high = 0;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    Spread spread;
    if (values.empty())
        return spread;
    const size_t n = values.size();
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    spread.low = values.front();
    spread.high = values.back();
    return spread;
}

struct Series
{
    std::vector<double> cpu_us_per_draw, cpu_us_per_frame, fps;
    void Add(const RunFigures& run)
    {
        cpu_us_per_draw.push_back(run.CpuMicrosecondsPerDraw());
        cpu_us_per_frame.push_back(run.CpuMicrosecondsPerFrame());
        fps.push_back(run.FramesPerSecond());
    }
};

// The ratio of the medians, and the range of the ratios of run i of one to run i of the other.
struct Ratio
{
    double of_medians = 0, low = 0, high = 0;
};

Ratio RatioOf(const std::vector<double>& ngl, const std::vector<double>& raw)
{
    Ratio ratio;
    const double raw_median = SpreadOf(raw).median;
    if (raw_median <= 0)
        return ratio;
    ratio.of_medians = SpreadOf(ngl).median / raw_median;
    std::vector<double> pairs;
    for (size_t i = 0; i < std::min(ngl.size(), raw.size()); ++i) {
        if (raw[i] > 0)
            pairs.push_back(ngl[i] / raw[i]);
    }
    const Spread spread = SpreadOf(pairs);
    ratio.low = spread.low;
    ratio.high = spread.high;
    return ratio;
}

void PrintSeries(const char* api, const char* version, const Series& series)
{
    const Spread fps = SpreadOf(series.fps), frame = SpreadOf(series.cpu_us_per_frame),
                 draw = SpreadOf(series.cpu_us_per_draw);
    std::printf("%-8s %-5s fps %8.1f [%8.1f .. %8.1f]   CPU per frame %8.1f us [%8.1f .. %8.1f]   "
                "CPU per draw %7.3f us [%7.3f .. %7.3f]\n",
                api, version, fps.median, fps.low, fps.high, frame.median, frame.low, frame.high, draw.median, draw.low,
                draw.high);
}

void PrintRatio(const char* api, const char* against, const Series& ngl, const Series& raw)
{
    const Ratio draw = RatioOf(ngl.cpu_us_per_draw, raw.cpu_us_per_draw);
    const Ratio frame = RatioOf(ngl.cpu_us_per_frame, raw.cpu_us_per_frame);
    const Ratio fps = RatioOf(ngl.fps, raw.fps);
    std::printf("%-8s ratio NGL / %s (of the medians [run by run]): CPU per draw %.3f [%.3f .. %.3f], "
                "CPU per frame %.3f [%.3f .. %.3f], fps %.3f [%.3f .. %.3f]\n",
                api, against, draw.of_medians, draw.low, draw.high, frame.of_medians, frame.low, frame.high,
                fps.of_medians, fps.low, fps.high);
}

void Print(const char* api, const Series& ngl, const Series& raw)
{
    PrintSeries(api, "NGL", ngl);
    PrintSeries(api, "raw", raw);
    PrintRatio(api, "raw", ngl, raw);
    std::fflush(stdout);
}

void Quiet(const char*, ...) {}

// Both versions run side by side, each on its own window and context, and their runs alternate, so
// that both see the same changes in the machine's load; run i of one is compared with run i of the
// other.

GLFWwindow* g_gl_window = nullptr;  // the window the running version presents
void SwapGl()
{
    glfwSwapBuffers(g_gl_window);
}

GLFWwindow* GlWindow()
{
    GLFWwindow* window = glfwCreateWindow(bench::kWidth, bench::kHeight, "ngl overhead", nullptr, nullptr);
    if (window) {
        glfwMakeContextCurrent(window);
        glfwSwapInterval(0);
    }
    return window;
}

bool RunOpenGl(uint32_t frames, uint32_t runs)
{
    if (!glfwInit())
        return false;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // The NGL job has one colour attachment, the screen: neither window gets a depth or stencil
    // buffer, so the depth changes of both versions test nothing and both shade the same fragments.
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    GLFWwindow* const raw_window = GlWindow();
    const bool raw_ready = raw_window && bench::SetupRawGlWorkload();
    GLFWwindow* const ngl_window = raw_ready ? GlWindow() : nullptr;
    if (!ngl_window) {
        std::fprintf(stderr, "no OpenGL 4.5 context\n");
        glfwTerminate();
        return false;
    }
    Series ngl, raw;
    OGL4::RegisterOpenGLBackend();
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_OPENGL;
    descriptor.m_major_version = 4;
    descriptor.m_minor_version = 5;
    descriptor.m_system_width = bench::kWidth;
    descriptor.m_system_height = bench::kHeight;
    descriptor.m_log_function = Quiet;
    const bool ok = ::CreateContext(descriptor) &&
                    bench::SetupNglWorkload({bench::kGlVertexShader, bench::kGlQuadFragmentShader, bench::kGlMeshFragmentShader});
    if (ok) {
        const auto run_ngl = [&](uint32_t count) {
            glfwMakeContextCurrent(g_gl_window = ngl_window);
            return bench::RunNglWorkload(count, SwapGl);
        };
        const auto run_raw = [&](uint32_t count) {
            glfwMakeContextCurrent(g_gl_window = raw_window);
            return bench::RunRawGlWorkload(count, SwapGl);
        };
        run_ngl(5);  // builds the renderers
        run_raw(5);
        for (uint32_t run = 0; run < runs; ++run) {
            ngl.Add(run_ngl(frames));
            raw.Add(run_raw(frames));
        }
        Print("OpenGL", ngl, raw);
    }
    glfwMakeContextCurrent(ngl_window);
    ::DestroyContext();
    glfwMakeContextCurrent(raw_window);
    bench::ReleaseRawGlWorkload();
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(ngl_window);
    glfwDestroyWindow(raw_window);
    glfwTerminate();
    return ok;
}

bool RunVulkan(uint32_t frames, uint32_t runs)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return false;
    }
    Window windows[3];
    for (Window& window : windows) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, bench::kWidth, bench::kHeight, 0, 0, 0);
        XMapWindow(display, window);
    }
    XSync(display, False);
    Series ngl, raw, raw_pooled;
    VULKAN::RegisterVulkanBackend();
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_VULKAN;
    descriptor.m_system_width = bench::kWidth;
    descriptor.m_system_height = bench::kHeight;
    descriptor.m_log_function = Quiet;
    descriptor.m_handles = {display, reinterpret_cast<void*>(static_cast<uintptr_t>(windows[0]))};
    bool ok = ::CreateContext(descriptor) &&
              bench::SetupNglWorkload({bench::kVkVertexShader, bench::kVkQuadFragmentShader, bench::kVkMeshFragmentShader});
    {
        // The layer hands its command pool host memory of its own (VK_command_memory); the third
        // version is the raw workload with the same, so that its ratio is the layer's own cost.
        VULKAN::VK_command_memory pool_memory;
        bench::RawVulkan raw_vulkan, raw_pooled_vulkan;
        ok = ok &&
             raw_vulkan.Setup(display, windows[1], bench::kVkVertexShader, bench::kVkQuadFragmentShader,
                              bench::kVkMeshFragmentShader) &&
             raw_pooled_vulkan.Setup(display, windows[2], bench::kVkVertexShader, bench::kVkQuadFragmentShader,
                                     bench::kVkMeshFragmentShader, pool_memory.Callbacks());
        if (ok) {
            bench::RunNglWorkload(5, nullptr);  // builds the renderers
            raw_vulkan.Run(5);
            raw_pooled_vulkan.Run(5);
            bench::DumpDrawCounts("warm-up");
            for (uint32_t run = 0; run < runs; ++run) {
                ngl.Add(bench::RunNglWorkload(frames, nullptr));
                bench::DumpDrawCounts("NGL");
                raw.Add(raw_vulkan.Run(frames));
                bench::DumpDrawCounts("raw");
                raw_pooled.Add(raw_pooled_vulkan.Run(frames));
                bench::DumpDrawCounts("raw+");
            }
            Print("Vulkan", ngl, raw);
            PrintSeries("Vulkan", "raw+", raw_pooled);
            PrintRatio("Vulkan", "raw+ (raw with the layer's command-pool memory)", ngl, raw_pooled);
            std::fflush(stdout);
        }
    }
    ::DestroyContext();
    for (Window window : windows)
        XDestroyWindow(display, window);
    XCloseDisplay(display);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    uint32_t frames = 30, runs = 5;
    std::string api;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--api" && i + 1 < argc && (std::string(argv[i + 1]) == "opengl" || std::string(argv[i + 1]) == "vulkan")) {
            api = argv[++i];
        } else if ((argument == "--frames" || argument == "--runs") && i + 1 < argc) {
            const long value = std::strtol(argv[++i], nullptr, 10);
            if (value <= 0 || value > 100000) {
                std::fprintf(stderr, "%s wants a count from 1 to 100000\n", argument.c_str());
                return 2;
            }
            (argument == "--frames" ? frames : runs) = uint32_t(value);
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--runs R] [--api opengl|vulkan]\n", argv[0]);
            return 2;
        }
    }
    std::printf("ngl_overhead_benchmark: %u runs of %u frames, %u draws per frame; medians [min .. max]\n", runs,
                frames, bench::kDrawsPerFrame);
    const bool gl = api == "vulkan" || RunOpenGl(frames, runs);
    if (!gl)
        std::fprintf(stderr, "OpenGL: not measured\n");
    const bool vulkan = api == "opengl" || RunVulkan(frames, runs);
    if (!vulkan)
        std::fprintf(stderr, "Vulkan: not measured\n");
    return gl && vulkan ? 0 : 1;
}
