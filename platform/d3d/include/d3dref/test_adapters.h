#pragma once
// The explicit test switch of the reference device: adapters that CreateDXGIFactory1 enumerates
// in place of the machine's (which has none), each with the identity, memory sizes, feature
// levels and capability answers a test sets. Only tests call this.

#include <d3d11.h>

#include <map>
#include <set>
#include <vector>

namespace d3dref {

struct TestAdapter {
    // Description, ids, LUID, memory sizes and flags as GetDesc1 gives them. Not flagged as
    // software, so it stands for a hardware adapter.
    DXGI_ADAPTER_DESC1 desc{};
    // The highest feature level a device on this adapter is granted; levels above it are refused.
    D3D_FEATURE_LEVEL maxFeatureLevel = D3D_FEATURE_LEVEL_11_1;
    // False: D3D11CreateDevice fails on this adapter at every level.
    bool createsDevices = true;
    // CheckFeatureSupport answers by feature: the leading bytes of the caller's block (the rest
    // stays 0). A feature without an answer reads all zero.
    std::map<D3D11_FEATURE, std::vector<UINT>> answers;
    // Features whose query fails with E_FAIL.
    std::set<D3D11_FEATURE> failing;
};

// Replaces the adapters of factories created from now on; an empty list restores the machine's.
void setTestAdapters(std::vector<TestAdapter> adapters);

} // namespace d3dref
