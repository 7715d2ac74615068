#pragma once
// Test support: a scene material whose shader creation only records what it was asked for, so
// that tests can check the files and defines a material chooses. It hands out distinct opaque
// shader pointers that must not be dereferenced, and fails the creations it is told to.

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "dx11tests/qxr_material.h"

namespace QXR::Testing {

struct ShaderRequest {
    std::string vertexFile;
    std::string pixelFile;
    DefineSet defines;
    // What CreateShader returned.
    Shader* shader = nullptr;
};

class RecordingMaterial : public Material {
public:
    explicit RecordingMaterial(const std::string& name) : Material(name) {}

    // Records the request; null with `failureStatus` for the request numbers (counted from 0 over
    // the material's life) in `failingRequests`, otherwise a new opaque pointer.
    Shader* CreateShader(const std::string& vertexFile, const std::string& pixelFile, const DefineSet& defines,
                         int& status) override;

    std::vector<ShaderRequest> requests;
    std::set<std::size_t> failingRequests;
    // 0 models a creation that fails without saying why.
    int failureStatus = 2;

private:
    std::deque<char> tokens_;
};

} // namespace QXR::Testing
