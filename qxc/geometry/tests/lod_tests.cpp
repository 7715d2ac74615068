/*
 * Compares the simplifier's index buffers with those of a slower reference and with pinned
 * digests, then checks how a mesh builds, caches and reloads its reduced buffer. Shapes are
 * generated in code and results are compared index by index, so triangle order counts as well as
 * content. The fixture tests put a shape into index buffer 0, call BuildLOD, and look at buffer 1,
 * the .lod file and the recorded log lines. The write path and the OS object are shared state, so
 * they are set before each of those tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "qxc/file.h"
#include "qxc/mesh3.h"
#include "qxc/os.h"
#include "qxc/quadric_simplifier.h"
#include "qxc/shapes.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/mesh_fixture_writers.h"
#include "qxc/testing/recording_os.h"
#include "reference_simplifier.h"

namespace {

using QXC::File;
using QXC::Mesh3;
using QXC::Vector3;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing cache shows up as a mismatch
// with the expected bytes.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Shape {
    std::vector<Vector3> positions;
    std::vector<std::uint16_t> indices;
};

// A closed sphere: one vertex per pole, rings without a seam.
Shape ClosedSphere(int rings, int segments) {
    Shape s;
    s.positions.push_back(Vector3(0, 1, 0));
    for (int r = 1; r < rings; ++r) {
        const float theta = 3.14159265f * static_cast<float>(r) / static_cast<float>(rings);
        for (int k = 0; k < segments; ++k) {
            const float phi = 6.2831853f * static_cast<float>(k) / static_cast<float>(segments);
            s.positions.push_back(Vector3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)));
        }
    }
    s.positions.push_back(Vector3(0, -1, 0));
    // Rings count from 1 because vertex 0 is the north pole. The remainder joins the last segment
    // to the first: with 16 segments ring(1, 16) is 1, the same vertex as ring(1, 0), so no edge
    // is left open.
    const auto ring = [&](int r, int k) { return static_cast<std::uint16_t>(1 + (r - 1) * segments + (k % segments)); };
    const std::uint16_t south = static_cast<std::uint16_t>(s.positions.size() - 1);
    // Each segment adds one triangle per pole and two per band between rings. ClosedSphere(12, 16)
    // gives 16 * (2 + 2 * 10) = 352 triangles over 178 vertices.
    for (int k = 0; k < segments; ++k) {
        s.indices.insert(s.indices.end(), {0, ring(1, k + 1), ring(1, k)});
        for (int r = 1; r + 1 < rings; ++r) {
            s.indices.insert(s.indices.end(), {ring(r, k), ring(r, k + 1), ring(r + 1, k)});
            s.indices.insert(s.indices.end(), {ring(r + 1, k), ring(r, k + 1), ring(r + 1, k + 1)});
        }
        s.indices.insert(s.indices.end(), {south, ring(rings - 1, k), ring(rings - 1, k + 1)});
    }
    return s;
}

// An open grid in the xy plane, with a deterministic height noise of the given amplitude.
Shape Grid(int n, float noise) {
    Shape s;
    // The fixed seed repeats the same heights on every run with a given standard library; the
    // pinned digests below depend on them.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> height(-noise, noise);
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            s.positions.push_back(Vector3(static_cast<float>(x), static_cast<float>(y), noise > 0 ? height(random) : 0.0f));
        }
    }
    // Vertices are numbered row by row. The 16-bit cast holds up to n = 255, where 256 * 256
    // vertices end at index 65535; a larger n would wrap to wrong vertices.
    const auto v = [n](int x, int y) { return static_cast<std::uint16_t>(y * (n + 1) + x); };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            s.indices.insert(s.indices.end(), {v(x, y), v(x + 1, y), v(x, y + 1), v(x, y + 1), v(x + 1, y), v(x + 1, y + 1)});
        }
    }
    return s;
}

// A noisy grid that also holds triangles repeating a vertex and triangles listed twice, so that
// an edge can start from one vertex only and lie twice in a vertex's edge list.
Shape GridWithDegenerateTriangles() {
    Shape s = Grid(8, 0.3f);
    // Counted before the loop, which appends to the same vector and would otherwise also visit its
    // own additions. Of the 128 triangles every fifth is taken, 26 in all, adding 52.
    const std::size_t triangles = s.indices.size() / 3;
    for (std::size_t t = 0; t < triangles; t += 5) {
        // Copies rather than references, since the inserts below may reallocate the vector.
        const std::uint16_t a = s.indices[3 * t];
        const std::uint16_t b = s.indices[3 * t + 1];
        const std::uint16_t c = s.indices[3 * t + 2];
        s.indices.insert(s.indices.end(), {a, a, b});
        s.indices.insert(s.indices.end(), {a, b, c});
    }
    return s;
}

// Each call uses a new simplifier, so no state passes between calls. A failed Build is recorded
// with EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a value.
std::vector<std::uint16_t> Simplify(const Shape& s, float threshold) {
    QXC::QuadricSimplifier simplifier;
    EXPECT_TRUE(simplifier.Build(s.indices, s.positions));
    simplifier.Simplify(threshold);
    return simplifier.Output();
}

TEST(QxcQuadricSimplifier, SameBuffersAsTheStepByStepReference) {
    Shape uvSphere;
    std::vector<QXC::Vector2> unused;
    ASSERT_TRUE(QXC::CreateSphere(uvSphere.positions, unused, uvSphere.indices, 24, 12));
    const struct {
        const char* name;
        Shape shape;
    } shapes[] = {
        {"closed sphere", ClosedSphere(12, 16)},
        {"uv sphere with seam", uvSphere},
        {"flat grid", Grid(16, 0.0f)},
        {"noisy grid", Grid(16, 0.3f)},
        // Large enough for vertices to survive many collapses in a row.
        {"large noisy grid", Grid(48, 1.0f)},
        {"grid with degenerate and doubled triangles", GridWithDegenerateTriangles()},
    };
    for (const auto& s : shapes) {
        for (float threshold : {0.01f, 1.0f, 100.0f, 1e6f}) {
            const std::vector<std::uint16_t> fast = Simplify(s.shape, threshold);
            EXPECT_EQ(fast, QXC::Testing::ReferenceSimplify(s.shape.indices, s.shape.positions, threshold))
                << s.name << " threshold " << threshold;
            // Reduction is demanded at this threshold alone; at the others it is enough to agree
            // with the reference, even if nothing collapses.
            if (threshold == 100.0f) {
                EXPECT_LT(fast.size(), s.shape.indices.size()) << s.name << " is reduced";
            }
        }
    }
}

// Meshes too large for the step-by-step reference keep the buffers it gave them (their length
// and a 64-bit FNV-1a digest of the indices), so a faster simplifier cannot drift from it.
TEST(QxcQuadricSimplifier, LargeGridsKeepTheirPinnedBuffers) {
    // Every grid starts with 150 * 150 * 6 = 135000 indices, so the first case keeps 13254 of
    // 45000 triangles.
    const struct {
        float noise;
        float threshold;
        std::size_t indexCount;
        std::uint64_t digest;
    } cases[] = {
        {0.4f, 1.0f, 39762, 0xb5a3d98a12d8a952ull},
        {0.4f, 100.0f, 5604, 0xef7aa9d0a56275c5ull},
        {2.0f, 1.0f, 74256, 0xede6666e4ae93306ull},
        {2.0f, 100.0f, 11310, 0x7583dca8d3006da3ull},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint16_t> out = Simplify(Grid(150, c.noise), c.threshold);
        std::uint64_t digest = 14695981039346656037ull;
        for (std::uint16_t index : out) {
            // Each 16-bit index is mixed in whole, not byte by byte, so a bytewise FNV-1a gives
            // other values. The product wraps modulo 2^64, and a changed order changes the digest.
            digest = (digest ^ index) * 1099511628211ull;
        }
        EXPECT_EQ(out.size(), c.indexCount) << "noise " << c.noise << " threshold " << c.threshold;
        EXPECT_EQ(digest, c.digest) << "noise " << c.noise << " threshold " << c.threshold;
    }
}

TEST(QxcQuadricSimplifier, ClosedMeshCollapsesOpenQuadStays) {
    Shape cube;
    std::vector<QXC::Vector2> unused;
    ASSERT_TRUE(QXC::CreateCube(cube.positions, unused, cube.indices, nullptr));
    EXPECT_LT(Simplify(cube, 1e9f).size(), cube.indices.size()) << "no border: every edge may go";

    // The diagonal 0-2 is shared by both triangles, but its ends also lie on outer edges used by
    // one triangle, so even this huge threshold must not collapse it.
    const Shape quad{{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)}, {0, 1, 2, 0, 2, 3}};
    EXPECT_EQ(Simplify(quad, 1e9f), quad.indices) << "only border vertices";
}

// The first Simplify matters: it leaves a collapsed sphere behind, and any of that state surviving
// the second Build would make the result differ from that of a new simplifier.
TEST(QxcQuadricSimplifier, BuildingAgainStartsAfresh) {
    const Shape sphere = ClosedSphere(12, 16);
    const Shape grid = Grid(16, 0.3f);
    QXC::QuadricSimplifier simplifier;
    ASSERT_TRUE(simplifier.Build(sphere.indices, sphere.positions));
    simplifier.Simplify(100.0f);
    ASSERT_TRUE(simplifier.Build(grid.indices, grid.positions));
    simplifier.Simplify(100.0f);
    EXPECT_EQ(simplifier.Output(), Simplify(grid, 100.0f));
}

TEST(QxcQuadricSimplifier, TieCollapsesFirstVertexOntoSecond) {
    // A hipped roof over a square: ridge ends D and E very close together, so both costs of
    // the ridge edge fall under the floor and tie at 0; every other edge is expensive.
    const std::vector<Vector3> positions = {Vector3(-0.0005f, 0, 1), Vector3(0.0005f, 0, 1), Vector3(-1, -1, 0),
                                            Vector3(1, -1, 0),       Vector3(1, 1, 0),        Vector3(-1, 1, 0)};
    const std::uint16_t D = 0, E = 1, R0 = 2, R1 = 3, R2 = 4, R3 = 5;
    const std::vector<std::uint16_t> rest = {D, R1, R0, E, D, R3, E, R3, R2, D, R0, R3, E, R2, R1};
    const struct {
        const char* name;
        std::vector<std::uint16_t> first;
        std::uint16_t survivor;
    } cases[] = {
        {"D first", {D, E, R1}, E},
        {"E first", {E, D, R1}, D},
    };
    for (const auto& c : cases) {
        Shape roof{positions, c.first};
        roof.indices.insert(roof.indices.end(), rest.begin(), rest.end());
        const std::uint16_t gone = c.survivor == E ? D : E;
        // The expected buffer is the input with the lost vertex renamed and triangles that repeat
        // a vertex dropped, in input order. For "D first", {D, E, R1} and {E, D, R3} vanish and
        // four triangles remain, the first being {E, R1, R0}.
        std::vector<std::uint16_t> expected;
        for (std::size_t t = 0; t < roof.indices.size(); t += 3) {
            std::vector<std::uint16_t> tri(roof.indices.begin() + static_cast<long>(t), roof.indices.begin() + static_cast<long>(t) + 3);
            for (std::uint16_t& v : tri) {
                v = v == gone ? c.survivor : v;
            }
            if (tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]) {
                expected.insert(expected.end(), tri.begin(), tri.end());
            }
        }
        EXPECT_EQ(Simplify(roof, 0.01f), expected) << c.name;
    }
}

TEST(QxcQuadricSimplifier, NothingToBuild) {
    QXC::QuadricSimplifier s;
    EXPECT_FALSE(s.Build({}, {Vector3(1, 2, 3)})) << "no indices";
    EXPECT_FALSE(s.Build({0, 0, 0}, {})) << "no vertices";
    EXPECT_FALSE(s.Build({0, 1, 2}, {Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1)})) << "all positions equal";
    // Three positions allow indices 0 to 2, so 3 is the smallest one out of range.
    EXPECT_FALSE(s.Build({0, 1, 3}, {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)})) << "index past the vertices";
}

// A data folder as working directory, the write path in its "w/" folder (not searched).
class QxcBuildLOD : public ::testing::Test {
protected:
    // The write path is set again for each test because one of them points it at a plain file. os_
    // is not deleted here; TearDown releases through the global pointer.
    void SetUp() override {
        os_ = QXC::Testing::RecordingOS::Install();
        File::SetWritePath((folder_.Path() / "w").string());
    }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    static void Fill(Mesh3& g, const Shape& s) {
        g.positions = s.positions;
        g.indexBuffers[0] = s.indices;
    }
    bool HasLine(const std::string& prefix) const {
        for (const std::string& line : os_->Lines()) {
            // Searching backwards from position 0 can match only at the start of the line, which
            // makes this a prefix test.
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    QXC::Testing::DataFolder folder_;
    QXC::Testing::RecordingOS* os_ = nullptr;
};

TEST_F(QxcBuildLOD, SimplifiesAndWritesTheCache) {
    const Shape sphere = ClosedSphere(8, 10);
    Mesh3 g("meshes/ball");
    Fill(g, sphere);
    g.BuildLOD(100.0f);
    EXPECT_EQ(g.indexBuffers[1], QXC::Testing::ReferenceSimplify(sphere.indices, sphere.positions, 100.0f));
    EXPECT_EQ(ReadBytes(folder_.Path() / "w/meshes/ball.lod"), QXC::Testing::MakeLodCache(g.indexBuffers[1]));
    EXPECT_FALSE(HasLine("!!!error"));
}

TEST_F(QxcBuildLOD, SecondLoadReadsTheCacheOnlyWhereReadingSearches) {
    // Three meshes share one name and so one cache file: the first build writes the reduced
    // buffer, the second overwrites it with the full one, and the third must return that full one
    // despite its threshold of 100.
    const Shape sphere = ClosedSphere(8, 10);
    Mesh3 first("meshes/ball");
    Fill(first, sphere);
    first.BuildLOD(100.0f);
    const std::vector<std::uint16_t> simplified = first.indexBuffers[1];

    // Threshold 0 keeps every triangle; this build also rewrites the cache with them.
    Mesh3 again("meshes/ball");
    Fill(again, sphere);
    again.BuildLOD(0.0f);
    EXPECT_EQ(again.indexBuffers[1], sphere.indices) << "write path not searched: simplified again";

    // Now found: the cache is taken whatever the threshold would give.
    File::AddDataPath("w");
    Mesh3 cached("meshes/ball");
    Fill(cached, sphere);
    cached.BuildLOD(100.0f);
    EXPECT_EQ(cached.indexBuffers[1], sphere.indices) << "read from the cache";
    // Shows that the threshold does reduce this sphere; otherwise the check above could not tell a
    // cache read from a new simplification.
    EXPECT_NE(cached.indexBuffers[1], simplified);
}

TEST_F(QxcBuildLOD, InvalidCachesAreIgnored) {
    const Shape quad{{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)}, {0, 1, 2, 0, 2, 3}};
    // The first byte belongs to the index count: it goes from 3 to 4 while only three indices
    // follow.
    std::string countPastEnd = QXC::Testing::MakeLodCache({0, 1, 2});
    countPastEnd[0] = 4;
    const struct {
        const char* name;
        // A literal holding a zero byte needs its length given, or the string would stop before
        // that byte.
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"shorter than the count", std::string("\x01\x00", 2), "file ends before the index count"},
        {"count past the end", countPastEnd, "index count past the end of the file"},
        {"index past the vertices", QXC::Testing::MakeLodCache({0, 1, 4}), "index out of range"},
    };
    // The bad file lies in the searched data folder. After logging it, the build simplifies as if
    // there were no cache, and since an open quad cannot shrink, buffer 1 equals the input. Index
    // 4 is the first one past the quad's four vertices.
    for (const auto& c : cases) {
        os_->ClearLines();
        folder_.Write("meshes/quad.lod", c.bytes);
        Mesh3 g("meshes/quad");
        Fill(g, quad);
        g.BuildLOD(100.0f);
        EXPECT_EQ(g.indexBuffers[1], quad.indices) << c.name;
        EXPECT_EQ(os_->CountOf("!!!error: invalid level-of-detail cache meshes/quad.lod: " + std::string(c.reason)), 1)
            << c.name;
    }
    // Simplifying the quad would give its six indices back, so these three can come only from the
    // cache.
    folder_.Write("meshes/quad.lod", QXC::Testing::MakeLodCache({2, 1, 0}));
    Mesh3 g("meshes/quad");
    Fill(g, quad);
    g.BuildLOD(100.0f);
    EXPECT_EQ(g.indexBuffers[1], (std::vector<std::uint16_t>{2, 1, 0})) << "a valid cache is read";

    folder_.Write("meshes/quad.lod", QXC::Testing::MakeLodCache({}));
    Mesh3 none("meshes/quad");
    Fill(none, quad);
    // Filled beforehand to show that an empty cache clears the buffer instead of leaving old
    // indices in it.
    none.indexBuffers[1] = {1, 1, 1};
    none.BuildLOD(100.0f);
    EXPECT_TRUE(none.indexBuffers[1].empty()) << "an empty cache is valid";
}

TEST_F(QxcBuildLOD, NothingToSimplifyCopiesWithoutCache) {
    const struct {
        const char* name;
        Shape shape;
    } cases[] = {
        {"no vertices or indices", Shape{}},
        {"indices without vertices", Shape{{}, {0, 0, 0}}},
        {"coincident positions", Shape{{Vector3(2, 2, 2), Vector3(2, 2, 2), Vector3(2, 2, 2)}, {0, 1, 2}}},
    };
    for (const auto& c : cases) {
        Mesh3 g("meshes/flat");
        Fill(g, c.shape);
        g.BuildLOD(100.0f);
        // The copy is made without checking indices: {0, 0, 0} comes through although there is no
        // vertex 0.
        EXPECT_EQ(g.indexBuffers[1], c.shape.indices) << c.name;
        EXPECT_FALSE(fs::exists(folder_.Path() / "w/meshes/flat.lod")) << c.name;
    }
}

TEST_F(QxcBuildLOD, UnwritableCacheIsLoggedAndLoadingGoesOn) {
    // A plain file stands where the write path should be a folder, so "meshes" cannot be created
    // below it.
    folder_.Write("blocker", "a file where a folder should be");
    File::SetWritePath((folder_.Path() / "blocker").string());
    const Shape sphere = ClosedSphere(6, 8);
    Mesh3 g("meshes/ball");
    Fill(g, sphere);
    EXPECT_NO_THROW(g.BuildLOD(100.0f));
    EXPECT_EQ(g.indexBuffers[1], QXC::Testing::ReferenceSimplify(sphere.indices, sphere.positions, 100.0f));
    EXPECT_EQ(os_->CountOf("!!!error: can not write level-of-detail cache " + (folder_.Path() / "blocker").string() +
                           "/meshes/ball.lod"),
              1);
}

TEST_F(QxcBuildLOD, FailedWriteRemovesThePartialCache) {
    fs::create_directories(folder_.Path() / "w/meshes");
    const fs::path cache = folder_.Path() / "w/meshes/ball.lod";
    // On Linux /dev/full opens normally but fails each write with "no space left", so the error
    // arises after the cache file was opened.
    fs::create_symlink("/dev/full", cache);
    Mesh3 g("meshes/ball");
    Fill(g, ClosedSphere(6, 8));
    g.BuildLOD(100.0f);
    EXPECT_FALSE(g.indexBuffers[1].empty());
    // symlink_status looks at the link itself and not at the device behind it, so this checks that
    // the link is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache))) << "removed after the failed write";
    EXPECT_EQ(os_->CountOf("!!!error: can not write level-of-detail cache " + cache.string()), 1);
}

TEST_F(QxcBuildLOD, UnsafeNamesAreNeitherReadNorWritten) {
    const Shape sphere = ClosedSphere(6, 8);
    // The planted cache is valid: had it been read, buffer 1 would be {0, 1, 2} instead of the
    // simplified sphere. Its unchanged bytes at the end show that it was not overwritten either.
    folder_.Write("outside.lod", QXC::Testing::MakeLodCache({0, 1, 2}));
    Mesh3 g("w/../outside");
    Fill(g, sphere);
    g.BuildLOD(100.0f);
    EXPECT_EQ(g.indexBuffers[1], QXC::Testing::ReferenceSimplify(sphere.indices, sphere.positions, 100.0f));
    EXPECT_EQ(os_->CountOf("!!!error: unsafe level-of-detail cache name w/../outside.lod"), 1);
    EXPECT_EQ(ReadBytes(folder_.Path() / "outside.lod"), QXC::Testing::MakeLodCache({0, 1, 2}));
}

} // namespace
