// D3D12_shader_cache: every stage the back end compiled, keyed by a 64-bit FNV-1a hash of entry
// point, profile and source text. The cache owns the code; failures are not kept.
#pragma once

#include <d3dcompiler.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "d3d12_com.h"

namespace D3D12_backend {

class D3D12_shader_cache
{
public:
    // The compiled code (owned by the cache), or null after a compile error, which is logged with
    // the numbered source. A key another thread is compiling is waited for, not compiled twice.
    ID3DBlob* Compile(const std::string& source, const std::string& entry_point, const std::string& profile);

    // FNV-1a over entry point, "_", profile, "_", source.
    static uint64_t Key(const std::string& source, const std::string& entry_point, const std::string& profile);

private:
    std::mutex m_mutex;
    std::condition_variable m_compiled;
    std::set<uint64_t> m_compiling;
    std::map<uint64_t, ComPtr<ID3DBlob>> m_code;
};

}  // namespace D3D12_backend
