#pragma once
// Where the management layer reads the machine from: a root folder holding proc/, sys/, etc/
// and usr/ as the live system lays them out ("/" for the real machine, a fixture tree in
// tests), the processor architecture that uname reports and the X display of the desktop.

#include <filesystem>
#include <string>

namespace wmi {

struct Sources {
    std::filesystem::path root;
    // As uname's machine field: "x86_64", "aarch64", "i686" ...
    std::string machine;
    // The X display whose screens form the desktop ("" for none; the host's is $DISPLAY).
    std::string xDisplay = {};

    // The running machine.
    static Sources host();
};

} // namespace wmi
