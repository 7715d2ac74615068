// qxc_scenegen_shipped <output folder> <ibl cube map>
// Writes the shipped scene set of the newest scene: four rooms joined by portals (a columned
// hall, a vaulted passage, an open courtyard under the sun, a workshop of machines), their
// meshes with two levels of detail, 40 materials over procedural texture sets in the three image
// sets, walking skinned figures, turning gears, lights with shadows and light shafts, particle
// emitters, irradiance probes, and a camera path of eight shots over the 20 s play time, each
// shot with its own environment values. The normal tier reads the folder; the high tier's scene
// file adds "scene5_high/", whose room, actor and environment files place more and draw farther.
// Everything comes from fixed seeds: the same build writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "geometry.h"
#include "mip_chain.h"
#include "shapes.h"
#include "textures.h"

namespace Shipped {

namespace fs = std::filesystem;

// Runs the jobs on up to four threads; rethrows the first failure in list order.
void RunJobs(const std::vector<std::function<void()>>& jobs);
// RectBytes and HullBytes are declared here because Builder::Rooms calls them from inside the
// unnamed namespace, while their definitions stand after it. They must stay outside that
// namespace: a second declaration inside it would name a different function.
std::string RectBytes(Vec3 corner, Vec3 u, Vec3 v);
std::string HullBytes(Vec3 lo, Vec3 hi, bool atlas);

namespace {

constexpr float kPi = 3.14159265f;
// Only the camera and the shot length derive from this value. The other tracks spell out 20.0f and
// Settings writes 20000 as text, so a new play time has to be changed in all of them together.
constexpr int kPlayMs = 20000;
constexpr int kShotCount = 8;

// Runs from several threads at once during Meshes. Creating a folder that already exists is no
// error, so jobs that share a folder don't disturb each other as long as their file names differ.
// An open that fails leaves the stream in a failed state, so the test after the write reports it
// as well.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Six significant digits hide the float's rounding tail: 0.1f prints as 0.1, not 0.100000001.
// Small values may print with an exponent, such as the cosine of a float quarter turn, so readers
// of these files must accept that form. The longest result is about 12 characters, well inside the
// buffer.
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", static_cast<double>(v));
    return text;
}

// Each number brings its own leading space, so the result is appended straight after a word or
// after another matrix; callers add no separator in between.
std::string Matrix(const std::array<float, 16>& m) {
    std::string out;
    for (float v : m) {
        out += " " + Number(v);
    }
    return out;
}

const std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The three axes fill the first three groups of four values and the origin the last group, the
// same layout that Aim returns.
std::array<float, 16> Translation(Vec3 p) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1}; }

// A frame whose z axis is `dir`, at `p` (directional lights shine along their z axis).
std::array<float, 16> Aim(Vec3 p, Vec3 dir) {
    const Vec3 z = Normalized(dir);
    // The cross product needs a helper axis that is not parallel to z. Within about 8 degrees of
    // vertical (the cosine passes 0.99) world up would give a vector near zero, so world x takes
    // over. The lamps that point along (0, -1, 0) take this way and get x = (0, 0, -1), y = (1, 0,
    // 0).
    const Vec3 x = Normalized(Cross(std::fabs(z.y) > 0.99f ? Vec3{1, 0, 0} : Vec3{0, 1, 0}, z));
    // Needs no normalising, as z and x are already unit length and at right angles.
    const Vec3 y = Cross(z, x);
    return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, p.x, p.y, p.z, 1};
}

// ---- Track files -----------------------------------------------------------------------------

struct Leaf {
    // Type 0 with an inverse duration of 0 is a held value, which the defaults give. The sampled
    // tracks use 2 for a single number in the first component, 3 for a position and 4 for a
    // quaternion from Stored.
    int type = 0;
    float start = 0, inverseDuration = 0;
    // A fourth component of 1 suits both a position and the identity quaternion, so a leaf that
    // sets fewer components still holds a well-formed value.
    float first[4] = {0, 0, 0, 1};
    float second[4] = {0, 0, 0, 1};
};

// Appends the value's raw bytes in the machine's own byte order, so the argument's type fixes the
// field's width: 0.0f takes four bytes and std::uint8_t{1} takes one. Writing field by field keeps
// struct padding out of the file. T must be trivially copyable.
template <typename T>
void Put(std::string& out, const T& value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// A balanced tree over leaves sorted by start: times below a leaf's start go left.
void PutTree(std::string& out, const std::vector<Leaf>& leaves, std::size_t first, std::size_t last) {
    // The range must hold at least one leaf, as an empty one would recurse without end. A leaf
    // record takes 61 bytes: a float, the flag byte 1, then 14 four-byte fields. The order and
    // widths are the file format, so no field may move.
    if (last - first == 1) {
        const Leaf& l = leaves[first];
        Put(out, 0.0f);
        Put(out, std::uint8_t{1});
        for (float v : l.first) Put(out, v);
        Put(out, static_cast<std::int32_t>(l.type));
        Put(out, l.inverseDuration);
        for (float v : l.second) Put(out, v);
        Put(out, 0.0f);
        Put(out, 0.0f);
        Put(out, l.start);
        Put(out, 0.0f);
        return;
    }
    // With two or more leaves the middle lies strictly between first and last, so neither half is
    // empty. For three leaves it is 1: the key is leaf 1's start, leaf 0 goes left, leaves 1 and 2
    // go right.
    const std::size_t middle = first + (last - first) / 2;
    // An inner node is five bytes, the key and the flag byte 0, followed at once by its left
    // subtree and then its right one. No offsets are stored, so the order of the two recursive
    // calls is part of the format. A track of 161 leaves has 160 inner nodes and takes 161 * 61 +
    // 160 * 5 = 10621 bytes.
    Put(out, leaves[middle].start);
    Put(out, std::uint8_t{0});
    PutTree(out, leaves, first, middle);
    PutTree(out, leaves, middle, last);
}

using Sampler = std::function<std::array<float, 4>(float seconds)>;

// Segments of `step` seconds from 0 to `end`, each from the sample at its start to the sample
// just before the next (so that a jump at a step boundary is a cut), then the last value.
std::string SampledTrack(int type, const Sampler& sample, float step, float end) {
    std::vector<Leaf> leaves;
    // The small tolerance stops rounding in the summed t from adding a sliver of a segment right
    // before the end. The steps in use (0.25, 0.125, 0.0625) are exact in binary, so 20 s at 0.125
    // gives 160 segments.
    for (float t = 0; t < end - 1e-4f; t += step) {
        Leaf l;
        l.type = type;
        l.start = t;
        l.inverseDuration = 1.0f / step;
        const auto a = sample(t);
        // Stopping 0.0001 s short matters at the camera's cuts. The segment from 2.375 ends with a
        // sample at 2.4999, still in shot 0, and the next leaf opens with shot 1's value at 2.5.
        // Sampling at 2.5 itself would make the camera glide to the new shot over the last eighth
        // of a second.
        const auto b = sample(t + step - 1e-4f);
        std::copy(a.begin(), a.end(), l.first);
        std::copy(b.begin(), b.end(), l.second);
        leaves.push_back(l);
    }
    // Keeps the default type 0 and inverse duration 0, so from the end on the track holds one
    // value instead of interpolating. It also means that the list has at least one leaf, which
    // PutTree needs.
    Leaf last;
    last.start = end;
    const auto v = sample(end);
    std::copy(v.begin(), v.end(), last.first);
    leaves.push_back(last);
    std::string out;
    PutTree(out, leaves, 0, leaves.size());
    return out;
}

// Each pair is a start time and the value held from then on. The list must be sorted by start and
// not empty, since PutTree splits it by position and doesn't sort.
std::string StepTrack(const std::vector<std::pair<float, float>>& steps) {
    std::vector<Leaf> leaves;
    for (const auto& [start, value] : steps) {
        Leaf l;
        l.start = start;
        l.first[0] = value;
        leaves.push_back(l);
    }
    std::string out;
    PutTree(out, leaves, 0, leaves.size());
    return out;
}

struct Quat {
    float x, y, z, w;
};

// The axes must be unit length, at right angles and right-handed, as the formulas read them as a
// pure rotation.
Quat FromAxes(Vec3 x, Vec3 y, Vec3 z) {
    // The rotation whose columns are x, y, z.
    const float trace = x.x + y.y + z.z;
    Quat q{};
    // Every branch divides by four times the quaternion component it computes from the root, so
    // the choice goes to a component that is not near zero. A half turn about y has trace -1 and
    // y.y = 1, which leads to the third branch: s = 4 and the result is (0, 1, 0, 0). The first
    // branch would divide by zero there.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
    } else if (x.x > y.y && x.x > z.z) {
        const float s = std::sqrt(1.0f + x.x - y.y - z.z) * 2;
        q = {0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    } else if (y.y > z.z) {
        const float s = std::sqrt(1.0f + y.y - x.x - z.z) * 2;
        q = {(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
    } else {
        const float s = std::sqrt(1.0f + z.z - x.x - y.y) * 2;
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
    }
    return q;
}

// The track value that turns a node (or the camera) by the rotation: the engine applies the
// inverse of the stored quaternion.
std::array<float, 4> Stored(Quat q) {
    // q and -q are the same rotation; keeping w at or above zero gives each rotation one form,
    // apart from exact half turns.
    if (q.w < 0) {
        q = {-q.x, -q.y, -q.z, -q.w};
    }
    // For a unit quaternion the inverse is the conjugate, so negating x, y and z is enough. A
    // quarter turn about y, (0, 0.707, 0, 0.707), is stored as (0, -0.707, 0, 0.707).
    return {-q.x, -q.y, -q.z, q.w};
}

// The axis may have any length but zero. The angle may run past a full turn, as the gears' does:
// at 2 pi the half angle gives w = -1, which Stored flips back to 1.
std::array<float, 4> AxisAngle(Vec3 axis, float angle) {
    const Vec3 a = Normalized(axis);
    const float s = std::sin(angle / 2);
    return Stored(Quat{a.x * s, a.y * s, a.z * s, std::cos(angle / 2)});
}

// A camera at `eye` looking at `target`: its -z axis along the view.
std::array<float, 4> LookQuat(Vec3 eye, Vec3 target) {
    // The eye must not be straight above or below the target. Unlike Aim there is no second helper
    // axis, and the cross product with world up would vanish. Keep this in mind when editing
    // kShots.
    const Vec3 back = Normalized(eye - target);
    const Vec3 x = Normalized(Cross(Vec3{0, 1, 0}, back));
    const Vec3 y = Cross(back, x);
    return Stored(FromAxes(x, y, back));
}

std::array<float, 4> V4(Vec3 v) { return {v.x, v.y, v.z, 1}; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// ---- Content ---------------------------------------------------------------------------------

struct Material {
    // Materials fills this struct by position, so the order of the fields matters; a list that
    // stops early leaves the defaults, as lava_mat does for shader and type. The texture fields
    // are file names with their extension, and an empty one writes no line.
    std::string name, colour, normal, specular, emission;
    // The two flame materials use a further value, 2.
    int opacity = 0;  // 0 opaque, 1 alpha test
    bool twoSided = false;
    float emissive = 0;
    // Name of a track under animations/, referred to from the material's text file; Materials
    // writes the track itself.
    std::string emissiveTrack;
    // Also decides the wrap mode of the textures: "main" tiles them, other names clamp.
    std::string shader = "main";
    int type = 0;
};

struct Placed {
    // The shape name serves twice: as the mesh to draw and as the start of the instance's name in
    // the room file.
    std::string shape, material;
    Placement where;
    // Set entries go into the high tier's room file alone; the others go into both.
    bool highOnly = false;
};

// Layout has to run before Rooms, since it fills placed_ and Rooms turns that list into the room
// files. The jobs that Meshes and Textures start capture this and run on several threads, so they
// may read out_ but must not change a member.
class Builder {
public:
    explicit Builder(fs::path out) : out_(std::move(out)) {}

    void Textures();
    void Meshes();
    void Materials();
    void Layout();
    void Rooms();
    void Actors();
    void Camera();
    void Environment();
    void Settings();

private:
    // Only records the placement; nothing is written until Rooms runs. The order of the calls sets
    // the numbers in the instance names. Inside the class this name hides the free Put that writes
    // raw bytes.
    void Put(const std::string& shape, const std::string& material, Vec3 at, float yaw = 0, float scale = 1,
             bool highOnly = false) {
        placed_.push_back({shape, material, Placement{at, yaw, scale}, highOnly});
    }
    // Returns the actor file's text, but also writes tracks and figure meshes on the way, so
    // calling it has effects beyond its result.
    std::string ActorFile(bool high);
    void Figure(std::string& text, int index, Vec3 centre, float radius, float speed, const std::string& material);
    // The path is relative to the output folder, and missing folders are created. An existing file
    // is replaced.
    void Write(const std::string& relative, const std::string& bytes) { WriteFile(out_ / relative, bytes); }
    void Track(const std::string& name, const std::string& bytes) { Write("animations/" + name, bytes); }

    fs::path out_;
    std::vector<Placed> placed_;
    std::vector<Material> materials_;
};

void Builder::Textures() {
    using P = Pattern;
    // Materials refers to these entries by name: a family as name.png with name_n.png and
    // name_s.png, a variant as name.png alone. Renaming an entry here means renaming it there.
    std::vector<TextureFamily> families = {
        {"flagstone", 2048, P::Flagstones, {0.46f, 0.43f, 0.39f}, {0.22f, 0.2f, 0.18f}, 6, 0.75f, 0, 1.5f, 1},
        {"ground", 2048, P::Noise, {0.33f, 0.3f, 0.2f}, {0.22f, 0.32f, 0.12f}, 8, 0.9f, 0, 1.2f, 2},
        {"brick", 1024, P::Bricks, {0.55f, 0.32f, 0.24f}, {0.35f, 0.33f, 0.3f}, 16, 0.8f, 0, 1.5f, 3},
        {"plaster", 1024, P::Noise, {0.78f, 0.74f, 0.66f}, {0.6f, 0.55f, 0.48f}, 8, 0.85f, 0, 0.6f, 4},
        {"marble", 1024, P::Noise, {0.88f, 0.87f, 0.84f}, {0.55f, 0.56f, 0.6f}, 8, 0.25f, 0, 0.3f, 5},
        {"wood", 1024, P::Planks, {0.45f, 0.3f, 0.17f}, {0.26f, 0.16f, 0.08f}, 8, 0.6f, 0, 1.0f, 6},
        {"metal", 1024, P::Plates, {0.62f, 0.63f, 0.65f}, {0.35f, 0.3f, 0.28f}, 4, 0.35f, 1, 1.0f, 7},
        {"rust", 1024, P::Noise, {0.45f, 0.22f, 0.1f}, {0.3f, 0.28f, 0.26f}, 8, 0.8f, 0.6f, 1.0f, 8},
        {"bark", 1024, P::Bark, {0.3f, 0.24f, 0.18f}, {0.12f, 0.1f, 0.08f}, 10, 0.9f, 0, 2.0f, 9},
        {"rock", 1024, P::Noise, {0.5f, 0.48f, 0.45f}, {0.3f, 0.29f, 0.28f}, 8, 0.85f, 0, 1.8f, 10},
        {"cobble", 1024, P::Cobbles, {0.42f, 0.4f, 0.38f}, {0.2f, 0.2f, 0.18f}, 12, 0.8f, 0, 1.8f, 11},
        {"leaves", 1024, P::Leaves, {0.2f, 0.38f, 0.1f}, {0.42f, 0.5f, 0.15f}, 6, 0.7f, 0, 0.8f, 12},
        {"cloth", 512, P::Weave, {0.55f, 0.12f, 0.1f}, {0.35f, 0.08f, 0.06f}, 8, 0.9f, 0, 0.6f, 13},
        {"bronze", 512, P::Noise, {0.62f, 0.44f, 0.22f}, {0.25f, 0.45f, 0.35f}, 8, 0.4f, 1, 0.6f, 14},
        {"tiles", 512, P::Tiles, {0.2f, 0.32f, 0.55f}, {0.8f, 0.78f, 0.7f}, 8, 0.3f, 0, 1.0f, 15},
        {"moss", 512, P::Noise, {0.2f, 0.3f, 0.12f}, {0.35f, 0.4f, 0.2f}, 8, 0.95f, 0, 1.0f, 16},
    };
    // Colour variants at 512 over the families' normal and specular maps.
    std::vector<TextureFamily> variants = {
        {"brick_dark", 512, P::Bricks, {0.3f, 0.26f, 0.24f}, {0.25f, 0.24f, 0.22f}, 16, 0.8f, 0, 1, 21},
        {"brick_yellow", 512, P::Bricks, {0.7f, 0.58f, 0.35f}, {0.4f, 0.38f, 0.33f}, 16, 0.8f, 0, 1, 22},
        {"plaster_ochre", 512, P::Noise, {0.75f, 0.58f, 0.35f}, {0.6f, 0.45f, 0.3f}, 8, 0.85f, 0, 1, 23},
        {"plaster_blue", 512, P::Noise, {0.45f, 0.55f, 0.7f}, {0.35f, 0.4f, 0.5f}, 8, 0.85f, 0, 1, 24},
        {"marble_green", 512, P::Noise, {0.4f, 0.55f, 0.45f}, {0.15f, 0.25f, 0.2f}, 8, 0.25f, 0, 1, 25},
        {"marble_red", 512, P::Noise, {0.6f, 0.35f, 0.3f}, {0.3f, 0.12f, 0.1f}, 8, 0.25f, 0, 1, 26},
        {"wood_dark", 512, P::Planks, {0.25f, 0.16f, 0.1f}, {0.14f, 0.09f, 0.05f}, 8, 0.6f, 0, 1, 27},
        {"wood_pale", 512, P::Planks, {0.7f, 0.58f, 0.4f}, {0.5f, 0.4f, 0.26f}, 8, 0.6f, 0, 1, 28},
        {"metal_blue", 512, P::Plates, {0.3f, 0.4f, 0.6f}, {0.25f, 0.25f, 0.28f}, 4, 0.35f, 1, 1, 29},
        {"metal_dark", 512, P::Plates, {0.2f, 0.2f, 0.22f}, {0.3f, 0.25f, 0.2f}, 4, 0.35f, 1, 1, 30},
        {"rust_red", 512, P::Noise, {0.5f, 0.16f, 0.08f}, {0.3f, 0.2f, 0.15f}, 8, 0.8f, 0, 1, 31},
        {"rock_red", 512, P::Noise, {0.55f, 0.35f, 0.25f}, {0.35f, 0.22f, 0.16f}, 8, 0.85f, 0, 1, 32},
        {"rock_dark", 512, P::Noise, {0.25f, 0.24f, 0.24f}, {0.15f, 0.15f, 0.16f}, 8, 0.85f, 0, 1, 33},
        {"cobble_moss", 512, P::Cobbles, {0.35f, 0.38f, 0.3f}, {0.2f, 0.3f, 0.12f}, 12, 0.8f, 0, 1, 34},
        {"cloth_blue", 512, P::Weave, {0.12f, 0.2f, 0.5f}, {0.08f, 0.12f, 0.3f}, 8, 0.9f, 0, 1, 35},
        {"cloth_green", 512, P::Weave, {0.15f, 0.4f, 0.2f}, {0.08f, 0.25f, 0.1f}, 8, 0.9f, 0, 1, 36},
        {"cloth_gold", 512, P::Weave, {0.7f, 0.55f, 0.2f}, {0.45f, 0.3f, 0.1f}, 8, 0.9f, 0, 1, 37},
        {"bronze_green", 512, P::Noise, {0.3f, 0.5f, 0.4f}, {0.5f, 0.4f, 0.2f}, 8, 0.4f, 1, 1, 38},
        {"tiles_red", 512, P::Tiles, {0.6f, 0.2f, 0.15f}, {0.85f, 0.8f, 0.7f}, 8, 0.3f, 0, 1, 39},
        {"leaves_autumn", 512, P::Leaves, {0.55f, 0.3f, 0.08f}, {0.7f, 0.5f, 0.1f}, 6, 0.7f, 0, 1, 40},
        {"skin", 512, P::Noise, {0.6f, 0.45f, 0.38f}, {0.5f, 0.36f, 0.3f}, 8, 0.6f, 0, 1, 41},
    };
    // Images used in special roles: lava and glow_blue are emission maps, black is the emission
    // map of the surfaces that don't glow, and no_texture belongs to missing_mat.
    std::vector<TextureFamily> colourOnly = {
        {"lava", 512, P::Glow, {0.05f, 0.02f, 0.01f}, {1.0f, 0.45f, 0.08f}, 8, 0.5f, 0, 1, 51},
        {"glow_blue", 256, P::Glow, {0.0f, 0.02f, 0.05f}, {0.2f, 0.6f, 1.0f}, 8, 0.5f, 0, 1, 52},
        {"black", 64, P::Noise, {0, 0, 0}, {0, 0, 0}, 8, 0.5f, 0, 1, 53},
        {"no_texture", 64, P::Noise, {1, 0, 1}, {1, 0, 1}, 8, 0.5f, 0, 1, 56},
    };
    // Independent images in parallel; each file's bytes depend on its family alone.
    std::vector<std::function<void()>> jobs;
    // Each job takes its own copy of the family, so it doesn't depend on the loop variable, which
    // is gone when the job runs.
    for (const auto& f : families) jobs.push_back([this, f] { WriteTextureFamily(out_, f); });
    for (const auto& f : variants) jobs.push_back([this, f] { WriteColourOnly(out_, f); });
    for (const auto& f : colourOnly) jobs.push_back([this, f] { WriteColourOnly(out_, f); });
    jobs.push_back([this] { WriteSky(out_, {"sky", 512, P::Noise, {0.45f, 0.62f, 0.9f}, {0.85f, 0.88f, 0.95f}, 4, 0.5f, 0, 1, 54}, 2.5f); });
    jobs.push_back([this] { WriteFlameSprites(out_); });
    jobs.push_back([this] { WriteFlipbook(out_, "particle_puff_color.png", false); });
    jobs.push_back([this] { WriteFlipbook(out_, "particle_puff_normal.png", true); });
    RunJobs(jobs);
}

// The normal tier's meshes at 1.25 of the library's detail in each direction; the high tier's
// data path holds its own at 1.7, the heavier geometry. Levels of detail halve the detail.
void Builder::Meshes() {
    struct Level {
        std::string folder;
        float detail;
    };
    // One job per folder. A shape has the same file name in every folder, so the folder alone
    // tells the detail level and the tier. Within a tier each level is half the one before: 1.25,
    // 0.625, 0.3125 and 1.7, 0.85, 0.425.
    const std::vector<Level> levels = {{"meshes/", 1.25f},
                                       {"meshes/lod/", 0.625f},
                                       {"meshes/lod2/", 0.3125f},
                                       {"scene5_high/meshes/", 1.7f},
                                       {"scene5_high/meshes/lod/", 0.85f},
                                       {"scene5_high/meshes/lod2/", 0.425f}};
    std::vector<std::function<void()>> jobs;
    for (const Level& level : levels) {
        jobs.push_back([this, level] {
            for (const Shape& shape : StaticShapes(level.detail)) {
                // The dome gets one mesh in all: no levels of detail and no heavier copy for the
                // high tier.
                if (shape.name == "sky_dome" && level.folder != "meshes/") {
                    continue;
                }
                Write(level.folder + shape.name, GeometryBytes(shape.mesh));
            }
        });
    }
    RunJobs(jobs);
}

void Builder::Materials() {
    // The colour image is the material's own, while the normal and specular maps come from the
    // family, which lets a colour variant reuse them. brick_dark_mat, for example, reads
    // brick_dark.png, brick_n.png and brick_s.png. The black emission map adds no light.
    const auto pbr = [&](const std::string& name, const std::string& colour, const std::string& family) {
        materials_.push_back({name, colour + ".png", family + "_n.png", family + "_s.png", "black.png", 0, false, 0, "", "main", 0});
    };
    pbr("flagstone_mat", "flagstone", "flagstone");
    pbr("ground_mat", "ground", "ground");
    pbr("brick_mat", "brick", "brick");
    pbr("plaster_mat", "plaster", "plaster");
    pbr("marble_mat", "marble", "marble");
    pbr("wood_mat", "wood", "wood");
    pbr("metal_mat", "metal", "metal");
    pbr("rust_mat", "rust", "rust");
    pbr("bark_mat", "bark", "bark");
    pbr("rock_mat", "rock", "rock");
    pbr("cobble_mat", "cobble", "cobble");
    pbr("cloth_mat", "cloth", "cloth");
    pbr("bronze_mat", "bronze", "bronze");
    pbr("tiles_mat", "tiles", "tiles");
    pbr("moss_mat", "moss", "moss");
    pbr("brick_dark_mat", "brick_dark", "brick");
    pbr("brick_yellow_mat", "brick_yellow", "brick");
    pbr("plaster_ochre_mat", "plaster_ochre", "plaster");
    pbr("plaster_blue_mat", "plaster_blue", "plaster");
    pbr("marble_green_mat", "marble_green", "marble");
    pbr("marble_red_mat", "marble_red", "marble");
    pbr("wood_dark_mat", "wood_dark", "wood");
    pbr("wood_pale_mat", "wood_pale", "wood");
    pbr("metal_blue_mat", "metal_blue", "metal");
    pbr("metal_dark_mat", "metal_dark", "metal");
    pbr("rust_red_mat", "rust_red", "rust");
    pbr("rock_red_mat", "rock_red", "rock");
    pbr("rock_dark_mat", "rock_dark", "rock");
    pbr("cobble_moss_mat", "cobble_moss", "cobble");
    pbr("cloth_blue_mat", "cloth_blue", "cloth");
    pbr("cloth_green_mat", "cloth_green", "cloth");
    pbr("cloth_gold_mat", "cloth_gold", "cloth");
    pbr("bronze_green_mat", "bronze_green", "bronze");
    pbr("tiles_red_mat", "tiles_red", "tiles");
    // Has no family of its own: it takes its surface maps from plaster.
    pbr("skin_mat", "skin", "plaster");
    pbr("leaves_mat", "leaves", "leaves");
    pbr("leaves_autumn_mat", "leaves_autumn", "leaves");
    // Runs after all leaf materials are in the list, as it looks them up by name. Leaves need the
    // alpha test to cut their outline out of the card, and both sides drawn because a card is seen
    // from either.
    for (const char* name : {"leaves_mat", "leaves_autumn_mat"}) {
        for (Material& m : materials_) {
            if (m.name == name) {
                m.opacity = 1;
                m.twoSided = true;
            }
        }
    }
    materials_.back().colour = "leaves_autumn.png";
    for (Material& m : materials_) {
        if (m.name == "cloth_mat" || m.name == "cloth_gold_mat") {
            m.twoSided = true;
        }
    }
    // The dark base colour comes from an ordinary surface and the light from the emission map. The
    // number is the intensity written to the JSON file, and the last word names the track made at
    // the end of this method.
    materials_.push_back({"lava_mat", "rock_dark.png", "rock_n.png", "rock_s.png", "lava.png", 0, false, 4.0f, "lava_emissive_track"});
    materials_.push_back({"glow_mat", "metal_dark.png", "metal_n.png", "metal_s.png", "glow_blue.png", 0, false, 3.0f, "glow_emissive_track"});
    // The empty names leave out the normal, specular and emission lines. It is two-sided, as the
    // camera looks at the dome from within.
    materials_.push_back({"sky_mat", "sky.png", "", "", "", 0, true, 0, "", "sky", 1});
    materials_.push_back({"engine_fire_mat", "fire.png", "", "", "", 2, true, 1, "", "fire", 6});
    materials_.push_back({"engine_glow_mat", "glow_sprite.png", "", "", "", 2, true, 1, "", "glow", 0});

    for (const Material& m : materials_) {
        // A texture line's last two words give the wrap: a 0 among them repeats the texture (the
        // surfaces' maps tile), 1 1 clamps it to its edges (the sky and the flame cards).
        const std::string wrap = m.shader == "main" ? " 1 1 0 0\n" : " 1 1 1 1\n";
        std::string lines = "color " + m.colour + wrap;
        if (!m.normal.empty()) lines += "normal " + m.normal + wrap;
        if (!m.specular.empty()) lines += "specular " + m.specular + wrap;
        if (!m.emission.empty()) lines += "emission " + m.emission + wrap;
        if (!m.emissiveTrack.empty()) lines += "emissive " + m.emissiveTrack + "\n";
        Write("materials/" + m.name, lines);
        // The intensity alone doesn't decide: the channel is switched on only for type 0. lava_mat
        // (4, type 0) and engine_glow_mat (1, type 0) get it; engine_fire_mat has intensity 1 but
        // type 6 and doesn't.
        const bool emissive = m.emissive > 0 && m.type == 0;
        Write("materials/" + m.name + ".json",
              "{\n    \"material_type\": " + std::to_string(m.type) + ",\n    \"material_shader0\": \"" + m.shader +
                  "\",\n    \"material_opacity_mode\": " + std::to_string(m.opacity) +
                  ",\n    \"material_two_sided\": " + (m.twoSided ? "true" : "false") +
                  ",\n    \"material_has_emissive_channel\": " + (emissive ? "true" : "false") +
                  ",\n    \"material_emissive_intensity\": " + Number(m.emissive) +
                  ",\n    \"material_alpha_test_threshold\": " + Number(kAlphaTestThreshold) +
                  ",\n    \"material_dithered\": false,\n    \"material_dither_start_distance\": 10,\n"
                  "    \"material_dither_interval\": 1.5\n}\n");
    }
    // Has the text file only, without a JSON file beside it. Its image is plain magenta, which
    // stands out in the scene.
    Write("materials/missing_mat", "color no_texture.png 1 1 1 1\n");
    // Emission that glows and fades.
    Track("lava_emissive_track", SampledTrack(2, [](float t) { return std::array<float, 4>{2.5f + 1.5f * std::sin(t * 2.1f), 0, 0, 1}; }, 0.25f, 20.0f));
    // The value swings between 0.3 and 2.7 and so never goes negative. One cycle takes about 1.2
    // s, which is why the step is half that of the slower lava track.
    Track("glow_emissive_track", SampledTrack(2, [](float t) { return std::array<float, 4>{1.5f + 1.2f * std::sin(t * 5.3f), 0, 0, 1}; }, 0.125f, 20.0f));
}

// The rooms: hall x -32..0, passage 0..24, courtyard 24..72, workshop 72..96 (z from -12 to 12,
// the passage -4..4, the courtyard -24..24). Doors 8 wide and 8 high on the shared walls.
void Builder::Layout() {
    // A wall's origin is one of its lower ends. Unturned it runs towards +x; turned by q towards
    // -z, by 2q towards -x and by -q towards +z. That is why a wall turned by 2q is placed at x +
    // 8 to cover x to x + 8, and the turn also makes it face the room.
    const float q = kPi / 2;
    // Hall: floor, walls, two rows of columns carrying arches, stairs, statues, braziers.
    for (int i = 0; i < 4; ++i) {
        // Four by three tiles of 8 m cover x -32 to 0 and z -12 to 12. Floor and ceiling tiles
        // start at their lowest x and z corner.
        for (int j = 0; j < 3; ++j) {
            Put("floor_8", "flagstone_mat", Vec3{-32.0f + 8.0f * static_cast<float>(i), 0, -12.0f + 8.0f * static_cast<float>(j)});
            Put("ceiling_8", "wood_dark_mat", Vec3{-32.0f + 8.0f * static_cast<float>(i), 12, -12.0f + 8.0f * static_cast<float>(j)});
        }
        const float x = -32.0f + 8.0f * static_cast<float>(i);
        Put("wall_8x12", i % 2 ? "brick_mat" : "brick_dark_mat", Vec3{x, 0, -12});
        Put("wall_8x12", i % 2 ? "brick_dark_mat" : "brick_mat", Vec3{x + 8, 0, 12}, 2 * q);
    }
    for (int j = 0; j < 3; ++j) {
        Put("wall_8x12", "plaster_ochre_mat", Vec3{-32, 0, 12.0f - 8.0f * static_cast<float>(j)}, q);
    }
    // On each of these two walls the panels cover z -12 to -4 and 4 to 12, which leaves the 8 m
    // door open between them. The 8 x 4 pieces below close the wall above the door, from y 8 to
    // 12.
    for (const float z : {-12.0f, 4.0f}) {
        Put("wall_8x12", "brick_yellow_mat", Vec3{0, 0, z}, -q);
        Put("wall_8x12", "plaster_mat", Vec3{72, 0, z + 8}, q);
    }
    Put("wall_8x4", "brick_yellow_mat", Vec3{0, 8, -4}, -q);
    Put("wall_8x4", "plaster_mat", Vec3{72, 8, 4}, q);
    Put("wall_8x4", "brick_mat", Vec3{24, 8, 4}, q);
    Put("wall_8x4", "brick_mat", Vec3{72, 8, -4}, -q);
    for (int i = 0; i < 6; ++i) {
        const float x = -30.0f + 5.0f * static_cast<float>(i);
        for (const float z : {-6.0f, 6.0f}) {
            // The second column of the row at z = 6 is broken, and the arch rule below has to
            // match it.
            const bool broken = i == 1 && z > 0;
            Put(broken ? "column_broken" : "column", i % 2 ? "marble_mat" : "marble_green_mat", Vec3{x, 0, z}, 0.3f * static_cast<float>(i));
            // An arch spans from its column to the next one, 5 m on. The last column has no next
            // one, the broken column can't carry an arch, and column 0 of the row at z = 6 would
            // have its arch end on the broken column.
            if (i < 5 && !broken && !(i == 0 && z > 0)) {
                Put("arch", "plaster_mat", Vec3{x, 0, z});
            }
        }
    }
    Put("stairs", "marble_red_mat", Vec3{-31.8f, 0, 0});
    Put("statue", "bronze_green_mat", Vec3{-26, 0, 0}, q);
    Put("statue", "bronze_mat", Vec3{-3, 0, -9}, -q, 1, true);
    Put("statue", "bronze_mat", Vec3{-3, 0, 9}, -q, 1, true);
    // The same x and z values stand in ActorFile for the brazier lights and the fire emitters.
    // Move them together, or the flames hang beside the bowls.
    for (const float x : {-24.0f, -14.0f, -4.0f}) {
        Put("brazier", "metal_dark_mat", Vec3{x, 0, -3.5f});
        Put("brazier", "metal_dark_mat", Vec3{x, 0, 3.5f});
    }
    // The banners hang 0.2 m inside the long walls at z -12 and 12; the row at z = 11.8 is left to
    // the high tier.
    for (int i = 0; i < 6; ++i) {
        const float x = -29.0f + 5.0f * static_cast<float>(i);
        Put("banner", i % 3 == 0 ? "cloth_mat" : i % 3 == 1 ? "cloth_blue_mat" : "cloth_gold_mat", Vec3{x, 6.5f, -11.8f});
        Put("banner", i % 2 ? "cloth_green_mat" : "cloth_mat", Vec3{x, 6.5f, 11.8f}, 2 * q, 1, true);
        Put("urn", "tiles_red_mat", Vec3{x + 2.5f, 0, -10.5f}, static_cast<float>(i));
    }
    Put("rubble_a", "marble_mat", Vec3{-23, 0, 7.5f});
    Put("rubble_b", "plaster_mat", Vec3{-10, 0, -8}, 1.0f, 1, true);
    Put("rubble_a", "marble_green_mat", Vec3{-17, 0, 9}, 2.0f, 1, true);

    // Passage: floor, walls, the vault, pipes along the walls, crates and barrels.
    for (int i = 0; i < 3; ++i) {
        const float x = 8.0f * static_cast<float>(i);
        Put("floor_8", "cobble_mat", Vec3{x, 0, -4});
        // Two 4 m panels fill each 8 m tile. On the far side the panels are turned by half a turn,
        // so their origin moves on by one panel width.
        for (int k = 0; k < 2; ++k) {
            Put("wall_4x8", "brick_mat", Vec3{x + 4.0f * static_cast<float>(k), 0, -4});
            Put("wall_4x8", "brick_dark_mat", Vec3{x + 4.0f * static_cast<float>(k) + 4, 0, 4}, 2 * q);
        }
    }
    Put("vault", "plaster_blue_mat", Vec3{0, 8, 0});
    // The passage's faces of the walls over its two doors.
    Put("wall_8x4", "brick_dark_mat", Vec3{0.02f, 8, 4}, q);
    // The 2 cm offset keeps this panel out of the plane of the panel that faces the neighbouring
    // room; two faces in one plane would flicker against each other.
    Put("wall_8x4", "brick_dark_mat", Vec3{23.98f, 8, -4}, -q);
    Put("pipe", "rust_mat", Vec3{2, 6.5f, -3.6f});
    Put("pipe", "rust_red_mat", Vec3{2, 5.8f, 3.6f}, 0, 1, true);
    for (int i = 0; i < 5; ++i) {
        const float x = 2.0f + 4.5f * static_cast<float>(i);
        // Crates and barrels swap places between the two sides. The index also serves as the yaw
        // in radians, which keeps neighbours from lining up.
        Put(i % 2 ? "crate" : "barrel", i % 2 ? "wood_mat" : "wood_dark_mat", Vec3{x, 0, -3.2f}, static_cast<float>(i));
        Put(i % 2 ? "barrel" : "crate", i % 2 ? "wood_pale_mat" : "wood_mat", Vec3{x + 1.5f, 0, 3.1f}, static_cast<float>(i) * 0.7f, 1, true);
    }

    // Courtyard: terrain, surrounding walls, trees, bushes, rocks, ruins.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            for (int quarter = 0; quarter < 4; ++quarter) {
                // A patch of 24 x 24 m consists of four meshes, a digit 0 to 3 after the name. All
                // four go to the same origin, so each mesh carries its own offset within the
                // patch. The two patterns alternate like a chessboard.
                Put(((i + j) % 2 ? "terrain_b" : "terrain_a") + std::to_string(quarter), (i + j) % 2 ? "ground_mat" : "moss_mat",
                    Vec3{24.0f + 24.0f * static_cast<float>(i), 0, -24.0f + 24.0f * static_cast<float>(j)});
            }
        }
    }
    for (int i = 0; i < 6; ++i) {
        const float x = 24.0f + 8.0f * static_cast<float>(i);
        Put("wall_8x12", i % 2 ? "brick_yellow_mat" : "plaster_ochre_mat", Vec3{x, 0, -24});
        Put("wall_8x12", i % 2 ? "plaster_ochre_mat" : "brick_yellow_mat", Vec3{x + 8, 0, 24}, 2 * q);
    }
    // Each side of a door: three panels over 20 m, the middle one set a little out of the others.
    for (const float z : {-24.0f, -16.0f, -12.0f, 4.0f, 12.0f, 16.0f}) {
        // Three 8 m panels are 4 m longer than the 20 m beside a door, so the last two overlap:
        // -16 to -8 and -12 to -4 share -12 to -8. Moving the middle one 3 cm into the courtyard
        // keeps the shared part from flickering. The comparison is exact, as z comes from these
        // very literals.
        const float out = z == -16.0f || z == 12.0f ? 0.03f : 0.0f;
        Put("wall_8x12", "brick_mat", Vec3{24 + out, 0, z + 8}, q);
        Put("wall_8x12", "brick_mat", Vec3{72 - out, 0, z}, -q);
    }
    const struct { float x, z; bool high; } trees[] = {{32, -14, false}, {44, 12, false}, {58, -8, false}, {64, 16, false},
                                                      {38, 2, true}, {52, -18, true}, {60, 4, true}, {30, 18, true}};
    int n = 0;
    for (const auto& t : trees) {
        // Trunk and crown are separate meshes with separate materials; they must share position
        // and yaw to fit together.
        const float yaw = static_cast<float>(n) * 1.3f;
        Put("trunk", "bark_mat", Vec3{t.x, 0, t.z}, yaw, 1, t.high);
        Put("crown", n % 3 == 2 ? "leaves_autumn_mat" : "leaves_mat", Vec3{t.x, 0, t.z}, yaw, 1, t.high);
        ++n;
    }
    for (int i = 0; i < 24; ++i) {
        // Steps by the golden angle, about 137.5 degrees, so the bushes spread around the centre
        // without forming rows.
        const float a = static_cast<float>(i) * 2.39996f;
        // Multiplying by 7, which shares no factor with 24, shuffles the radii while using each of
        // the 24 steps once. Bush 1 gets step 7 and a radius of 6 + 15 * 7 / 24 = 10.375; the
        // largest is 20.375, inside the courtyard's walls.
        const float r = 6.0f + 15.0f * static_cast<float>((i * 7) % 24) / 24.0f;
        Put("bush", i % 4 == 0 ? "leaves_autumn_mat" : "leaves_mat", Vec3{48 + r * std::cos(a), 0, r * std::sin(a)}, a, 1, i >= 10);
    }
    const char* rocks[] = {"rock_a", "rock_b", "rock_c"};
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * 1.7f + 0.4f;
        // The same shuffle with 5 over 12 steps: the radii run from 9 to 20, and rock 1 lies at
        // 14. The rocks are sunk 0.4 m below ground level.
        const float r = 9.0f + 12.0f * static_cast<float>((i * 5) % 12) / 12.0f;
        Put(rocks[i % 3], i % 2 ? "rock_mat" : "rock_red_mat", Vec3{48 + r * std::cos(a), -0.4f, r * std::sin(a)}, a, 1, i >= 6);
    }
    for (int i = 0; i < 8; ++i) {
        const float x = 30.0f + 5.5f * static_cast<float>(i);
        Put(i % 3 ? "column_broken" : "column_small", "marble_mat", Vec3{x, 0, -20}, static_cast<float>(i), 1, i >= 5);
        Put("rubble_a", "marble_mat", Vec3{x + 2, 0, -18}, static_cast<float>(i), 1, i >= 3);
        Put("rubble_b", "rock_mat", Vec3{x + 1, 0, 19}, static_cast<float>(i), 1, i >= 3);
    }
    Put("statue", "bronze_mat", Vec3{48, 0, 0}, 0.7f);
    Put("arch_small", "brick_dark_mat", Vec3{40, 0, 20}, 0, 1, true);
    Put("arch_small", "brick_dark_mat", Vec3{52, 0, -20}, 0, 1, true);

    // Workshop: floor, walls, pipes, crates; its machines are actors.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Put("floor_8", j == 1 ? "tiles_mat" : "metal_mat", Vec3{72.0f + 8.0f * static_cast<float>(i), 0, -12.0f + 8.0f * static_cast<float>(j)});
            Put("ceiling_8", "wood_mat", Vec3{72.0f + 8.0f * static_cast<float>(i), 12, -12.0f + 8.0f * static_cast<float>(j)});
        }
        const float x = 72.0f + 8.0f * static_cast<float>(i);
        Put("wall_8x12", "brick_yellow_mat", Vec3{x, 0, -12});
        Put("wall_8x12", "plaster_blue_mat", Vec3{x + 8, 0, 12}, 2 * q);
    }
    // The end wall at x = 96. Turned by -q a panel runs towards +z, so the origins start at -12.
    for (int j = 0; j < 3; ++j) {
        Put("wall_8x12", j == 1 ? "plaster_ochre_mat" : "brick_yellow_mat", Vec3{96, 0, -12.0f + 8.0f * static_cast<float>(j)}, -q);
    }
    for (int i = 0; i < 4; ++i) {
        Put("pipe", i % 2 ? "rust_mat" : "metal_mat", Vec3{74, 9.0f - 0.8f * static_cast<float>(i), -11.4f + 0.1f * static_cast<float>(i)}, 0, 1, i >= 2);
        Put("crate", "wood_mat", Vec3{92.0f - 1.1f * static_cast<float>(i), 0, 10.5f}, static_cast<float>(i) * 0.3f);
        Put("barrel", "rust_red_mat", Vec3{92, 0, -9.0f + 1.2f * static_cast<float>(i)}, static_cast<float>(i), 1, i >= 2);
    }
    // The glowing rock shares its place with the furnace light and the smoke emitter in ActorFile,
    // so the three move together.
    Put("rock_b", "lava_mat", Vec3{90, -0.6f, 0}, 0.5f, 0.8f);
    Put("brazier", "glow_mat", Vec3{80, 0, 8}, 0, 1.4f);
}

// The room file: shared geometry in the default room, then each room's hull and its portals.
void Builder::Rooms() {
    // Both tiers come from the same list. The counter restarts for each tier and skips the
    // high-only entries in the normal one, so the same object can carry different numbers in the
    // two files.
    for (const bool high : {false, true}) {
        std::string text;
        int k = 0;
        for (const Placed& p : placed_) {
            if (p.highOnly && !high) {
                continue;
            }
            // The counter runs over all shapes, not per shape: the list opens with floor_8_0,
            // ceiling_8_1. This keeps the names unique within the file.
            text += p.shape + "_" + std::to_string(k++) + " xRoom_default " + p.shape + " " + p.material + Matrix(p.where.Matrix()) + "\n";
        }
        text += "sky_dome xSky sky_dome sky_mat" + Matrix(kIdentity) + "\n";
        // Everything but the ground casts shadows (flag 1), the actors' meshes too.
        std::string flags;
        k = 0;
        // Has to skip and count exactly like the loop above, because the flags are matched to the
        // instances by name.
        for (const Placed& p : placed_) {
            if (p.highOnly && !high) {
                continue;
            }
            const std::string name = p.shape + "_" + std::to_string(k++);
            // rfind with position 0 tests the start of the name only, so this means "doesn't begin
            // with". A new ground mesh needs one of these two prefixes to stay out of the shadow
            // casters.
            if (p.shape.rfind("floor", 0) != 0 && p.shape.rfind("terrain", 0) != 0) {
                flags += name + " 1\n";
            }
        }
        // The names must match those that ActorFile and Figure give to the meshes (gear0_mesh,
        // f0_body), and six is the high tier's number of each.
        for (int g = 0; g < 6; ++g) flags += "gear" + std::to_string(g) + "_mesh 1\n";
        for (int f = 0; f < 6; ++f) flags += "f" + std::to_string(f) + "_body 1\n";
        flags += "piston_mesh 1\n";
        Write(high ? "scene5_high/mesh_flags.txt" : "mesh_flags.txt", flags);
        struct Room { const char* name; Vec3 lo, hi; };
        // These boxes repeat the extents that Layout builds to, and neighbours share a plane at x
        // 0, 24 and 72, where the doors are. Moving a wall in Layout means changing its box here.
        const Room rooms[] = {{"hall", {-32, 0, -12}, {0, 12, 12}}, {"passage", {0, 0, -4}, {24, 12, 4}},
                              {"courtyard", {24, 0, -24}, {72, 40, 24}}, {"workshop", {72, 0, -12}, {96, 12, 12}}};
        for (const Room& r : rooms) {
            text += std::string(r.name) + "|" + r.name + "_shell|hull xRoom_" + r.name + " hull_" + r.name + " plaster_mat" + Matrix(kIdentity) + "\n";
        }
        const struct { const char* a; const char* b; float x; } doors[] = {{"hall", "passage", 0}, {"passage", "courtyard", 24}, {"courtyard", "workshop", 72}};
        for (const auto& d : doors) {
            const std::string key = std::string("door_") + d.a + "_" + d.b;
            // Each door is written twice, once for each room that it joins, with an outline that
            // faces that room.
            text += std::string(d.a) + "|" + key + "|portal xRoom_" + d.a + " " + key + "_west plaster_mat" + Matrix(kIdentity) + "\n";
            text += std::string(d.b) + "|" + key + "|portal xRoom_" + d.b + " " + key + "_east plaster_mat" + Matrix(kIdentity) + "\n";
        }
        Write(high ? "scene5_high/rooms.txt" : "rooms.txt", text);
        // Hulls and portals don't depend on the tier, so they are written once, to the common
        // folder.
        if (!high) {
            for (const Room& r : rooms) {
                Write("meshes/hull_" + std::string(r.name), HullBytes(r.lo, r.hi, false));
            }
            for (const auto& d : doors) {
                const std::string key = std::string("door_") + d.a + "_" + d.b;
                // The order of the two sides sets which way the outline faces: z then y gives a
                // normal towards -x, into the western room. The eastern outline swaps the sides
                // and faces +x.
                Write("meshes/" + key + "_west", RectBytes(Vec3{d.x, 0, -4}, Vec3{0, 0, 8}, Vec3{0, 8, 0}));
                Write("meshes/" + key + "_east", RectBytes(Vec3{d.x, 0, -4}, Vec3{0, 8, 0}, Vec3{0, 0, 8}));
            }
            // One box around all four rooms together. Unlike the room hulls its faces get separate
            // places in the texture space.
            Write("meshes/irradiance_model_shapeShape", HullBytes(Vec3{-32, 0, -24}, Vec3{96, 40, 24}, true));
        }
    }
    Write("pvs.txt",
          "// Neighbouring rooms see each other through their doors; the hall does not see the workshop.\n"
          "connect all\ndisconnect xRoom_hall xRoom_workshop\n");
}

// One walking figure: an actor whose joints swing on a walk cycle while it circles `centre`.
void Builder::Figure(std::string& text, int index, Vec3 centre, float radius, float speed, const std::string& material) {
    // Appends the figure's nodes to the text and writes its mesh and tracks. The index goes into
    // every name, so two figures never share a joint or a track.
    const Skeleton& skeleton = FigureSkeleton();
    const std::string prefix = "f" + std::to_string(index) + "_";
    std::vector<std::string> names;
    for (const std::string& joint : skeleton.names) names.push_back(prefix + joint);
    const std::string actor = "xActor_figure" + std::to_string(index);
    text += actor + " _ _ 0\n";
    text += prefix + "root " + actor + " _" + Matrix(kIdentity) + Matrix(kIdentity) + "\n";
    for (std::size_t j = 0; j < names.size(); ++j) {
        const int parent = skeleton.parents[j];
        // A node's position is relative to its parent, while the pivots are in the figure's space,
        // hence the difference. The first joint has no parent and hangs from the figure's own root
        // node.
        const Vec3 local = parent < 0 ? skeleton.pivots[j] : skeleton.pivots[j] - skeleton.pivots[static_cast<std::size_t>(parent)];
        // The second matrix takes a vertex from the figure's space into the joint's. As the bind
        // pose has no rotation, moving back by the pivot is the whole inverse.
        text += names[j] + " " + (parent < 0 ? prefix + "root" : names[static_cast<std::size_t>(parent)]) + " _" +
                Matrix(Translation(local)) + Matrix(Translation(Vec3{} - skeleton.pivots[j])) + "\n";
    }
    text += prefix + "body " + prefix + "root skinned_mesh figure" + std::to_string(index) + " " + material + Matrix(kIdentity) + Matrix(kIdentity) + "\n";
    // The geometry is alike for all figures, but the file holds the joint names, which carry the
    // figure's prefix. That is why each figure has a mesh file of its own.
    Write("meshes/figure" + std::to_string(index), GeometryBytes(FigureMesh(1.0f), names));

    // Gives each figure another start on its circle and in its stride, so they don't walk in step.
    const float phase = static_cast<float>(index) * 0.37f;
    // Walking speed over radius gives radians per second: 1.2 m/s on a 3 m circle is 0.4.
    const float angular = speed / radius;
    Track(names[0] + "_position_track", SampledTrack(3, [=](float t) {
        const float a = phase * 6 + angular * t;
        return V4(centre + Vec3{radius * std::cos(a), 0, radius * std::sin(a)});
    }, 0.125f, 20.0f));
    // Facing along the circle: forward is +z in the figure's frame.
    Track(names[0] + "_orientation_track", SampledTrack(4, [=](float t) {
        // Must be the same formula as in the position track, or the figure would drift away from
        // its direction of travel. Turning +z by -a about y gives (-sin a, 0, cos a), the tangent
        // of the circle: at a = 0 the figure stands at +x and faces +z.
        const float a = phase * 6 + angular * t;
        return AxisAngle(Vec3{0, 1, 0}, -a);
    }, 0.125f, 20.0f));
    // One full stride covers 1.4 m whatever the speed, which ties the legs to the ground covered.
    // At 1.2 m/s that is about 5.4 radians per second, or 1.17 s per stride.
    const float cycle = 2 * kPi * speed / 1.4f;
    // Rotates the joint about its x axis around a resting angle. The step is half that of the
    // path, as the limbs move faster than the body turns.
    const auto swing = [&](const std::string& joint, float amplitude, float offset, float bias) {
        Track(joint + "_orientation_track", SampledTrack(4, [=](float t) {
            return AxisAngle(Vec3{1, 0, 0}, bias + amplitude * std::sin(cycle * t + offset + phase));
        }, 0.0625f, 20.0f));
    };
    // The indices rest on the order of the names in FigureSkeleton, so reordering the joints there
    // breaks the walk. Joints 6 and 8 swing half a cycle apart.
    swing(names[6], 0.45f, 0, 0);
    swing(names[8], 0.45f, kPi, 0);
    // Lags behind joint 6 by 1.2 radians. With bias and amplitude both 0.35 the angle stays
    // between -0.7 and 0, so the joint bends one way only.
    swing(names[7], 0.35f, -1.2f, -0.35f);
    swing(names[9], 0.35f, kPi - 1.2f, -0.35f);
    // Half a cycle from joint 6 and from its own partner, joint 5.
    swing(names[4], 0.4f, kPi, 0);
    swing(names[5], 0.4f, 0, 0);
    swing(names[3], 0.08f, 0.5f, 0);
    swing(names[2], 0.05f, 1.0f, 0.05f);
}

std::string Builder::ActorFile(bool high) {
    // In this file a light's line carries one matrix, while the moving nodes, meshes and emitters
    // carry two.
    std::string text = "xActor_lamps _ _ 0\nlamps_root xActor_lamps _" + Matrix(kIdentity) + "\n";
    // The name tells the lights apart, while the shape names the shared settings that Actors
    // writes under lights/.
    const auto light = [&](const std::string& name, const std::string& shape, Vec3 at, Vec3 dir) {
        text += name + " lamps_root light " + shape + Matrix(Aim(at, dir)) + "\n";
    };
    // A spot opens along its -z.
    const auto spot = [&](const std::string& name, const std::string& shape, Vec3 at, Vec3 dir) {
        // Aim lays the z axis along the direction it gets, so the beam's direction is reversed
        // first.
        light(name, shape, at, dir * -1.0f);
    };
    light("sun_shadowed", "sun_shape", Vec3{60, 60, -30}, Vec3{-0.5f, -0.65f, 0.35f});
    // Actors writes lights/sun_cube.json and the light shaft's values under this light's name;
    // rename them together.
    light("sun_cube", "cube_sun_shape", Vec3{-16, 11, -10}, Vec3{0.2f, -0.8f, 0.55f});
    const float brazierX[] = {-24, -14, -4};
    for (int i = 0; i < 3; ++i) {
        for (const float z : {-3.5f, 3.5f}) {
            // The normal tier lights the three braziers at z = -3.5 and only the middle one at z =
            // 3.5: four lights against the high tier's six.
            if (!high && z > 0 && i != 1) continue;
            light("brazier" + std::to_string(i) + (z > 0 ? "n" : "s"), "brazier_shape", Vec3{brazierX[i], 1.6f, z}, Vec3{0, -1, 0});
        }
    }
    for (int i = 0; i < (high ? 5 : 3); ++i) {
        light("lantern" + std::to_string(i), "lantern_shape", Vec3{2.5f + 5.0f * static_cast<float>(i), 6.0f, i % 2 ? 3.2f : -3.2f}, Vec3{0, -1, 0});
    }
    // Lamps along the hall's long walls.
    for (int i = 0; i < (high ? 6 : 4); ++i) {
        // The spacing changes with the count so that both tiers cover the hall: six lamps 5 m
        // apart reach from -28 to -3, four lamps 7.5 m apart from -28 to -5.5. Odd and even lamps
        // hang on opposite walls.
        const float x = -28.0f + (high ? 5.0f : 7.5f) * static_cast<float>(i);
        light("wall_lamp" + std::to_string(i), "wall_lamp_shape", Vec3{x, 5.5f, i % 2 ? 10.5f : -10.5f}, Vec3{0, -1, 0});
    }
    // Lamps along the workshop's long walls.
    for (int i = 0; i < (high ? 6 : 4); ++i) {
        const float x = 74.0f + (high ? 4.0f : 6.5f) * static_cast<float>(i);
        light("work_lamp" + std::to_string(i), "work_lamp_shape", Vec3{x, 6.5f, i % 2 ? -10.0f : 10.0f}, Vec3{0, -1, 0});
    }
    spot("hall_spot0", "spot_shape", Vec3{-8, 11, -9}, Vec3{-0.6f, -0.7f, 0.4f});
    if (high) spot("hall_spot1", "spot_shape", Vec3{-26, 11, 9}, Vec3{0.5f, -0.7f, -0.4f});
    light("court_torch0", "torch_shape", Vec3{30, 3, -10}, Vec3{0, -1, 0});
    light("court_torch1", "torch_shape", Vec3{62, 3, 10}, Vec3{0, -1, 0});
    // The high tier's furnace casts shadows.
    light("furnace", high ? "furnace_shadow_shape" : "furnace_shape", Vec3{90, 1.5f, 0}, Vec3{0, -1, 0});
    for (int i = 0; i < (high ? 3 : 2); ++i) {
        const std::string name = "work_spot" + std::to_string(i);
        spot(name, "work_spot_shape", Vec3{76.0f + 7.0f * static_cast<float>(i), 11, 0}, Vec3{0, -1, 0.2f});
        // Sweeping searchlights: a yaw turn of a tilted beam.
        const float phase = static_cast<float>(i) * 2.1f;
        // The track replaces the fixed direction given above. Both tiers write it for the spots
        // they share, with the same bytes.
        Track(name + "_orientation_track", SampledTrack(4, [=](float t) {
            const float yaw = phase + t * 0.9f;
            // This is the reversed beam, as a spot opens along -z: the beam itself points down and
            // out, about 31 degrees off vertical. At 0.9 radians per second a round takes some 7
            // s. The vector is never vertical, so the cross product below always has a length.
            const Vec3 z = Normalized(Vec3{-0.6f * std::cos(yaw), 1.0f, -0.6f * std::sin(yaw)});
            const Vec3 x = Normalized(Cross(Vec3{0, 1, 0}, z));
            return Stored(FromAxes(x, Cross(z, x), z));
        }, 0.125f, 20.0f));
    }

    // Machines: gears turning on their axles, a piston.
    text += "xActor_machines _ _ 0\nmachines_root xActor_machines _" + Matrix(kIdentity) + "\n";
    // Gears 0 and 1, and 2 and 3, are pairs: a large one and a small one turning against each
    // other, the small one faster (0.8 against 1.75).
    const struct { Vec3 at; bool large; float rate; } gears[] = {
        {{78, 4, -11}, true, 0.8f}, {{81.3f, 5.9f, -11}, false, -1.75f}, {{86, 3.5f, -11}, true, -0.8f},
        {{89.3f, 1.9f, -11}, false, 1.75f}, {{94, 5, -4}, true, 0.5f}, {{94, 7.5f, 2}, false, -1.1f}};
    int g = 0;
    for (const auto& gear : gears) {
        // The normal tier stops after the first four, so gears meant for the high tier alone
        // belong at the end of the list.
        if (!high && g >= 4) break;
        const std::string name = "gear" + std::to_string(g);
        // The gears near x = 94 stand against the end wall, a quarter turn from those on the long
        // wall.
        const float yaw = gear.at.x > 93 ? kPi / 2 : 0.0f;
        text += name + " machines_root _" + Matrix(Translation(gear.at)) + Matrix(kIdentity) + "\n";
        text += name + "_mesh " + name + " mesh " + (gear.large ? "gear_large" : "gear_small") + " " +
                (g % 2 ? "bronze_mat" : "metal_mat") + Matrix(Placement{Vec3{}, yaw}.Matrix()) + Matrix(kIdentity) + "\n";
        const float rate = gear.rate;
        Track(name + "_orientation_track", SampledTrack(4, [=](float t) {
            // The track turns the gear's node, and the yaw sits on the mesh below it. The axis
            // therefore has to be given in the machines' space: x for the gears at the end wall, z
            // for the others.
            const Vec3 axis = yaw > 0 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
            return AxisAngle(axis, rate * t);
        }, 0.25f, 20.0f));
        ++g;
    }
    text += "piston machines_root _" + Matrix(Translation(Vec3{84, 0, 6})) + Matrix(kIdentity) + "\n";
    text += "piston_mesh piston mesh column_small metal_blue_mat" + Matrix(kIdentity) + Matrix(kIdentity) + "\n";
    // The track holds whole positions, not offsets, so x and z repeat the piston's node line and
    // both have to change together. The height runs from -3 to 0, so the column sinks into the
    // floor and rises again.
    Track("piston_position_track", SampledTrack(3, [](float t) { return V4(Vec3{84, 1.5f * std::sin(t * 3.0f) - 1.5f, 6}); }, 0.0625f, 20.0f));

    // Emitters: smoke and sparks in the workshop, fire over the braziers, dust in the light.
    text += "xActor_emitters _ _ 0\nemitters_root xActor_emitters _" + Matrix(kIdentity) + "\n";
    const auto emitter = [&](const std::string& name, const std::string& kind, Vec3 at) {
        text += name + " emitters_root emitter " + kind + Matrix(Translation(at)) + Matrix(kIdentity) + "\n";
    };
    emitter("smoke", "smoke", Vec3{90, 2, 0});
    emitter("sparks", "sparks", Vec3{86, 3.5f, -10});
    emitter("dust", "dust", Vec3{-16, 1, 0});
    emitter("court_dust", "dust", Vec3{48, 0.5f, 0});
    // The fires stand in the row at z = -3.5, 0.2 m below the brazier lights there.
    for (int i = 0; i < (high ? 3 : 1); ++i) {
        emitter("fire" + std::to_string(i), "fire", Vec3{brazierX[i], 1.4f, -3.5f});
    }

    // The high-only walkers must stay at the end. Figures are numbered as they are kept, so
    // numbers 0 to 2 then mean the same walker in both tiers, and the high tier's pass rewrites
    // their shared meshes and tracks with the same bytes.
    const struct { Vec3 centre; float radius, speed; const char* material; bool high; } walkers[] = {
        {{-16, 0, 0}, 3.0f, 1.2f, "cloth_mat", false}, {{-10, 0, -1}, 2.2f, 1.0f, "cloth_blue_mat", false},
        {{12, 0, 0}, 2.5f, 1.1f, "cloth_green_mat", false}, {{44, 0, -6}, 4.0f, 1.3f, "cloth_gold_mat", true},
        {{52, 0, 8}, 3.0f, 1.0f, "cloth_mat", true}, {{84, 0, 2}, 3.0f, 1.1f, "cloth_blue_mat", true}};
    int w = 0;
    for (const auto& walker : walkers) {
        if (walker.high && !high) continue;
        Figure(text, w++, walker.centre, walker.radius, walker.speed, walker.material);
    }
    return text;
}

std::string LightShape(const std::string& name, const std::string& colour, float intensity, float radius, int type,
                       float fov, bool fire, bool shadow, Vec3 box = {}) {
    // Type 0 is used for the two suns, 1 for lights that shine all round and 2 for spots, which
    // alone are given an angle. The fire flag also switches on the glow. The box is zero except
    // for the sun that is limited to a volume.
    return "{\n    \"light_color\": \"" + colour + "\",\n    \"light_intensity\": " + Number(intensity) +
           ",\n    \"light_radius\": " + Number(radius) + ",\n    \"light_type\": " + std::to_string(type) +
           ",\n    \"light_fov\": " + Number(fov) + ",\n    \"light_attenuation\": 1,\n    \"light_fov_attenuation\": 1,\n" +
           "    \"light_shape_name\": \"" + name + "\",\n    \"light_has_fire\": " + (fire ? "true" : "false") +
           ",\n    \"light_glow\": " + (fire ? "true" : "false") + ",\n    \"light_width\": " + Number(box.x) +
           ",\n    \"light_height\": " + Number(box.y) + ",\n    \"light_depth\": " + Number(box.z) +
           ",\n    \"light_cast_shadow\": " + (shadow ? "true" : "false") + "\n}\n";
}

// An omni light's own values: the clip distances of its cube shadow camera. The near plane
// leaves out the light's own fixture (the bowl under a brazier's flame).
std::string ShadowRange(float near, float far) {
    // These values belong to a single light and go into a file under the light's name, not the
    // shape's.
    return "{\n    \"light_shadow_near\": " + Number(near) + ",\n    \"light_shadow_far\": " + Number(far) + "\n}\n";
}

std::string Emitter(int rate, int count, float size, float life, Vec3 gravity, float velocity, float additive,
                    float opacity, Vec3 aperture) {
    // The size, lifespan and velocity ranges below lie 30 percent either side of the given value:
    // a life of 5 becomes 3.5 to 6.5. The curves are pairs of a point in the life and a factor;
    // opacity is 0 at both ends, so particles fade in and out instead of popping. Rows, columns
    // and the end cell belong together: 4 x 4 cells are numbered 0 to 15.
    const auto v3 = [](Vec3 v) { return "[" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + "]"; };
    return "{\n    \"step_rate\": 48,\n    \"max_particle_count\": " + std::to_string(count) +
           ",\n    \"flipbook_randomize_start_frame\": true,\n    \"emit_rate\": " + std::to_string(rate) +
           ",\n    \"aperture\": " + v3(aperture) + ",\n    \"base_size_min\": " + Number(size * 0.7f) +
           ",\n    \"base_size_max\": " + Number(size * 1.3f) + ",\n    \"focus_distance\": 10,\n    \"lifespan_min\": " +
           Number(life * 0.7f) + ",\n    \"lifespan_max\": " + Number(life * 1.3f) + ",\n    \"gravity\": " + v3(gravity) +
           ",\n    \"emit_velocity_min\": " + Number(velocity * 0.7f) + ",\n    \"emit_velocity_max\": " + Number(velocity * 1.3f) +
           ",\n    \"emit_rotation_min\": -20.6,\n    \"emit_rotation_max\": 20.6,\n    \"angular_velocity_min\": -10.6,\n"
           "    \"angular_velocity_max\": 10.6,\n    \"air_resistance\": 1.2,\n    \"wind_velocity\": [0.3, 0, 0.1],\n"
           "    \"turbulence_frequency_min\": [0.5, 0.5, 0.5],\n    \"turbulence_frequency_max\": [1, 1, 1],\n"
           "    \"turbulence_amplitude_min\": [0.2, 0.2, 0.2],\n    \"turbulence_amplitude_max\": [0.6, 0.6, 0.6],\n"
           "    \"external_velocity_inheritance\": 0,\n    \"size_curve_0\": [0, 0.2],\n    \"size_curve_1\": [0.33, 1],\n"
           "    \"size_curve_2\": [0.66, 1.2],\n    \"size_curve_3\": [1, 1.5],\n    \"opacity_curve_0\": [0, 0],\n"
           "    \"opacity_curve_1\": [0.2, 1],\n    \"opacity_curve_2\": [0.7, 0.8],\n    \"opacity_curve_3\": [1, 0],\n"
           "    \"additive_factor\": " + Number(additive) + ",\n    \"roundness\": 0.5,\n    \"shade_factor\": 0.7,\n"
           "    \"base_opacity\": " + Number(opacity) + ",\n    \"color_texture_filename\": \"particle_puff_color.png\",\n"
           "    \"normal_texture_filename\": \"particle_puff_normal.png\",\n    \"flipbook_rows\": 4,\n    \"flipbook_cols\": 4,\n"
           "    \"flipbook_start_cell\": 0,\n    \"flipbook_end_cell\": 15,\n    \"flipbook_framerate\": 8\n}\n";
}

void Builder::Actors() {
    // Each call also writes the tracks and figure meshes. The second one writes again those that
    // both tiers share, with the same content, so the order of the two doesn't change the result.
    Write("actors.txt", ActorFile(false));
    Write("scene5_high/actors.txt", ActorFile(true));
    Write("lights/sun_shape.json", LightShape("sun_shape", "#FFF0D8", 2.2f, 0, 0, 0, false, true));
    Write("lights/cube_sun_shape.json", LightShape("cube_sun_shape", "#FFE6B0", 8.0f, 0, 0, 0, false, true, Vec3{28, 12, 22}));
    Write("lights/sun_cube.json", "{\n    \"has_lightshaft\": true\n}\n");
    std::string shafts = "{\n    \"name\": \"sun_cube_lightshaft\",\n    \"values\": [\n";
    for (int s = 0; s < kShotCount; ++s) {
        // The two shots that stay in the hall get the most samples and the strongest shafts, the
        // last shot values in between and the others the least. The numbers refer to positions in
        // kShots.
        shafts += "        {\"shot_index\": " + std::to_string(s) + ", \"samples\": " + std::to_string(s < 2 ? 48 : s == 7 ? 32 : 24) +
                  ", \"intensity\": " + Number(s < 2 ? 0.1f : s == 7 ? 0.08f : 0.03f) + "}" + (s + 1 < kShotCount ? ",\n" : "\n");
    }
    Write("lights/sun_cube_lightshaft.json", shafts + "    ]\n}\n");
    // The high tier's furnace has a cube shadow map, so that the workshop's walls, machines and
    // figures stop its light. A cube map draws the casters around the light six times, out to its
    // far plane: the light's radius, for a point beyond the far plane reads as shadowed on some
    // drivers and lit on others. The radii stay short, as the cost grows with them; there the light
    // has faded to a few percent.
    constexpr float kBrazierRadius = 10, kFurnaceRadius = 14;
    // The intensities from here on are repeated as the base of the flicker tracks below, so a
    // light's brightness has to be changed in both places.
    Write("lights/brazier_shape.json", LightShape("brazier_shape", "#FF8028", 14.0f, kBrazierRadius, 1, 0, true, false));
    Write("lights/lantern_shape.json", LightShape("lantern_shape", "#FFD090", 11.0f, 12, 1, 0, false, false));
    // The hall's lamps stay low beside the sunlight through its roof; the workshop has no sun.
    Write("lights/wall_lamp_shape.json", LightShape("wall_lamp_shape", "#FFC880", 5.0f, 13, 1, 0, false, false));
    Write("lights/work_lamp_shape.json", LightShape("work_lamp_shape", "#FFC880", 12.5f, 13, 1, 0, false, false));
    Write("lights/torch_shape.json", LightShape("torch_shape", "#FF9040", 6.0f, 10, 1, 0, true, false));
    Write("lights/furnace_shape.json", LightShape("furnace_shape", "#FF5010", 25.0f, kFurnaceRadius, 1, 0, false, false));
    Write("lights/furnace_shadow_shape.json",
          LightShape("furnace_shadow_shape", "#FF5010", 25.0f, kFurnaceRadius, 1, 0, false, true));
    // Uses the same constant as the light's radius, so that the shadow's far plane can't drift
    // apart from it.
    Write("lights/furnace.json", ShadowRange(0.5f, kFurnaceRadius));
    Write("lights/spot_shape.json", LightShape("spot_shape", "#E0E8FF", 25.0f, 26, 2, 45, false, true));
    Write("lights/work_spot_shape.json", LightShape("work_spot_shape", "#FFFFFF", 28.0f, 20, 2, 40, false, true));
    // Flames flicker; the furnace breathes.
    const auto flicker = [&](const std::string& name, float base, float depth, float rate, std::uint32_t seed) {
        // Reads the noise along a straight line, time multiplied by the rate, so neighbouring
        // samples are related and the light wavers instead of jumping. The track is named after
        // the shape, not after one light.
        Track(name, SampledTrack(2, [=](float t) {
            return std::array<float, 4>{base * (1 + depth * Noise3(Vec3{t * rate, 0.5f, 0.5f}, seed)), 0, 0, 1};
        }, 0.0625f, 20.0f));
    };
    flicker("brazier_shape_intensity_track", 14.0f, 0.35f, 6, 1);
    flicker("torch_shape_intensity_track", 6.0f, 0.4f, 7, 2);
    flicker("lantern_shape_intensity_track", 11.0f, 0.15f, 3, 3);
    // Both furnace shapes get the same seed and so the same breathing in either tier.
    for (const char* shape : {"furnace_shape", "furnace_shadow_shape"}) {
        flicker(std::string(shape) + "_intensity_track", 25.0f, 0.5f, 1.2f, 4);
    }
    Write("emitters/smoke.json", Emitter(10, 300, 1.2f, 5, Vec3{0, 0.3f, 0}, 1.5f, 0, 0.6f, Vec3{0.6f, 0, 0.6f}));
    // Sparks are small, fast and fully additive, and fall; the fire below has upward gravity, so
    // its particles rise.
    Write("emitters/sparks.json", Emitter(40, 400, 0.08f, 1.2f, Vec3{0, -6, 0}, 4, 1, 1, Vec3{0.1f, 0.1f, 0.1f}));
    Write("emitters/dust.json", Emitter(6, 200, 0.4f, 4, Vec3{0, -0.05f, 0}, 0.3f, 0.1f, 0.35f, Vec3{6, 2, 6}));
    Write("emitters/fire.json", Emitter(30, 200, 0.5f, 0.9f, Vec3{0, 2.5f, 0}, 1.0f, 1, 0.9f, Vec3{0.25f, 0, 0.25f}));
}

struct Shot {
    // Eye and target move in straight lines from the first to the second point over the shot. In
    // an orbit eye0 is the centre of the circle and eye1 plays no part.
    Vec3 eye0, eye1, target0, target1;
    float fov;
    bool orbit;
};

// The position in this table is the shot's index in the environment values, the light shaft values
// and cc_track. Inserting or moving a shot means changing those tables too.
const Shot kShots[kShotCount] = {
    {{-21, 2.6f, -4}, {-12, 3, -3}, {-2, 3, 1}, {4, 3.5f, 0}, 60, false},
    {{-12, 1.2f, -9}, {-20, 1.5f, -9}, {-16, 1.5f, 0}, {-22, 2, 2}, 50, false},
    {{1, 1.8f, 0.5f}, {16, 1.8f, -0.5f}, {24, 2, 0}, {30, 2.5f, 0}, 65, false},
    {{27, 2, 0}, {32, 9, -4}, {48, 3, 0}, {50, 2, 4}, 60, false},
    {{48, 4, 0}, {48, 4, 0}, {48, 2.5f, 0}, {48, 2.5f, 0}, 55, true},
    {{80, 3.5f, -5}, {86, 4, -6}, {82, 4, -11}, {88, 3.5f, -11}, 50, false},
    {{74, 8, 10}, {80, 7, 10}, {90, 2, -4}, {88, 2, 0}, 70, false},
    {{66, 14, 18}, {52, 18, 10}, {24, 6, 0}, {28, 4, -4}, 60, false},
};

// 20000 ms over 8 shots is 2.5 s each, a whole multiple of the camera's track step.
constexpr float kShotSeconds = static_cast<float>(kPlayMs) / 1000.0f / kShotCount;

void ShotPose(float t, Vec3& eye, Vec3& target, float& fov) {
    // The limit matters at the very end: t = 20 would give shot 8, which doesn't exist, so it
    // stays at shot 7 with u = 1. For t = 6 the shot is 2 and u = (6 - 5) / 2.5 = 0.4.
    const int s = std::min(kShotCount - 1, static_cast<int>(t / kShotSeconds));
    const float u = std::min(1.0f, (t - static_cast<float>(s) * kShotSeconds) / kShotSeconds);
    const Shot& shot = kShots[s];
    if (shot.orbit) {
        // An arc of 1.1 radians at 14 m from the centre, level with it, since the offset has no
        // height.
        const float a = -0.5f + 1.1f * u;
        eye = shot.eye0 + Vec3{14 * std::cos(a), 0, 14 * std::sin(a)};
    } else {
        eye = Lerp(shot.eye0, shot.eye1, u);
    }
    target = Lerp(shot.target0, shot.target1, u);
    // Each shot closes in slowly, by 4 units of the angle over its length: 60 becomes 56.
    fov = shot.fov - 4 * u;
}

void Builder::Camera() {
    const float end = static_cast<float>(kPlayMs) / 1000.0f;
    // Must divide the shot length evenly, here into 20 steps. Only then does a cut fall between
    // two segments, where SampledTrack keeps it sharp.
    const float step = 0.125f;
    Track("cam0_position_track", SampledTrack(3, [](float t) { Vec3 e, g; float f; ShotPose(t, e, g, f); return V4(e); }, step, end));
    Track("cam0_orientation_track", SampledTrack(4, [](float t) { Vec3 e, g; float f; ShotPose(t, e, g, f); return LookQuat(e, g); }, step, end));
    Track("cam0Shape_fov_track", SampledTrack(2, [](float t) { Vec3 e, g; float f; ShotPose(t, e, g, f); return std::array<float, 4>{f, 0, 0, 1}; }, step, end));
    // The point looked at is written as its own track, from the same pose as the orientation, so
    // the two agree at the sampled times.
    Track("cam0_focus_position_track", SampledTrack(3, [](float t) { Vec3 e, g; float f; ShotPose(t, e, g, f); return V4(g); }, step, end));
    std::vector<std::pair<float, float>> cuts;
    for (int s = 0; s < kShotCount; ++s) {
        // The track's value is the shot's index and holds until the next cut.
        cuts.emplace_back(static_cast<float>(s) * kShotSeconds, static_cast<float>(s));
    }
    Track("cc_track", StepTrack(cuts));
}

// Distance fog of the final pass: it starts kFogStart metres from the eye, grows by the shot's
// density per metre and never hides more than kFogCap of the scene.
constexpr float kFogStart = 3.0f;
constexpr float kFogCap = 0.35f;

std::string ShotValues(int s, bool high) {
    // The rows below are filled by position, so the order of these fields must not change without
    // them.
    struct Values { float exposure, bloomThreshold, bloom, contrast, saturation, sky[3], skyIntensity, indirect, iblDiffuse, iblReflection, fog[3], fogDensity, dofRange, dofFocus, dofStrength, sharpen; };
    static const Values kValues[kShotCount] = {
        {-0.3f, 1.6f, 0.12f, 1.18f, 1.05f, {0.6f, 0.55f, 0.45f}, 0.004f, 0.5f, 0.15f, 0.12f, {0.14f, 0.11f, 0.08f}, 0.006f, 18, 10, 2, 0.2f},
        {-0.5f, 1.6f, 0.15f, 1.2f, 1.0f, {0.55f, 0.5f, 0.42f}, 0.003f, 0.5f, 0.15f, 0.12f, {0.13f, 0.1f, 0.08f}, 0.006f, 8, 4, 3, 0.3f},
        {-0.4f, 1.6f, 0.15f, 1.15f, 1.05f, {0.5f, 0.5f, 0.5f}, 0.003f, 0.9f, 0.3f, 0.15f, {0.12f, 0.12f, 0.13f}, 0.01f, 20, 12, 1.5f, 0.2f},
        {-0.7f, 1.8f, 0.1f, 1.1f, 1.15f, {0.58f, 0.66f, 0.8f}, 0.006f, 0.9f, 0.8f, 0.5f, {0.6f, 0.68f, 0.8f}, 0.003f, 30, 20, 1, 0.25f},
        {-0.6f, 1.8f, 0.12f, 1.12f, 1.15f, {0.6f, 0.68f, 0.82f}, 0.006f, 0.9f, 0.8f, 0.5f, {0.62f, 0.7f, 0.82f}, 0.0025f, 16, 10, 1.5f, 0.3f},
        {-0.7f, 1.6f, 0.15f, 1.2f, 1.0f, {0.5f, 0.4f, 0.35f}, 0.002f, 0.75f, 0.3f, 0.12f, {0.12f, 0.08f, 0.06f}, 0.006f, 6, 3, 3, 0.35f},
        {-0.8f, 1.6f, 0.15f, 1.18f, 1.0f, {0.5f, 0.42f, 0.36f}, 0.002f, 0.75f, 0.3f, 0.12f, {0.12f, 0.09f, 0.07f}, 0.005f, 25, 15, 1.5f, 0.25f},
        {-0.8f, 1.8f, 0.1f, 1.1f, 1.1f, {0.62f, 0.7f, 0.85f}, 0.007f, 0.9f, 0.9f, 0.6f, {0.65f, 0.72f, 0.85f}, 0.002f, 40, 30, 1, 0.2f},
    };
    const Values& v = kValues[s];
    const auto rgb = [](const float c[3]) { return "[" + Number(c[0]) + ", " + Number(c[1]) + ", " + Number(c[2]) + "]"; };
    // The high tier keeps the finer meshes about twice as far out.
    const float lod1 = high ? 40.0f : 22.0f, lod2 = high ? 90.0f : 45.0f;
    // Returns one object without a comma after it; the caller adds the comma, as JSON allows none
    // after the last entry.
    return "        {\n            \"_shot_index\": " + std::to_string(s) +
           ",\n            \"lod_values\": {\"lod1_distance\": " + Number(lod1) + ", \"lod2_distance\": " + Number(lod2) +
           "},\n            \"hdr_values\": {\"exposure_mode\": 0, \"exposure\": " + Number(v.exposure) +
           ", \"bloom_threshold\": " + Number(v.bloomThreshold) + ", \"bloom_intensity\": " + Number(v.bloom) +
           "},\n            \"color_correction_values\": {\"contrast\": " + Number(v.contrast) +
           ", \"contrast_center\": 0.5, \"saturation\": " + Number(v.saturation) +
           "},\n            \"sharpen_values\": {\"sharpen_strength\": " + Number(v.sharpen) + ", \"sharpen_limit\": 0.1}" +
           ",\n            \"gi_values\": {\"gi_sky_color\": " + rgb(v.sky) + ", \"gi_sky_intensity\": " + Number(v.skyIntensity) +
           ", \"gi_indirect_lighting_factor\": " + Number(v.indirect) + ", \"gi_ibl_diffuse_intensity\": " + Number(v.iblDiffuse) +
           ", \"gi_ibl_reflection_intensity\": " + Number(v.iblReflection) +
           "},\n            \"fog_values\": {\"fog_color\": [" + Number(v.fog[0]) + ", " + Number(v.fog[1]) + ", " + Number(v.fog[2]) +
           ", 1], \"fog_parameters1\": [1, " + Number(kFogStart) + ", " + Number(v.fogDensity) + ", " + Number(kFogCap) +
           "], \"fog_parameters2\": [1, 0, 0, 1]}" +
           ",\n            \"dof_values\": {\"dof_range\": " + Number(v.dofRange) + ", \"dof_focus_range\": " + Number(v.dofFocus) +
           ", \"dof_function\": " + std::to_string(s % 2) + ", \"dof_strength\": " + Number(v.dofStrength) + "}\n        }";
}

void Builder::Environment() {
    for (const bool high : {false, true}) {
        std::string text = "{\n    \"global_values\": {\n        \"sky_values\": {\"sky_format\": 1, \"sky_texture\": \"sky.png\"},\n"
                           "        \"is_per_shot_mode\": true\n    },\n    \"shot_values\": [\n";
        for (int s = 0; s < kShotCount; ++s) {
            text += ShotValues(s, high) + (s + 1 < kShotCount ? ",\n" : "\n");
        }
        Write(high ? "scene5_high/environment.json" : "environment.json", text + "    ]\n}\n");
    }
    // Irradiance probes over the rooms, each with the box it stands for: the boxes overlap and
    // reach past the walls, so that walls and ceilings lie inside a probe's full weight.
    std::vector<std::pair<Vec3, Vec3>> probes;
    // Centres 8 m apart with half extents of 8 overlap by half: the first box covers x -36 to -20,
    // the second -28 to -12. The first also passes the wall at -32, and 2.5 + 12 passes the
    // ceiling at 12.
    for (int i = 0; i < 4; ++i) {
        for (const float z : {-6.0f, 6.0f}) probes.push_back({Vec3{-28.0f + 8.0f * static_cast<float>(i), 2.5f, z}, Vec3{8, 12, 10}});
    }
    for (int i = 0; i < 3; ++i) probes.push_back({Vec3{4.0f + 8.0f * static_cast<float>(i), 2.5f, 0}, Vec3{7, 12, 7}});
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) probes.push_back({Vec3{30.0f + 12.0f * static_cast<float>(i), 3, -16.0f + 16.0f * static_cast<float>(j)}, Vec3{10, 20, 12}});
    }
    // Together with the hall's 8, the passage's 3 and the courtyard's 12 these 6 make 29 probes.
    for (int i = 0; i < 3; ++i) {
        for (const float z : {-6.0f, 6.0f}) probes.push_back({Vec3{76.0f + 8.0f * static_cast<float>(i), 2.5f, z}, Vec3{7, 12, 10}});
    }
    std::string position, half;
    // Both lists are built in one loop so that entry n in each belongs to the same probe.
    for (const auto& [p, h] : probes) {
        position += std::string(position.empty() ? "" : ", ") + "[" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + "]";
        half += std::string(half.empty() ? "" : ", ") + "[" + Number(h.x) + ", " + Number(h.y) + ", " + Number(h.z) + "]";
    }
    Write("probes.json", "{\n    \"position\": [" + position + "],\n    \"sampling_pos\": [" + position + "],\n    \"half_extent\": [" + half + "]\n}\n");
}

void Builder::Settings() {
    // The play time is written out here and below and has to equal kPlayMs.
    Write("scene5_normal/scene_5.xml",
          "<ORQ_SCENE_SETTINGS><tier>normal</tier><play_time>20000</play_time><shadowmap_size>1024</shadowmap_size>"
          "<envmap_size>128</envmap_size></ORQ_SCENE_SETTINGS>\n");
    Write("scene5_high/scene_5.xml",
          "<ORQ_SCENE_SETTINGS><tier>high</tier><datapath>scene5_high/</datapath><play_time>20000</play_time>"
          "<shadowmap_size>2048</shadowmap_size><envmap_size>256</envmap_size></ORQ_SCENE_SETTINGS>\n");
}

} // namespace

void RunJobs(const std::vector<std::function<void()>>& jobs) {
    // hardware_concurrency may return 0 when the number is unknown, so at least one worker is
    // kept.
    const std::size_t workers = std::min<std::size_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::exception_ptr> errors(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            // Worker w takes every job whose index leaves w when divided by the number of workers,
            // so no counter or lock is shared. With six jobs on four threads worker 0 runs jobs 0
            // and 4. A long job delays those behind it on the same thread, as nothing is handed
            // over.
            for (std::size_t i = w; i < jobs.size(); i += workers) {
                try {
                    jobs[i]();
                } catch (...) {
                    // An exception that left the thread's function would end the program. It is
                    // kept in the job's own slot, which no other thread writes, and the remaining
                    // jobs still run.
                    errors[i] = std::current_exception();
                }
            }
        });
    }
    // The slots may be read only after all threads have ended. Going through them by index makes
    // the reported failure independent of which thread was faster.
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

// A rectangle whose corners run around it in order (a portal's outline is its vertex list):
// corner, corner + u, corner + u + v, corner + v.
std::string RectBytes(Vec3 corner, Vec3 u, Vec3 v) {
    Mesh m;
    m.positions = {corner, corner + u, corner + u + v, corner + v};
    m.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Two triangles that share the diagonal and wind the same way as the outline.
    m.indices = {0, 1, 2, 0, 2, 3};
    Finish(m);
    return GeometryBytes(m);
}

// A box facing inwards, one quad per face; set 0 places each face in a cell of a 3 x 2 atlas.
std::string HullBytes(Vec3 lo, Vec3 hi, bool atlas) {
    Mesh m;
    const Vec3 d = hi - lo;
    const Vec3 X{d.x, 0, 0}, Y{0, d.y, 0}, Z{0, 0, d.z};
    // Each face is a corner and two sides, ordered so that the first side crossed with the second
    // points into the box: X then Y on the low z face gives +z, Y then X on the high z face gives
    // -z.
    const Vec3 faces[6][3] = {{lo, X, Y}, {lo + Z, Y, X}, {lo, Y, Z}, {lo + X, Z, Y}, {lo, Z, X}, {lo + Y, X, Z}};
    for (int f = 0; f < 6; ++f) {
        const Vec3 c = faces[f][0], u = faces[f][1], v = faces[f][2];
        // AddSurface appends to the mesh, so the face's own vertices are those from here on.
        const std::size_t first = m.positions.size();
        AddSurface(m, [&](float a, float b) { return c + u * a + v * b; }, 1, 1, 1, 1);
        if (atlas) {
            for (std::size_t i = first; i < m.positions.size(); ++i) {
                // The face number gives the column (f % 3) and the row (f / 3, a whole-number
                // division). Face 4 lies in column 1, row 1, so its corner (0, 0) moves to (1/3,
                // 1/2) and (1, 1) to (2/3, 1).
                m.uv0[i] = {(static_cast<float>(f % 3) + m.uv0[i][0]) / 3.0f, (static_cast<float>(f / 3) + m.uv0[i][1]) / 2.0f};
            }
        }
    }
    Finish(m);
    return GeometryBytes(m);
}

void GenerateShippedScene(const fs::path& out, const fs::path& ibl) {
    // Deletes the whole output folder first, so files of an earlier run can't linger. The folder
    // must hold nothing else of value, and the cube map must not lie inside it, since it is copied
    // only at the end.
    fs::remove_all(out);
    Builder builder(out);
    // Has to come before Rooms, which reads the placements. The other steps don't depend on each
    // other's results.
    builder.Layout();
    builder.Rooms();
    builder.Materials();
    builder.Actors();
    builder.Camera();
    builder.Environment();
    builder.Settings();
    builder.Meshes();
    builder.Textures();
    // Comes after the steps above because copy_file doesn't create the output folder; they do.
    fs::copy_file(ibl, out / "ibl.pvr", fs::copy_options::overwrite_existing);
}

} // namespace Shipped

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qxc_scenegen_shipped <output folder> <ibl cube map>\n");
        // Exit code 2 stands for wrong arguments and 1 for a failure while writing, so a calling
        // script can tell them apart.
        return 2;
    }
    try {
        Shipped::GenerateShippedScene(argv[1], argv[2]);
    } catch (const std::exception& error) {
        // Failures inside worker threads arrive here too, as RunJobs throws them again on the main
        // thread; the file system's own errors are also std::exception.
        std::fprintf(stderr, "qxc_scenegen_shipped: %s\n", error.what());
        return 1;
    }
    return 0;
}
