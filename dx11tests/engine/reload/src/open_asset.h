#pragma once
// Opening a scene file for the reload without exceptions.

#include <memory>
#include <string>

#include "qxc/file.h"
#include "qxc/io_exception.h"

namespace QXR {

// The file found by the data-path search; null when it is missing or there is no read root.
inline std::unique_ptr<QXC::AssetFile> OpenAsset(const std::string& name) {
    try {
        auto file = std::make_unique<QXC::AssetFile>(name, true);
        return file->Opened() ? std::move(file) : nullptr;
    } catch (const QXC::IOException&) {
        return nullptr;
    }
}

} // namespace QXR
