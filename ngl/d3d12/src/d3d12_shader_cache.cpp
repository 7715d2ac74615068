/*
 * Compiles HLSL source to bytecode at most once per key while it succeeds, and hands out pointers
 * to blobs the cache keeps. Compile looks up the key under the mutex, marks it as in progress,
 * compiles without the lock, then stores the result and wakes the waiting threads. m_mutex guards
 * both the finished code and the set of keys in progress.
 */
#include "d3d12_shader_cache.h"

#include <sstream>

#include "ngl/ngl_table.h"

namespace D3D12_backend {

namespace {

// Numbered compiler warnings ("warning X3571: pow(f, e) ...", "warning X4714: sum of temp
// registers ...") are what the generated shaders raise without anything being wrong.
bool IsKnownWarning(const std::string& message)
{
    return message.find("warning X") != std::string::npos;
}

void LogCompilerMessage(const char* header, const std::string& source, const std::string& message)
{
    NGL_log_callback("%s", header);
    std::istringstream lines(source);
    std::string line;
    // Lines are numbered from 1 to match the line numbers in the compiler's messages.
    for (int number = 1; std::getline(lines, line); ++number)
        NGL_log_callback("%d: %s", number, line.c_str());
    NGL_log_callback("%s", message.c_str());
}

}  // namespace

uint64_t D3D12_shader_cache::Key(const std::string& source, const std::string& entry_point, const std::string& profile)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::string* part : {&entry_point, &profile, &source}) {
        // Reading bytes as unsigned keeps characters above 127 from being sign-extended into the
        // upper bits of the hash.
        for (unsigned char byte : *part) {
            hash ^= byte;
            hash *= 0x100000001b3ull;
        }
        // The separator keeps neighbouring parts apart: without it, "ab" with "c" would hash like
        // "a" with "bc".
        if (part != &source) {
            hash ^= static_cast<unsigned char>('_');
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

ID3DBlob* D3D12_shader_cache::Compile(const std::string& source, const std::string& entry_point,
                                      const std::string& profile)
{
    const uint64_t key = Key(source, entry_point, profile);
    {
        std::unique_lock lock(m_mutex);
        // After a failed compile a waiter finds no code below, so it marks the key itself and
        // tries again.
        m_compiled.wait(lock, [&] { return m_compiling.count(key) == 0; });
        const auto found = m_code.find(key);
        if (found != m_code.end()) {
            // Inserting other keys does not move map nodes and no entry is erased, so the iterator
            // stays valid while the log callback runs outside the lock.
            lock.unlock();
            NGL_log_callback("Shader loaded from cache");
            return found->second.Get();
        }
        m_compiling.insert(key);
    }

    ComPtr<ID3DBlob> code;
    ComPtr<ID3DBlob> messages;
    // The returned status is not read; a null code blob is what marks failure from here on.
    D3DCompile(source.data(), source.size(), nullptr, nullptr, nullptr, entry_point.c_str(), profile.c_str(), 0, 0,
               &code, &messages);
    if (messages && messages->GetBufferSize() > 0) {
        const char* text = static_cast<const char*>(messages->GetBufferPointer());
        const std::string message(text, text + messages->GetBufferSize());
        if (!code)
            LogCompilerMessage("=====SHADER COMPILE ERROR=====\n", source, message);
        else if (!IsKnownWarning(message))
            LogCompilerMessage("=====SHADER COMPILE WARNING=====\n", source, message);
    }

    std::lock_guard lock(m_mutex);
    m_compiling.erase(key);
    // Waiters may be waiting for different keys, so all are woken and each checks its own.
    m_compiled.notify_all();
    if (!code)
        return nullptr;
    ID3DBlob* stored = code.Get();
    m_code[key] = std::move(code);
    return stored;
}

}  // namespace D3D12_backend
