#pragma once
// The exported tests: the adapter around one test of type T, with the begin report (the test
// description, sent before the host context is touched) and the end report (the result group) to
// the community service. A run counts only when the service accepts both; otherwise the result is
// FAILED "NETWORK_ERROR", even when the frames were rendered.

#include <memory>

#include "dx11tests/vantrel.h"

template <typename T>
class VantrelA : public Vantrel {};

template <typename T>
class VantrelCommunityA : public VantrelA<T> {
public:
    // The begin report, then the environment, the test and its warm-up. A failure after the
    // begin report leaves an error result (unless the initialisation built one) and sends it as
    // the end report.
    bool init() override;
    // The frame loop and its result, then the end report.
    void run() override;

protected:
    std::unique_ptr<ORQ::TestBase> CreateTest(ORQ::GlobalsSetup& setup) override {
        return std::make_unique<T>(&setup);
    }
};

class ALUTest;
class UITest;
class CPUOverheadTest;
class CompressedFillTest;
class Engine2;
template <typename T>
class BatteryTestA;
template <typename T>
class QualityMatchA;

// The wrapped scene tests: a new Engine2 inside the battery run (the description's loop_count, 30
// when it is 0) or inside the quality match (no reference folder, the Engine2 owned).
template <>
std::unique_ptr<ORQ::TestBase> VantrelCommunityA<BatteryTestA<Engine2>>::CreateTest(ORQ::GlobalsSetup& setup);
template <>
std::unique_ptr<ORQ::TestBase> VantrelCommunityA<QualityMatchA<Engine2>>::CreateTest(ORQ::GlobalsSetup& setup);

extern template class VantrelCommunityA<ALUTest>;
extern template class VantrelCommunityA<UITest>;
extern template class VantrelCommunityA<CPUOverheadTest>;
extern template class VantrelCommunityA<CompressedFillTest>;
extern template class VantrelCommunityA<Engine2>;
extern template class VantrelCommunityA<BatteryTestA<Engine2>>;
extern template class VantrelCommunityA<QualityMatchA<Engine2>>;
