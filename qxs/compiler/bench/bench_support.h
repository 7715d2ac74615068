// Timing with a spread, and the generated sources the benchmarks share.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Median and range of several runs, in milliseconds.
struct BenchSample
{
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
};

// Times `runs` calls of `work`, each averaged over `repeats` iterations.
template <typename Work>
BenchSample TimeRuns(int runs, int repeats, Work&& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i)
            work();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        times.push_back(elapsed.count() / repeats);
    }
    std::sort(times.begin(), times.end());
    return BenchSample{times[times.size() / 2], times.front(), times.back()};
}

// Times `runs` runs of each of two works, alternating, so that a change of the machine's load
// falls on both; each run is averaged over `repeats` iterations.
template <typename Ours, typename Peer>
std::pair<BenchSample, BenchSample> TimeAlternating(int runs, int repeats, Ours&& ours, Peer&& peer)
{
    std::vector<double> oursTimes;
    std::vector<double> peerTimes;
    for (int run = 0; run < runs; ++run) {
        oursTimes.push_back(TimeRuns(1, repeats, ours).median);
        peerTimes.push_back(TimeRuns(1, repeats, peer).median);
    }
    auto sampleOf = [](std::vector<double>& times) {
        std::sort(times.begin(), times.end());
        return BenchSample{times[times.size() / 2], times.front(), times.back()};
    };
    return {sampleOf(oursTimes), sampleOf(peerTimes)};
}

// "12.345 ms (11.9-13.0)".
inline std::string SampleText(const BenchSample& sample)
{
    char text[96];
    std::snprintf(text, sizeof text, "%9.3f ms (%.3f-%.3f)", sample.median, sample.low, sample.high);
    return text;
}

// "0.31 (0.29-0.34)": the median ratio, and the range from the best and worst pairing of runs.
inline std::string RatioText(const BenchSample& ours, const BenchSample& peer)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", ours.median / peer.median, ours.low / peer.high,
                  ours.high / peer.low);
    return text;
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// An ordinary lighting fragment shader whose functions are repeated `copies` times under
// numbered names; main adds up every copy.
inline std::string ConcatenatedShader(int copies)
{
    static const char* const kHeader = R"(in float3 v_normal;
in float3 v_world;
in float2 v_uv;
out float4 frag_color { color(0) };
uniform float4 light_positions[4];
uniform float4 light_colors[4];
uniform float4 camera_position;
uniform sampler2D<half> albedo_map;
uniform sampler2DShadow<float> shadow_map;
uniform float4x4 shadow_matrix;

struct Surface
{
    float3 normal;
    float3 position;
    half3 albedo;
    float roughness;
};
)";
    static const char* const kCopy = R"(
float distribution_@(float n_dot_h, float roughness)
{
    float a = roughness * roughness;
    float a2 = a * a;
    float d = n_dot_h * n_dot_h * (a2 - 1.0) + 1.0;
    return a2 / (3.14159 * d * d);
}

float shadow_@(float3 world)
{
    float4 p = shadow_matrix * float4(world, 1.0);
    float3 q = p.xyz / p.w;
    return texture(shadow_map, float3(q.x * 0.5 + 0.5, q.y * 0.5 + 0.5, q.z));
}

float3 shade_@(Surface s, float3 view)
{
    float3 result = float3(0.0, 0.0, 0.0);
    [loop] for (int i = 0; i < 4; i++)
    {
        float3 l = normalize(light_positions[i].xyz - s.position);
        float3 h = normalize(l + view);
        float n_dot_l = clamp(dot(s.normal, l), 0.0, 1.0);
        float n_dot_h = clamp(dot(s.normal, h), 0.0, 1.0);
        if (n_dot_l <= 0.0)
        {
            continue;
        }
        float specular = distribution_@(n_dot_h, s.roughness);
        result += light_colors[i].xyz * (float3(s.albedo.x, s.albedo.y, s.albedo.z) + float3(specular, specular, specular)) * n_dot_l;
    }
    return result * shadow_@(s.position);
}
)";
    std::string source = kHeader;
    for (int copy = 0; copy < copies; ++copy)
        source += ReplaceAll(kCopy, "@", std::to_string(copy));
    source += R"(
void main()
{
    Surface s;
    s.normal = normalize(v_normal);
    s.position = v_world;
    half4 texel = texture(albedo_map, v_uv);
    s.albedo = texel.xyz;
    s.roughness = texel.w > 0.5h ? 0.25 : 0.75;
    float3 view = normalize(camera_position.xyz - v_world);
    float3 color = float3(0.0, 0.0, 0.0);
)";
    for (int copy = 0; copy < copies; ++copy)
        source += "    color += shade_" + std::to_string(copy) + "(s, view);\n";
    source += R"(    if (texel.w < 0.01h)
        discard;
    frag_color = float4(pow(color, float3(0.4545, 0.4545, 0.4545)), 1.0);
}
)";
    return source;
}

// One function with `count` local variables, each computed from the one before.
inline std::string ManyLocals(int count)
{
    std::string source = "out float4 frag_color { color(0) };\n\nvoid main()\n{\n    float v0 = 1.0;\n";
    for (int i = 1; i < count; ++i)
        source += "    float v" + std::to_string(i) + " = v" + std::to_string(i - 1) + " * 0.5 + 1.0;\n";
    source += "    frag_color = float4(v" + std::to_string(count - 1) + ", 0.0, 0.0, 1.0);\n}\n";
    return source;
}

// `count` functions, each calling the one before.
inline std::string ChainedFunctions(int count)
{
    std::string source = "out float4 frag_color { color(0) };\n\nfloat f0(float x)\n{\n    return x * 0.5 + 1.0;\n}\n";
    for (int i = 1; i < count; ++i) {
        source += "\nfloat f" + std::to_string(i) + "(float x)\n{\n    return f" + std::to_string(i - 1) +
                  "(x) * 0.5 + 1.0;\n}\n";
    }
    source += "\nvoid main()\n{\n    frag_color = float4(f" + std::to_string(count - 1) + "(1.0), 0.0, 0.0, 1.0);\n}\n";
    return source;
}

// A function whose return expression opens `depth` calls of abs(( and closes none.
inline std::string UnclosedCalls(int depth)
{
    std::string expression;
    for (int i = 0; i < depth; ++i)
        expression += "abs((";
    return "\nfloat typo(float x)\n{\n    return " + expression + "x;\n}\n";
}
