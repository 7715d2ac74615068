#pragma once
// The capability queries of the Direct3D collector, table by table, over a query function so
// that the tables are independent of the device that answers them.

#include "systeminfo/api_records.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sysinf {

// CheckFeatureSupport of a device: feature number, zeroed data block, its size; negative on failure.
using FeatureQuery = std::function<int32_t(int32_t feature, void* data, uint32_t size)>;

void addTextFeature(DXDeviceInfo& info, const std::string& name, const std::string& text);
void addFlagFeature(DXDeviceInfo& info, const std::string& name, uint32_t value);
void addNumberFeature(DXDeviceInfo& info, const std::string& name, uint32_t value);

// Both outputs 0 first; the version of a known level.
void featureLevelVersion(uint32_t featureLevel, int32_t& major, int32_t& minor);

// UTF-16 units up to the first zero (or `length`), each encoded by itself in one to three bytes.
std::string toUtf8(const wchar_t* text, size_t length);

// The Direct3D 11 queries in their order; a failing query appends nothing.
void appendD3D11Features(DXDeviceInfo& info, const FeatureQuery& query);

// The Direct3D 12 queries in their order, the feature-levels query last; returns the highest
// supported level (11_0 when that query fails).
uint32_t appendD3D12Features(DXDeviceInfo& info, const FeatureQuery& query);

} // namespace sysinf
