#include "ui/CommandLineRun.h"

#include <algorithm>

namespace QtUI {

CommandLineRun::Step CommandLineRun::next(const QStringList& listed, int shownApi,
                                          const std::vector<int>& offeredApis) {
    Step step;
    while (!pending.isEmpty()) {
        if (listed.contains(pending.front())) {
            // The tests that follow on from it under this interface run with it, in one session.
            while (!pending.isEmpty() && listed.contains(pending.front())) {
                step.tests << pending.takeFirst();
            }
            apisWithout.clear();
            searchStart.reset();
            return step;
        }
        if (!searchStart) {
            searchStart = shownApi;
        }
        apisWithout.insert(shownApi);
        const auto untried = std::find_if(offeredApis.begin(), offeredApis.end(),
                                          [this](int api) { return !apisWithout.count(api); });
        if (untried != offeredApis.end()) {
            step.api = *untried;
            return step;
        }
        step.unlisted << pending.takeFirst();
        apisWithout.clear();
    }
    // Nothing was found since the search began: the selector shows its interface again.
    if (searchStart && *searchStart != shownApi) {
        step.api = *searchStart;
    }
    searchStart.reset();
    return step;
}

} // namespace QtUI
