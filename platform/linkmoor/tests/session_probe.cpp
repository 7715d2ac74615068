// A second process for the session tests: uses the stored session of a data folder.
//
//   linkmoor_session_probe <folder> stored-name     prints the stored user name
//   linkmoor_session_probe <folder> logout          prints the status code; exits 0 when it is 0, else 1
//   linkmoor_session_probe <folder> begin <text>    sends a begin report; prints and exits as logout

#include <cstdio>
#include <string>

#include "linkmoor/services.h"

namespace {

// Exit statuses hold 8 bits, so the client's own codes (256 and up) would read as success.
int report(const linkmoor::Status& status) {
    std::printf("%d", static_cast<int>(status.code()));
    return status.good() ? 0 : 1;
}

} // namespace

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
        return report(services->logout());
    }
    if (command == "begin" && argc == 4) {
        return report(services->testBegin(argv[3]));
    }
    return 100;
}
