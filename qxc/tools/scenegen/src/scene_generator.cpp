#include "qxc/scene_generator.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/mesh_fixture_writers.h"
#include "qxc/testing/track_writer.h"

namespace QXC::SceneGen {

namespace fs = std::filesystem;

namespace {

const char* const kBinaryList = "binaries.txt";

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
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

std::string Png(int red, int green, int blue) {
    Testing::PngFixture png;
    png.width = 2;
    png.height = 2;
    for (int i = 0; i < 4; ++i) {
        png.rows.insert(png.rows.end(), {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                         static_cast<std::uint8_t>(blue)});
    }
    return Testing::MakePng(png);
}

std::string Tga(int red, int green, int blue) {
    Testing::TgaFixture tga;
    tga.width = 2;
    tga.height = 2;
    for (int i = 0; i < 4; ++i) {
        tga.pixels.insert(tga.pixels.end(), {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                                             static_cast<std::uint8_t>(red)});
    }
    return Testing::MakeTga(tga);
}

// Paths stay inside the output folder.
fs::path Inside(const fs::path& output, const std::string& relative, const std::string& where) {
    const fs::path path(relative);
    if (relative.empty() || path.is_absolute() ||
        std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; })) {
        throw std::runtime_error(where + ": path outside the scene: " + relative);
    }
    return output / path;
}

void WriteBinaries(const fs::path& list, const fs::path& output) {
    std::ifstream in(list);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = list.string() + ":" + std::to_string(number);
        std::istringstream fields(line);
        std::string kind;
        std::string relative;
        if (!(fields >> kind) || kind[0] == '#') {
            continue;
        }
        fields >> relative;
        const fs::path path = Inside(output, relative, where);
        float v[4] = {0, 0, 0, 1};
        const int count = kind == "track" ? 4 : 3;
        for (int i = 0; i < count; ++i) {
            if (!(fields >> v[i])) {
                throw std::runtime_error(where + ": expected " + std::to_string(count) + " numbers");
            }
        }
        if (kind == "quad") {
            WriteBytes(path, Quad(Vector3(v[0], v[1], v[2])));
        } else if (kind == "track") {
            WriteBytes(path, Testing::TrackTree::Leaf({.type = 0, .first = Vector4(v[0], v[1], v[2], v[3])}).Bytes());
        } else if (kind == "png") {
            WriteBytes(path, Png(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])));
        } else if (kind == "tga") {
            WriteBytes(path, Tga(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])));
        } else {
            throw std::runtime_error(where + ": unknown kind " + kind);
        }
    }
}

void AddScaleRooms(const fs::path& output, int scale) {
    std::string rooms = ReadBytes(output / "rooms.txt");
    for (int i = 0; i < scale; ++i) {
        const std::string name = "scale" + std::to_string(i);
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
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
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
