#pragma once
// The compare data that the service serves as "compare/top-results.sqlite": the best score of each
// test on each device in the stored end reports, in the tables that the program's compare queries
// read (device: _id, name, image, form_factor; result: _id, device_id, score, fps, api, test_base,
// variant, sub_type).

#include <string>
#include <vector>

namespace community {

struct TopResult {
    std::string deviceName;  // the result group's configuration, else the renderer
    std::string api;         // the test id up to its first "_": "gl", "vulkan", "dx"
    std::string testBase;    // the rest without the variant postfix: "5_normal"
    std::string variant;     // "off" for an off-screen test id ("_off"), else "on"
    double score = 0.0;
    double fps = -1.0;
};

// The best result of each test on each device among the successful results of these end
// reports (result group texts); a report that is not such a group is left out.
std::vector<TopResult> topResultsOf(const std::vector<std::string>& endReports);

// Writes the compare database to `path` (its folder made), unless the file there already holds
// exactly these results: an unchanged file keeps its identity, so the mirror keeps its packed copy.
// Written beside and renamed. Throws std::runtime_error when it cannot.
void writeCompareDatabase(const std::string& path, const std::vector<TopResult>& results);

} // namespace community
