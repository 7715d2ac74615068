/*
 * Records shader requests and answers them with a distinct pointer or a chosen failure.
 */
#include "dx11tests/testing/recording_material.h"

namespace QXR::Testing {

Shader* RecordingMaterial::CreateShader(const std::string& vertexFile, const std::string& pixelFile,
                                        const DefineSet& defines, int& status) {
    Shader* shader = nullptr;
    // The size before the push is this request's number.
    if (failingRequests.count(requests.size()) != 0) {
        status = failureStatus;
    } else {
        // Growing a deque at its end leaves earlier elements in place.
        tokens_.emplace_back();
        // Never dereferenced: only its identity matters to the tests.
        shader = reinterpret_cast<Shader*>(&tokens_.back());
    }
    requests.push_back({vertexFile, pixelFile, defines, shader});
    return shader;
}

} // namespace QXR::Testing
