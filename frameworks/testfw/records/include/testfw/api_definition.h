#pragma once
// One graphics or compute programming interface at a version, with its extensions.

#include <cstdint>
#include <string>
#include <vector>

#include "testfw/serializable.h"

namespace tfw {

class ApiDefinition : public Serializable {
public:
    // One bit per interface kind; not the graphics context types of the user interface.
    enum Type : int32_t {
        GL = 1,
        ES = 2,
        DX = 4,
        METAL = 8,
        CL = 16,
        RS = 32,
        CUDA = 64,
        VULKAN = 128,
        DX12 = 256,
        NOT_DEFINED = 512,
    };

    ApiDefinition() = default;
    ApiDefinition(Type type, int32_t major, int32_t minor, std::vector<std::string> extensions = {});
    // The defaults, then fromJSON; its failures pass through.
    explicit ApiDefinition(const hexrt::JsonValue& value);

    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    // Takes the first two whole numbers of a version text ("4.6.0 NVIDIA 451.48" gives 4 and 6);
    // a member without a number in the text keeps its value.
    void parseVersion(const std::string& version);

    // True when this definition meets `required`: same kind and a higher version, or the same
    // version with every required extension present.
    bool satisfies(const ApiDefinition& required) const;

    // Exact, case-sensitive; throws std::runtime_error "Incorrect api type string" otherwise.
    static Type typeFromString(const std::string& text);
    // Empty for a value that is not exactly one kind.
    static std::string typeToString(Type type);

    Type type = GL;
    int32_t major = -1;  // -1: no version given
    int32_t minor = -1;
    // The device that offers the interface and its index in the device information; carried by
    // copies, never in JSON.
    std::string device = "no device";
    int32_t device_index = -1;
    std::vector<std::string> extensions;
};

} // namespace tfw
