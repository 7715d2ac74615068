#pragma once
// The exported test: a run counts only when the community service accepts both its begin report
// (the test description, sent before the scene is loaded) and its end report (the result group).
// Otherwise the result is FAILED "NETWORK_ERROR", even when the frames were rendered.

#include <cstdint>

#include "qxc/status.h"
#include "vtrl5/vtrl5.h"

namespace VTRL {

template <typename Test>
class VantrelCommunityA : public VantrelA<Test> {
public:
    // init's error code when a begin report could not be made.
    static constexpr QXC::QXC_Status kNetworkErrorCode = static_cast<QXC::QXC_Status>(27);

    ~VantrelCommunityA() override = default;

    // The begin report, then the scene; a failing scene leaves "INIT_FAILED" (or a CANCELLED
    // result once cancelled) and sends that as the end report.
    QXC::QXC_Status InitScene() override;
    // The frame loop and its result, then the end report.
    void run() override;
};

extern template class VantrelCommunityA<Vtrl5>;

} // namespace VTRL
