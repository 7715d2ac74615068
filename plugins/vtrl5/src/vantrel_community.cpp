/*
 * A run stands only if the service accepts a begin report before the scene loads and an end report
 * after the loop. InitScene sends the first and run the second, and if either does not go through,
 * the result becomes NETWORK_ERROR. A scene that fails to start is reported as the end straight
 * from InitScene.
 */
#include "vtrl5/vantrel_community.h"

#include "linkmoor/services.h"
#include "testfw/result.h"

namespace VTRL {

namespace {

const char* const kNetworkError = "NETWORK_ERROR";
const char* const kInitFailed = "INIT_FAILED";

} // namespace

template <typename Test>
QXC::QXC_Status VantrelCommunityA<Test>::InitScene() {
    linkmoor::Services* services = linkmoor::Services::instance();
    if (!services->enabled || !services->testBegin(this->config()).good()) {
        this->MakeErrorResult(kNetworkError, tfw::Result::FAILED);
        return kNetworkErrorCode;
    }
    const QXC::QXC_Status status = Test::InitScene();
    if (status == QXC::QXC_OK) {
        return status;
    }
    // The result has to be built before endTest below, which sends it.
    if (this->isCancelled()) {
        this->MakeErrorResult("", tfw::Result::CANCELLED);
    } else {
        this->MakeErrorResult(kInitFailed, tfw::Result::FAILED);
    }
    // The run does not count either way; the service only hears how it ended.
    services->endTest(this->result());
    return status;
}

template <typename Test>
void VantrelCommunityA<Test>::run() {
    Test::run();
    linkmoor::Services* services = linkmoor::Services::instance();
    if (!services->enabled || !services->endTest(this->result()).good()) {
        this->MakeErrorResult(kNetworkError, tfw::Result::FAILED);
    }
}

template class VantrelCommunityA<Vtrl5>;

} // namespace VTRL
