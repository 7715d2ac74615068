/*
 * Builds a scene folder from a source folder: files are copied byte for byte, the lines of a list
 * file become meshes, images, keyframe tracks and index caches, and a requested number of extra
 * rooms is appended. The order matters: list output replaces a copied file of the same path, and
 * the extra rooms extend the room list already in the output. A line's numbers are counted before
 * its builder runs, so the builders index them unchecked. Fixture geometry stays in memory while
 * the list is read, since a later simplification line works from it.
 */
#include "qxc/scene_generator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "generated_images.h"
#include "qxc/keyframe_node.h"
#include "qxc/quadric_simplifier.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/mesh_fixture_writers.h"
#include "qxc/testing/track_writer.h"
#include "shape_geometry.h"

namespace QXC::SceneGen {

namespace fs = std::filesystem;

namespace {

const char* const kBinaryList = "binaries.txt";

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows up here too: writing to a failed stream leaves it failed.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // An empty file inserts nothing and sets the failbit of `text`, yet str() still returns an
    // empty string, so empty files copy as empty. A file that cannot be opened reads the same way.
    text << in.rdbuf();
    return text.str();
}

std::string Quad(const Vector3& offset) {
    Testing::GeometryFixture quad;
    quad.indices = {0, 1, 2, 0, 2, 3};
    quad.positions = {offset, offset + Vector3(1, 0, 0), offset + Vector3(1, 1, 0), offset + Vector3(0, 1, 0)};
    quad.texCoords0 = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
    return Testing::MakeGeometryFile(quad);
}

// Seconds as the track reader gets them for a whole millisecond.
float Seconds(float ms) {
    // The product is formed in double and rounded once. A float 0.001 would add its own rounding
    // error, and times could differ in the last bit.
    return static_cast<float>(static_cast<double>(ms) * 0.001);
}

// The bytes of a 2 x 2 image of one colour, its channels in the order given. Filled in place:
// GCC 12 misreads a loop of small vector inserts in optimised builds as an overflow.
std::vector<std::uint8_t> FourPixels(int first, int second, int third) {
    std::vector<std::uint8_t> bytes(12);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast keeps the low eight bits, so 256 becomes 0.
        bytes[i] = static_cast<std::uint8_t>(first);
        bytes[i + 1] = static_cast<std::uint8_t>(second);
        bytes[i + 2] = static_cast<std::uint8_t>(third);
    }
    return bytes;
}

std::string Png(int red, int green, int blue) {
    Testing::PngFixture png;
    png.width = 2;
    png.height = 2;
    png.rows = FourPixels(red, green, blue);
    return Testing::MakePng(png);
}

std::string Tga(int red, int green, int blue) {
    Testing::TgaFixture tga;
    tga.width = 2;
    tga.height = 2;
    // TGA stores its pixels as blue, green, red, hence the reversed arguments.
    tga.pixels = FourPixels(blue, green, red);
    return Testing::MakeTga(tga);
}

// Paths stay inside the output folder.
fs::path Inside(const fs::path& output, const std::string& relative, const std::string& where) {
    const fs::path path(relative);
    // A list line without a path arrives here with an empty string. Any ".." part is refused, even
    // in "a/../b", which would end up inside again.
    if (relative.empty() || path.is_absolute() ||
        std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; })) {
        throw std::runtime_error(where + ": path outside the scene: " + relative);
    }
    return output / path;
}

// Balanced over steps [first, last): times below a step's start go left.
Testing::TrackTree StepTree(const std::vector<float>& v, std::size_t first, std::size_t last) {
    // Needs at least one step, or the recursion would not end; the pair check in WriteBinaries
    // sees to that. Step i has its time at v[2 * i] and its value at v[2 * i + 1]. For the times
    // 0, 500 and 1000 the root splits at 0.5 s with step 0 on the left, and the right half splits
    // again at 1 s.
    if (last - first == 1) {
        return Testing::TrackTree::Leaf(
            {.type = KEYFRAME_CONSTANT, .start = Seconds(v[2 * first]), .first = Vector4(v[2 * first + 1], 0, 0, 1)});
    }
    const std::size_t middle = first + (last - first) / 2;
    return Testing::TrackTree::Split(Seconds(v[2 * middle]), StepTree(v, first, middle), StepTree(v, middle, last));
}

// From (t0, v0) to (t1, v1) in a straight line, then v1.
Testing::TrackTree RampTree(const std::vector<float>& v, const std::string& where) {
    // Written as a negation so that a NaN time is refused as well. Equal times would make the
    // inverse duration below a division by zero.
    if (!(v[2] > v[0])) {
        throw std::runtime_error(where + ": a ramp must end after it starts");
    }
    const float start = Seconds(v[0]);
    const float end = Seconds(v[2]);
    // The numbers 0 0 2000 10 give a split at 2 s, a left leaf from 0 to 10 with inverse duration
    // 0.5, and a constant 10 on the right.
    return Testing::TrackTree::Split(
        end,
        Testing::TrackTree::Leaf({.type = KEYFRAME_LINEAR_SCALAR, .start = start, .inverseDuration = 1.0f / (end - start),
                                  .first = Vector4(v[1], 0, 0, 1), .second = Vector4(v[3], 0, 0, 1)}),
        Testing::TrackTree::Leaf({.type = KEYFRAME_CONSTANT, .start = end, .first = Vector4(v[3], 0, 0, 1)}));
}

bool StepTimesRise(const std::vector<float>& v) {
    for (std::size_t i = 2; i < v.size(); i += 2) {
        // Times must rise strictly: of two steps with equal times, the earlier would cover no time
        // at all in StepTree.
        if (!(v[i] > v[i - 2])) {
            return false;
        }
    }
    return true;
}

// How many numbers a kind takes; 0 for an unknown kind, -1 for a list of time-value pairs.
int NumberCount(const std::string& kind) {
    // These counts must match the highest index that KindGeometry, KindBytes and the "lod" case
    // read from the numbers. A new kind needs an entry here and a branch there, because both
    // functions treat whatever is left over as their last kind. The joint names of a skinned box
    // are not counted.
    static const std::map<std::string, int> kCounts = {
        {"quad", 3},  {"track", 4},  {"png", 3},    {"tga", 3},    {"box", 6},      {"hull", 6},  {"lightmap_hull", 6},
        {"rect", 9},  {"sphere", 6}, {"ramp", 4},   {"steps", -1}, {"cubemap", 1},  {"flipbook_color", 1},
        {"flipbook_normal", 1}, {"lod", 1},   {"bezier", 5}, {"skinned_box", 6}, {"pvr3_blocks", 5},
    };
    const auto found = kCounts.find(kind);
    return found == kCounts.end() ? 0 : found->second;
}

int Whole(float value, const std::string& where) {
    // NaN differs from its own floor and infinity exceeds the limit, so both are refused. The
    // limit also keeps the sphere's vertex product, at most 4097 * 4097, within an int.
    if (value != std::floor(value) || value < 0 || value > 4096) {
        throw std::runtime_error(where + ": expected a whole number from 0 to 4096");
    }
    return static_cast<int>(value);
}

// The geometry kinds as fixtures, so that a later "lod" line can simplify them.
bool GeometryKind(const std::string& kind) {
    // A "quad" is not among these, so its geometry is not kept and a "lod" line cannot refer to
    // it.
    return kind == "box" || kind == "skinned_box" || kind == "hull" || kind == "lightmap_hull" || kind == "rect" ||
           kind == "sphere";
}

Testing::GeometryFixture KindGeometry(const std::string& kind, const std::vector<float>& v,
                                      const std::vector<std::string>& names, const std::string& where) {
    const Vector3 a(v[0], v[1], v[2]);
    if (kind == "skinned_box") {
        return MakeSkinnedBox(a, Vector3(v[3], v[4], v[5]), names[0], names[1]);
    }
    if (kind == "box" || kind == "hull") {
        return MakeBox(a, Vector3(v[3], v[4], v[5]), kind == "hull");
    }
    if (kind == "lightmap_hull") {
        return MakeLightmapHull(a, Vector3(v[3], v[4], v[5]));
    }
    if (kind == "rect") {
        return MakeRect(a, Vector3(v[3], v[4], v[5]), Vector3(v[6], v[7], v[8]));
    }
    const int slices = Whole(v[4], where);
    const int stacks = Whole(v[5], where);
    // The indices are 16 bits wide, and a sphere has one more column than slices and one more row
    // than stacks. 255 slices and 255 stacks make 256 * 256 = 65536 vertices, which just fits.
    if (slices < 3 || stacks < 2 || (slices + 1) * (stacks + 1) > 65536) {
        throw std::runtime_error(where + ": a sphere needs 3 slices, 2 stacks and at most 65536 vertices");
    }
    return MakeSphere(a, v[3], slices, stacks);
}

// A 4 x 4 grid of control points over size x size from the corner, raised by the height in the
// middle: one bicubic patch.
std::string BezierPatch(const std::vector<float>& v) {
    std::vector<std::uint16_t> indices;
    std::vector<Vector3> points;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Raises the four middle points of the sixteen. With corner 0 0 0, size 3 and height
            // 1, row 1, column 2 lands at (2, 1, 1), while row 0, column 2 stays at (2, 0, 0). The
            // surface does not reach the raised points: its centre has 9/16 of their weight and
            // rises by 0.5625.
            const bool inner = row > 0 && row < 3 && column > 0 && column < 3;
            points.push_back(Vector3(v[0] + v[3] * static_cast<float>(column) / 3.0f, v[1] + (inner ? v[4] : 0.0f),
                                     v[2] + v[3] * static_cast<float>(row) / 3.0f));
            indices.push_back(static_cast<std::uint16_t>(indices.size()));
        }
    }
    return Testing::MakeBezierPatchFile(indices, points);
}

std::string KindBytes(const std::string& kind, const std::vector<float>& v, const std::string& where) {
    if (kind == "quad") {
        return Quad(Vector3(v[0], v[1], v[2]));
    }
    if (kind == "track") {
        return Testing::TrackTree::Leaf({.type = 0, .first = Vector4(v[0], v[1], v[2], v[3])}).Bytes();
    }
    if (kind == "png") {
        return Png(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]));
    }
    if (kind == "tga") {
        return Tga(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]));
    }
    if (kind == "bezier") {
        return BezierPatch(v);
    }
    if (kind == "ramp") {
        return RampTree(v, where).Bytes();
    }
    if (kind == "steps") {
        // StepTree splits by position in the list, so the times have to be in order before it
        // runs.
        if (!StepTimesRise(v)) {
            throw std::runtime_error(where + ": step times must rise");
        }
        return StepTree(v, 0, v.size() / 2).Bytes();
    }
    if (kind == "pvr3_blocks") {
        return MakeBlockPvr3(static_cast<std::uint32_t>(Whole(v[0], where)), static_cast<std::uint32_t>(Whole(v[1], where)),
                             static_cast<std::uint8_t>(v[2]), static_cast<std::uint8_t>(v[3]),
                             static_cast<std::uint8_t>(v[4]));
    }
    if (kind == "cubemap") {
        return MakeCubeMapPvr3(static_cast<std::uint32_t>(Whole(v[0], where)));
    }
    return MakeFlipbookAtlas(static_cast<std::uint32_t>(Whole(v[0], where)), kind == "flipbook_normal");
}

// The simplified index list of a geometry written earlier in the list, as the level-of-detail
// cache that loading would otherwise compute.
std::string LodCache(const std::map<std::string, Testing::GeometryFixture>& geometries, const std::string& relative,
                     float threshold, const std::string& where) {
    // The key is the path as spelled in the list, so "a" and "./a" are different geometries.
    const auto found = geometries.find(relative);
    if (found == geometries.end()) {
        throw std::runtime_error(where + ": no geometry " + relative + " earlier in the list");
    }
    QuadricSimplifier simplifier;
    if (!simplifier.Build(found->second.indices, found->second.positions)) {
        // When the simplifier cannot be built, the cache holds the full index list, so the mesh
        // keeps its detail and the file still exists.
        return Testing::MakeLodCache(found->second.indices);
    }
    simplifier.Simplify(threshold);
    return Testing::MakeLodCache(simplifier.Output());
}

void WriteBinaries(const fs::path& list, const fs::path& output) {
    std::map<std::string, Testing::GeometryFixture> geometries;
    std::ifstream in(list);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = list.string() + ":" + std::to_string(number);
        std::istringstream fields(line);
        std::string kind;
        std::string relative;
        // Skips blank lines and comment lines. A "#" further along a line is no comment: among the
        // numbers it fails as "not a number".
        if (!(fields >> kind) || kind[0] == '#') {
            continue;
        }
        const int count = NumberCount(kind);
        if (count == 0) {
            throw std::runtime_error(where + ": unknown kind " + kind);
        }
        fields >> relative;
        const fs::path path = Inside(output, relative, where);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) {
            words.push_back(word);
        }
        // A skinned box ends with the names of its two joints.
        std::vector<std::string> names;
        // The names come off by position before the numbers are parsed, since a name would fail as
        // a number. Eight words leave six numbers, with the lower joint first and the upper joint
        // second.
        if (kind == "skinned_box") {
            if (words.size() < 2) {
                throw std::runtime_error(where + ": expected the two joint names last");
            }
            names.assign(words.end() - 2, words.end());
            words.resize(words.size() - 2);
        }
        std::vector<float> v;
        for (const std::string& word : words) {
            try {
                std::size_t used = 0;
                v.push_back(std::stof(word, &used));
                // stof stops at the first character it cannot use: "1.5x" gives used = 3 of 4
                // characters. This throw, stof's invalid_argument and its out_of_range all derive
                // from logic_error, so the one catch below covers them.
                if (used != word.size()) {
                    throw std::invalid_argument(word);
                }
            } catch (const std::logic_error&) {
                throw std::runtime_error(where + ": not a number: " + word);
            }
        }
        // A kind with count -1 takes one or more pairs; an empty list is refused here because
        // StepTree cannot take it.
        const bool pairs = count < 0 && !v.empty() && v.size() % 2 == 0;
        if (count > 0 ? v.size() != static_cast<std::size_t>(count) : !pairs) {
            throw std::runtime_error(where + ": expected " +
                                     (count > 0 ? std::to_string(count) + " numbers" : "time and value pairs"));
        }
        if (GeometryKind(kind)) {
            // A path listed twice replaces the earlier geometry, and "lod" lines after it use the
            // newer one.
            geometries[relative] = KindGeometry(kind, v, names, where);
            WriteBytes(path, Testing::MakeGeometryFile(geometries[relative]));
        } else if (kind == "lod") {
            // The line names the mesh, and ".lod" is appended to its whole file name, so "a.b"
            // gives "a.b.lod".
            WriteBytes(fs::path(path.string() + ".lod"), LodCache(geometries, relative, v[0], where));
        } else {
            WriteBytes(path, KindBytes(kind, v, where));
        }
    }
}

void AddScaleRooms(const fs::path& output, int scale) {
    std::string rooms = ReadBytes(output / "rooms.txt");
    for (int i = 0; i < scale; ++i) {
        const std::string name = "scale" + std::to_string(i);
        // Lays the unit quads out 64 to a row along x, with rows one unit apart in z: number 130
        // stands at x = 2, z = 2. The position is in the vertices, so the matrix in the room line
        // is the identity.
        WriteBytes(output / "meshes" / name, Quad(Vector3(static_cast<float>(i % 64), 0, static_cast<float>(i / 64))));
        rooms += name + "_node xRoomScale" + std::to_string(i) + " " + name +
                 " stone 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";
    }
    WriteBytes(output / "rooms.txt", rooms);
}

} // namespace

void GenerateScene(const fs::path& source, const fs::path& output, int scale) {
    if (!fs::is_directory(source)) {
        throw std::runtime_error("no scene source folder " + source.string());
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), source));
        }
    }
    // Directory order is unspecified; sorting makes the copy order the same on each run. The
    // listing is also complete before the first write, so new files cannot enter it.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // Compares the whole relative path, so a file of this name in a subfolder is copied like
        // the others.
        if (file != kBinaryList) {
            WriteBytes(output / file, ReadBytes(source / file));
        }
    }
    if (fs::exists(source / kBinaryList)) {
        WriteBinaries(source / kBinaryList, output);
    }
    if (scale > 0) {
        AddScaleRooms(output, scale);
    }
}

} // namespace QXC::SceneGen
