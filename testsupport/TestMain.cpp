// GoogleTest main of the project's test programs. Under LeakSanitizer the leak check runs as soon
// as the tests have finished: at exit the graphics drivers' threads wind down while the check
// stops and scans every thread, which now and then crashed the sanitizer's tracer.

#include <gtest/gtest.h>

#include "LeakCheck.h"
#include "TestRunStatus.h"
#include "TestTimeLimit.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vantrel_testing::keepGraphicsDriversLoaded();
    int result = 0;
    {
        const vantrel_testing::TestTimeLimit timeLimit;
        result = RUN_ALL_TESTS();
    }
    vantrel_testing::checkLeaksNow();
    return vantrel_testing::runStatus(result);
}
