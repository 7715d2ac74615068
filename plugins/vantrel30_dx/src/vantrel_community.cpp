/*
 * Wraps a test's life in two service reports: init sends the begin report and sets the test up,
 * and run plays it and sends the end report. When setup fails, init sends the end report itself
 * and returns false. CreateTest supplies the test object, with specialisations for the two
 * wrappers that need an Engine2 inside them.
 */
#include "vantrel30_dx/vantrel_community.h"

#include <linkmoor/services.h>
#include <testfw/result.h>

#include "dx11tests/alu_test.h"
#include "dx11tests/battery_test.h"
#include "dx11tests/compressed_fill_test.h"
#include "dx11tests/cpu_overhead_test.h"
#include "dx11tests/engine2.h"
#include "dx11tests/quality_match.h"
#include "dx11tests/ui_test.h"

namespace {

const char* const kNetworkError = "NETWORK_ERROR";
const char* const kInitFailed = "INIT_FAILED";

} // namespace

template <typename T>
bool VantrelCommunityA<T>::init() {
    linkmoor::Services* services = linkmoor::Services::instance();
    // The order of the operands matters: with the services disabled no report is attempted, and
    // the result is the same network error as for a refused one.
    if (!services->enabled || !services->testBegin(this->config()).good()) {
        this->ErrorResult(kNetworkError, tfw::Result::FAILED);
        return false;
    }
    if (this->SetUpTest()) {
        return true;
    }
    // A result built by the initialisation names the test's own error and stays.
    if (!this->HasResult()) {
        // Cancelling also makes the setup fail, so it is told apart here to avoid being reported
        // as INIT_FAILED.
        if (this->isCancelled()) {
            this->ErrorResult("", tfw::Result::CANCELLED);
        } else {
            this->ErrorResult(kInitFailed, tfw::Result::FAILED);
        }
    }
    // The run does not count either way; the service only hears how it ended.
    services->endTest(this->result());
    return false;
}

template <typename T>
void VantrelCommunityA<T>::run() {
    // The qualified name calls the base frame loop directly. It must finish first, because the end
    // report carries the result it builds.
    Vantrel::run();
    linkmoor::Services* services = linkmoor::Services::instance();
    if (!services->enabled || !services->endTest(this->result()).good()) {
        this->ErrorResult(kNetworkError, tfw::Result::FAILED);
    }
}

template <>
std::unique_ptr<ORQ::TestBase> VantrelCommunityA<BatteryTestA<Engine2>>::CreateTest(ORQ::GlobalsSetup& setup) {
    auto engine = std::make_unique<Engine2>(&setup);
    // The engine is passed as a plain pointer and released only after the wrapper exists. If the
    // constructor throws, the unique_ptr still frees the engine.
    auto battery = std::make_unique<BatteryTestA<Engine2>>(&setup, engine.get(),
                                                          BatteryTest::LoopCountOf(*setup.GetDescriptor()));
    static_cast<void>(engine.release());
    return battery;
}

template <>
std::unique_ptr<ORQ::TestBase> VantrelCommunityA<QualityMatchA<Engine2>>::CreateTest(ORQ::GlobalsSetup& setup) {
    auto engine = std::make_unique<Engine2>(&setup);
    auto match = std::make_unique<QualityMatchA<Engine2>>(&setup, engine.get(), "", false);
    static_cast<void>(engine.release());
    return match;
}

// The member bodies live in this source file and the header declares these instantiations extern,
// so other units link to the ones made here. A new test type needs a line in both places. They
// must also stay below the CreateTest specialisations, which have to be declared before they are
// used.
template class VantrelCommunityA<ALUTest>;
template class VantrelCommunityA<UITest>;
template class VantrelCommunityA<CPUOverheadTest>;
template class VantrelCommunityA<CompressedFillTest>;
template class VantrelCommunityA<Engine2>;
template class VantrelCommunityA<BatteryTestA<Engine2>>;
template class VantrelCommunityA<QualityMatchA<Engine2>>;
