#pragma once
// The tests asked for on the command line (--run), run in their order as a user would run them:
// the test list of the interface the selector shows runs those of them that it holds, and a test
// that it does not hold is looked for under the selector's other interfaces in turn, each chosen
// as a user would choose it. A test that no interface lists is dropped; when nothing is left to
// run, the selector comes back to the interface it showed when that search began.
//
// Threads: user-interface thread only. A plain value: the main window asks it what to do each
// time a test list arrives and after each run.

#include <QStringList>

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace QtUI {

class CommandLineRun {
public:
    // What to do with the list shown now: run `tests` (selected alone), or else choose `api` in
    // the selector and ask again with its list (once nothing is left, `api` is the interface to
    // come back to, or none); neither when done. `unlisted` names the tests dropped on the way
    // because no interface lists them.
    struct Step {
        QStringList tests;
        int api = 0;
        QStringList unlisted;
    };

    explicit CommandLineRun(QStringList testIds = {}) : pending(std::move(testIds)) {}

    bool isDone() const { return pending.isEmpty(); }
    // `listed`: the test ids of the list the selector's `shownApi` gives; `offeredApis`: the
    // selector's interfaces in its order. The tests of a run leave the queue.
    Step next(const QStringList& listed, int shownApi, const std::vector<int>& offeredApis);

private:
    QStringList pending;
    // The interfaces whose lists were seen without the first pending test.
    std::set<int> apisWithout;
    // The interface shown when the search for a test not in its list began; none while each test
    // asked for so far was found.
    std::optional<int> searchStart;
};

} // namespace QtUI
