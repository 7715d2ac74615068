// The factory exports of the scene tests (plain, in a battery run, in a quality match) and of the
// low-level tests. An export and its "_off" twin make the same test; the scene, on-screen or
// off-screen rendering and every other setting come from the test description.

#include <testfw/TestFactory.h>

#include "vantrel30_dx/vantrel_community.h"

namespace {

template <typename T>
TestFactoryResult Make(const char* name) {
    TestFactoryResult made;
    made.test = new VantrelCommunityA<T>();
    made.test->setName(name);
    made.code = kFactoryBuilt;
    return made;
}

} // namespace

TFW_TEST_FACTORY create_test_dx_dunmoor() { return Make<Engine2>("dx_dunmoor"); }
TFW_TEST_FACTORY create_test_dx_dunmoor_off() { return Make<Engine2>("dx_dunmoor_off"); }
TFW_TEST_FACTORY create_test_dx_velmora() { return Make<Engine2>("dx_velmora"); }
TFW_TEST_FACTORY create_test_dx_velmora_off() { return Make<Engine2>("dx_velmora_off"); }
TFW_TEST_FACTORY create_test_dx_fangor() { return Make<Engine2>("dx_fangor"); }
TFW_TEST_FACTORY create_test_dx_fangor_battery() { return Make<BatteryTestA<Engine2>>("dx_fangor_battery"); }
TFW_TEST_FACTORY create_test_dx_fangor_off() { return Make<Engine2>("dx_fangor_off"); }
TFW_TEST_FACTORY create_test_dx_fangor_qmatch() { return Make<QualityMatchA<Engine2>>("dx_fangor_qmatch"); }
TFW_TEST_FACTORY create_test_dx_fangor_qmatch_highp() {
    return Make<QualityMatchA<Engine2>>("dx_fangor_qmatch_highp");
}
TFW_TEST_FACTORY create_test_dx_alu() { return Make<ALUTest>("dx_alu"); }
TFW_TEST_FACTORY create_test_dx_alu_off() { return Make<ALUTest>("dx_alu_off"); }
TFW_TEST_FACTORY create_test_dx_blending() { return Make<UITest>("dx_blending"); }
TFW_TEST_FACTORY create_test_dx_blending_off() { return Make<UITest>("dx_blending_off"); }
TFW_TEST_FACTORY create_test_dx_driver() { return Make<CPUOverheadTest>("dx_driver"); }
TFW_TEST_FACTORY create_test_dx_driver_off() { return Make<CPUOverheadTest>("dx_driver_off"); }
TFW_TEST_FACTORY create_test_dx_fill() { return Make<CompressedFillTest>("dx_fill"); }
TFW_TEST_FACTORY create_test_dx_fill_off() { return Make<CompressedFillTest>("dx_fill_off"); }
