// A second process for the session tests: uses the stored session of a data folder.
//
//   linkmoor_session_probe <folder> stored-name     prints the stored user name
//   linkmoor_session_probe <folder> logout          exits with the status code
//   linkmoor_session_probe <folder> begin <text>    sends a begin report, exits with the status code

#include <cstdio>
#include <string>

#include "linkmoor/services.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        return 100;
    }
    const std::string folder = argv[1];
    const std::string command = argv[2];
    linkmoor::Services* services = linkmoor::Services::instance();
    if (!services->initialize(folder, folder, linkmoor::Proxy())) {
        return 101;
    }
    if (command == "stored-name") {
        std::printf("%s", services->getStoredUserName().c_str());
        return 0;
    }
    if (command == "logout") {
        return services->logout().code();
    }
    if (command == "begin" && argc == 4) {
        return services->testBegin(argv[3]).code();
    }
    return 100;
}
