// Speed of the vertex-cache order, the quadric simplifier and the geometry reader, each as a
// ratio against a peer measured in the same run: the mesh optimisation library for the first
// two, reading the file's bytes for the reader. Prints the median of several runs and their
// spread, and the cache miss ratios of both orders. Run by hand on a release build.
#include <meshoptimizer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qxc/file.h"
#include "qxc/mesh3.h"
#include "qxc/mesh3_file.h"
#include "qxc/quadric_simplifier.h"
#include "qxc/vector.h"
#include "qxc/vertex_cache.h"

namespace {

// Keep this odd, so that index kRuns / 2 is the true middle of the sorted ratios: index 3 of 0 to
// 6.
constexpr int kRuns = 7;

// The steady clock can't jump when the system time is adjusted, which could otherwise give a wrong
// or negative duration.
double TimeMs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs ours and the peer alternately; prints median, lowest and highest of ours / peer.
void Compare(const char* what, const char* peer, const std::function<void()>& ours, const std::function<void()>& theirs) {
    std::vector<double> ratios;
    double oursTotal = 0.0;
    double theirsTotal = 0.0;
    // Each ratio comes from two runs made back to back, so a slow change in machine load affects
    // both sides about equally. A ratio below 1 means ours was faster.
    for (int run = 0; run < kRuns; ++run) {
        const double a = TimeMs(ours);
        const double b = TimeMs(theirs);
        oursTotal += a;
        theirsTotal += b;
        ratios.push_back(a / b);
    }
    std::sort(ratios.begin(), ratios.end());
    // The median is taken over the paired ratios, while the means are over the separate times, so
    // dividing the two means need not give the printed ratio.
    std::printf("%-34s %.2fx %s (runs %d, spread %.2f-%.2f; mean %.1f ms vs %.1f ms)\n", what, ratios[kRuns / 2], peer,
                kRuns, ratios.front(), ratios.back(), oursTotal / kRuns, theirsTotal / kRuns);
}

// A grid of quads, two triangles each, with its vertices' heights from a fixed noise.
void Grid(int quads, std::vector<QXC::Vector3>& positions, std::vector<std::uint32_t>& indices, float noise) {
    // The fixed seed gives the same heights on every run with the same standard library, so
    // results stay comparable.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> height(-noise, noise);
    // Both loops include the far edge, since n quads need n + 1 vertices per side: 2 quads a side
    // give 9 vertices.
    for (int y = 0; y <= quads; ++y) {
        for (int x = 0; x <= quads; ++x) {
            positions.emplace_back(static_cast<float>(x), static_cast<float>(y), height(random));
        }
    }
    // Vertices are numbered row by row, as they were added above; with 2 quads a side, v(1, 1) is
    // 1 * 3 + 1 = 4.
    const auto v = [quads](int x, int y) { return static_cast<std::uint32_t>(y * (quads + 1) + x); };
    for (int y = 0; y < quads; ++y) {
        for (int x = 0; x < quads; ++x) {
            // The two triangles share the diagonal from (x + 1, y) to (x, y + 1) and have the same
            // winding.
            indices.insert(indices.end(), {v(x, y), v(x + 1, y), v(x, y + 1), v(x, y + 1), v(x + 1, y), v(x + 1, y + 1)});
        }
    }
}

// A Fisher-Yates shuffle that moves whole triangles and keeps the order of their corners, so the
// surface and its winding stay the same while the cache-friendly grid order is lost. It needs at
// least one triangle, because triangles - 1 is unsigned.
void ShuffleTriangles(std::vector<std::uint32_t>& indices) {
    std::mt19937 random(5);
    const std::size_t triangles = indices.size() / 3;
    for (std::size_t t = triangles - 1; t > 0; --t) {
        const std::size_t other = random() % (t + 1);
        for (int k = 0; k < 3; ++k) {
            std::swap(indices[3 * t + k], indices[3 * other + k]);
        }
    }
}

void VertexCache() {
    std::vector<QXC::Vector3> positions;
    std::vector<std::uint32_t> indices;
    Grid(500, positions, indices, 0.0f);  // 500,000 triangles
    ShuffleTriangles(indices);
    // ForsythReorder takes signed indices. Converting them here keeps the copy out of the measured
    // time.
    const std::vector<std::int32_t> signedIndices(indices.begin(), indices.end());
    const int triangles = static_cast<int>(indices.size() / 3);
    const int vertices = static_cast<int>(positions.size());
    std::vector<std::int32_t> ours;
    std::vector<std::uint32_t> theirs(indices.size());
    Compare("ForsythReorder, 500,000 triangles", "meshopt_optimizeVertexCache",
            [&] { ours = *QXC::ForsythReorder(signedIndices.data(), triangles, vertices); },
            [&] { meshopt_optimizeVertexCache(theirs.data(), indices.data(), indices.size(), positions.size()); });
    const std::vector<std::uint32_t> oursUnsigned(ours.begin(), ours.end());
    // All three orders go through the same cache simulation with 8 entries, so their figures can
    // be compared directly. The figure is vertex misses per triangle, where lower is better and 3
    // is the worst.
    const auto acmr = [&](const std::vector<std::uint32_t>& order) {
        return meshopt_analyzeVertexCache(order.data(), order.size(), positions.size(), 8, 0, 0).acmr;
    };
    std::printf("%-34s %.3f ours, %.3f meshopt_optimizeVertexCache, %.3f shuffled input (ratio %.2f)\n",
                "  average cache miss ratio (8)", acmr(oursUnsigned), acmr(theirs), acmr(indices),
                acmr(oursUnsigned) / acmr(theirs));
}

void Simplifier() {
    std::vector<QXC::Vector3> positions;
    std::vector<std::uint32_t> wide;
    Grid(224, positions, wide, 0.4f);  // 100,352 triangles over 50,625 vertices
    // The simplifier takes 16-bit indices, and 225 * 225 = 50,625 vertices fit. From 256 quads a
    // side there would be 66,049 vertices, and this narrowing would silently corrupt the indices.
    const std::vector<std::uint16_t> indices(wide.begin(), wide.end());
    std::vector<std::uint16_t> ours;
    // An untimed run finds how many indices ours leaves. That count becomes the peer's target, so
    // both sides do a comparable amount of reduction.
    QXC::QuadricSimplifier warm;
    warm.Build(indices, positions);
    warm.Simplify(100.0f);
    const std::size_t target = warm.Output().size();
    std::vector<std::uint32_t> theirs(wide.size());
    std::size_t theirCount = 0;
    Compare("QuadricSimplifier, 100,352 triangles", "meshopt_simplify",
            [&] {
                // A fresh object each time, with Build inside the measured work, because the peer
                // also starts from the raw arrays on each call.
                QXC::QuadricSimplifier s;
                s.Build(indices, positions);
                s.Simplify(100.0f);
                ours = s.Output();
            },
            [&] {
                // The peer reads positions as floats with a stride, which relies on x, y and z
                // lying next to each other in Vector3. It may stop before reaching the target, so
                // the count it returns is kept and printed.
                theirCount = meshopt_simplify(theirs.data(), wide.data(), wide.size(), &positions[0].x, positions.size(),
                                              sizeof(QXC::Vector3), target, 1.0f, 0, nullptr);
            });
    std::printf("%-34s %zu ours, %zu meshopt_simplify\n", "  triangles left", ours.size() / 3, theirCount / 3);
}

void Reader() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qxc_geometry_bench";
    std::filesystem::create_directories(folder / "meshes");
    // The relative name meshes/big is looked up through these global paths, so they must be set
    // before the first AssetFile is opened.
    QXC::File::ClearDataPaths();
    QXC::File::SetWorkingDirectory(folder.string());
    // 1,000,000 vertices and 300,000 triangles over the first 65,536: about 55 MB.
    const std::uint32_t vertexCount = 1000000;
    const std::uint32_t indexCount = 900000;
    {
        // The enclosing block closes the stream, so all buffered bytes are on file before the size
        // is taken and the reading starts.
        std::ofstream out(folder / "meshes/big", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&vertexCount), 4);
        out.write(reinterpret_cast<const char*>(&indexCount), 4);
        std::vector<std::uint16_t> indices(indexCount);
        for (std::uint32_t i = 0; i < indexCount; ++i) {
            // The product exceeds 32 bits for large i, but its wrap does not matter since 65536
            // divides 2^32. As 7919 is odd, each run of 65,536 consecutive values of i visits
            // every index once, in scattered order.
            indices[i] = static_cast<std::uint16_t>((i * 7919u) % 65536u);
        }
        out.write(reinterpret_cast<const char*>(indices.data()), indexCount * 2);
        std::vector<float> values(static_cast<std::size_t>(vertexCount) * 3, 0.5f);
        for (int array = 0; array < 3; ++array) {
            out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
        }
        // Two floats per vertex, taken from the front of the buffer that holds three per vertex.
        out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(vertexCount) * 8);
        const std::uint32_t notSkinned = 0;
        out.write(reinterpret_cast<const char*>(&notSkinned), 4);
        out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(vertexCount) * 8);
    }
    std::printf("%-34s %.1f MB\n", "geometry file", static_cast<double>(std::filesystem::file_size(folder / "meshes/big")) / 1e6);
    Compare("ReadMesh3File (open + read)", "opening and reading the bytes",
            [&] {
                // Both sides open the file afresh, so the ratio shows what turning the bytes into
                // a mesh costs on top of fetching them.
                QXC::AssetFile file("meshes/big", true);
                QXC::Mesh3 g("meshes/big");
                // Stops the program on failure, since a read that gave up early would otherwise
                // count as a very fast one.
                if (!QXC::ReadMesh3File(6, g, nullptr, file)) {
                    std::abort();
                }
            },
            [&] {
                QXC::AssetFile file("meshes/big", true);
                if (!file.GetBuffer()) {
                    std::abort();
                }
            });
    std::filesystem::remove_all(folder);
}

} // namespace

int main() {
    VertexCache();
    Simplifier();
    Reader();
    return 0;
}
