/*
 * Fills index buffer 1 from a cache file when a valid one is found, and otherwise simplifies index
 * buffer 0 and stores the result for later loads. The cache holds bare indices and records neither
 * the threshold nor the vertex order, so a change to either calls for deleting the old cache
 * files.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "qxc/file.h"
#include "qxc/mesh3.h"
#include "qxc/os.h"
#include "qxc/quadric_simplifier.h"

namespace QXC {

namespace {

// Invalid means that the file opened but failed a check, which makes BuildLOD go on to rebuild it.
enum class CacheRead { Filled, Invalid, Unopened };

// A cache holds N (u32) and N u16 indices, each below the vertex count.
CacheRead ReadCache(const std::string& cacheName, std::size_t vertexCount, std::vector<std::uint16_t>& out) {
    AssetFile file(cacheName, true);
    if (file.GetError() != File::kOk || !file.Opened()) {
        return CacheRead::Unopened;
    }
    const char* bytes = file.GetBuffer();
    const std::int32_t length = file.GetLength();
    const char* reason = nullptr;
    std::uint32_t count = 0;
    if (!bytes || length < 4) {
        reason = "file ends before the index count";
    } else {
        std::memcpy(&count, bytes, 4);
        // A 10-byte file has 6 bytes after the count, so a count of 3 passes and 4 is refused.
        // Extra bytes at the end are accepted.
        if (std::uint64_t{count} * 2 > static_cast<std::uint64_t>(length - 4)) {
            reason = "index count past the end of the file";
        }
    }
    std::vector<std::uint16_t> indices;
    if (!reason) {
        indices.resize(count);
        if (count > 0) {
            std::memcpy(indices.data(), bytes + 4, std::size_t{count} * 2);
        }
        for (std::uint16_t index : indices) {
            if (index >= vertexCount) {
                reason = "index out of range";
                break;
            }
        }
    }
    if (reason) {
        if (g_os) {
            g_os->Log("!!!error: invalid level-of-detail cache %s: %s", cacheName.c_str(), reason);
        }
        return CacheRead::Invalid;
    }
    // Handed over only after all checks, so a refused cache leaves the caller's buffer untouched.
    out.swap(indices);
    return CacheRead::Filled;
}

void WriteCache(const std::string& cacheName, const std::vector<std::uint16_t>& indices) {
    const std::string path = File::GetWritePath() + cacheName;
    bool written = false;
    {
        // The enclosing block ends this object's lifetime before the path is removed below.
        File file(path, File::kWrite, File::kDataPaths, true);
        if (file.Opened()) {
            const std::uint32_t count = static_cast<std::uint32_t>(indices.size());
            written = file.Write(&count, 4, 1) == 1 &&
                      (indices.empty() || file.Write(indices.data(), 2, indices.size()) == indices.size()) &&
                      file.Flush();
        }
        if (!file.Opened()) {
            if (g_os) {
                g_os->Log("!!!error: can not write level-of-detail cache %s", path.c_str());
            }
            return;
        }
    }
    if (!written) {
        // A partly written cache is deleted so that a later load does not find it.
        std::remove(path.c_str());
        if (g_os) {
            g_os->Log("!!!error: can not write level-of-detail cache %s", path.c_str());
        }
    }
}

} // namespace

void Mesh3::BuildLOD(float threshold) {
    const std::string cacheName = name + ".lod";
    // An unsafe name only rules out reading and writing the cache; the reduced buffer is still
    // built.
    const bool cacheAllowed = File::IsSafeRelativeName(cacheName);
    if (!cacheAllowed && g_os) {
        g_os->Log("!!!error: unsafe level-of-detail cache name %s", cacheName.c_str());
    }
    if (cacheAllowed && File::Exists(cacheName)) {
        const CacheRead read = ReadCache(cacheName, positions.size(), indexBuffers[1]);
        if (read != CacheRead::Invalid) {
            return;
        }
    }

    QuadricSimplifier simplifier;
    if (!simplifier.Build(indexBuffers[0], positions)) {
        indexBuffers[1] = indexBuffers[0];
        return;
    }
    simplifier.Simplify(threshold);
    indexBuffers[1] = simplifier.Output();
    if (cacheAllowed) {
        WriteCache(cacheName, indexBuffers[1]);
    }
}

} // namespace QXC
