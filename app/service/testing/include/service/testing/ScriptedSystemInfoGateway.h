#pragma once
// A gateway that answers what it was given, for tests and tools without device collectors.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/SystemInfoGateway.h"

class ScriptedSystemInfoGateway : public SystemInfoGateway {
public:
    std::vector<Configuration> configurations;
    sysinf::SystemInfo systemInfo;
    sysinf::PropertyMap properties;
    std::vector<SystemInfoItem> items;
    std::map<std::string, std::string> restrictions;
    int collectCount = 0;

    void collect() override { ++collectCount; }
    sysinf::PropertyMap getProperties() override { return properties; }
    sysinf::SystemInfo getSystemInfo() override { return systemInfo; }
    void updateFromProperties(const sysinf::PropertyMap& updated) override { properties = updated; }
    std::vector<SystemInfoItem> getSystemInfoItems(const std::string& imagePrefix) override {
        std::vector<SystemInfoItem> result = items;
        for (SystemInfoItem& item : result) {
            item.imagePrefix = imagePrefix;
        }
        return result;
    }
    std::vector<Configuration> getConfigurations() override { return configurations; }
    std::map<std::string, std::string> getRestrictions(const sysinf::PropertyMap&) override { return restrictions; }
};

// A machine with llvmpipe's OpenGL 4.5 and lavapipe's Vulkan 1.3 as one enabled configuration,
// "Software renderer"; the empty device texts let the Vulkan back end take the first device.
std::unique_ptr<ScriptedSystemInfoGateway> softwareRendererDevice();
