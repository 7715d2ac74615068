// Drivers and layers keep shader caches under XDG_CACHE_HOME; a test process gets a fresh
// folder of its own, so runs share no state. Removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline void UsePrivateDriverCache()
{
    struct Folder
    {
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "qxs_driver_cache_XXXXXX").string();
            if (mkdtemp(pattern.data())) {
                path = pattern;
                setenv("XDG_CACHE_HOME", path.c_str(), 1);
            }
        }
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    };
    static Folder folder;
}
