/*
 * Builds the gateway's one configuration by hand from two API definitions.
 */
#include "service/testing/ScriptedSystemInfoGateway.h"

std::unique_ptr<ScriptedSystemInfoGateway> softwareRendererDevice() {
    auto gateway = std::make_unique<ScriptedSystemInfoGateway>();
    tfw::ApiDefinition gl;
    gl.type = tfw::ApiDefinition::GL;
    gl.major = 4;
    gl.minor = 5;
    gl.device = "";
    tfw::ApiDefinition vulkan;
    vulkan.type = tfw::ApiDefinition::VULKAN;
    vulkan.major = 1;
    vulkan.minor = 3;
    vulkan.device = "";
    Configuration configuration;
    configuration.setName("Software renderer");
    configuration.setApiDefinitions({gl, vulkan});
    configuration.setEnabled(true);
    // getConfigurations() hands out this list, and collect() leaves it as it is; the gateway's
    // system info, properties, items and restrictions keep their defaults.
    gateway->configurations = {configuration};
    return gateway;
}
