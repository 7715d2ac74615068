// Parse and write speed of JsonValue against nlohmann-json's DOM, on generated documents.
// Prints medians and ranges of several runs, and our time as a ratio of the peer's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hexrt/json.h"

namespace {

using Clock = std::chrono::steady_clock;

// An odd count gives a true middle run: with 7, index 3 of the sorted times has three runs on
// either side.
constexpr int kRuns = 7;

// Times in milliseconds.
struct Spread {
    double median;
    double low;
    double high;
};

// Runs the work kRuns times and times each run separately. There is no warm-up run; a slow first
// one shows in the high value and hardly moves the median.
Spread measure(const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

// An array of result-like records, about 10 MB.
std::string recordsDocument() {
    std::string text = "[";
    for (int i = 0; i < 40000; ++i) {
        if (i > 0) {
            text += ',';
        }
        // Names repeat every 97 records, while scores and frames differ: record 2 has
        // "gl_manhattan_2", score 1235.000000 and frames 6.
        text += "{\"test_id\": \"gl_manhattan_" + std::to_string(i % 97) + "\",\"score\": " +
                std::to_string(1234.5 + i * 0.25) + ",\"frames\": " + std::to_string(i * 3) +
                ",\"valid\": true,\"unit\": \"fps\",\"api\": null,\"description\": \"offscreen 1920x1080, "
                "run " + std::to_string(i) + " of the session\\n\",\"samples\": [" + std::to_string(i) +
                ",16.6,16.7,17.1,15.9,16.2,16.4],\"environment\": {\"width\": 1920,\"height\": 1080,"
                "\"vsync\": false,\"driver\": \"Mesa 22.3.6\",\"os\": \"Debian GNU/Linux 12\"}}";
    }
    return text + "]";
}

// Every name is distinct, so no member replaces another: 2 members give {"member_0": 0,"member_1":
// 1}.
std::string wideObject(int members) {
    std::string text = "{";
    for (int i = 0; i < members; ++i) {
        if (i > 0) {
            text += ',';
        }
        text += "\"member_" + std::to_string(i) + "\": " + std::to_string(i);
    }
    return text + "}";
}

// The value is local to the timed work, so each run starts empty and its time includes freeing the
// parsed tree. The peer is measured the same way.
Spread parseOurs(const std::string& text) {
    return measure([&] {
        hexrt::JsonValue value;
        hexrt::Result result;
        if (!value.fromString(text, result)) {
            std::fprintf(stderr, "parse failed: %s\n", result.what());
        }
    });
}

Spread parsePeer(const std::string& text) {
    return measure([&] { nlohmann::json value = nlohmann::json::parse(text); });
}

// A ratio below 1 means ours is faster: 50 ms against 100 ms prints 0.50.
void report(const char* work, const Spread& ours, const Spread& peer) {
    std::printf("%-34s ours %9.2f ms (%.2f-%.2f)  peer %9.2f ms (%.2f-%.2f)  ratio %.2f\n", work, ours.median,
                ours.low, ours.high, peer.median, peer.low, peer.high, ours.median / peer.median);
}

void compareDocument(const char* name, const std::string& text) {
    std::printf("%s: %.1f MB\n", name, text.size() / 1e6);
    report("  parse", parseOurs(text), parsePeer(text));

    hexrt::JsonValue ours;
    hexrt::Result result;
    // Both trees are built once, outside the timing, so the write figures contain no parsing.
    ours.fromString(text, result);
    const nlohmann::json peer = nlohmann::json::parse(text);
    std::string out;
    // Compact output on both sides, since dump() without arguments does not indent either.
    const Spread writeOurs = measure([&] { out = ours.toString(false); });
    std::string peerOut;
    const Spread writePeer = measure([&] { peerOut = peer.dump(); });
    report("  write", writeOurs, writePeer);
}

} // namespace

int main() {
    compareDocument("array of records", recordsDocument());
    compareDocument("object of 65536 members", wideObject(65536));

    std::printf("growth of a wide object's parse, time per member:\n");
    // Each size is four times the one before. If parsing grows linearly, the time per member stays
    // about level; a quadratic parse would make it rise fourfold per row.
    for (int members : {1024, 4096, 16384, 65536}) {
        const std::string text = wideObject(members);
        const Spread ours = parseOurs(text);
        const Spread peer = parsePeer(text);
        // Milliseconds times 1e6 are nanoseconds: 2 ms for 1024 members is 1953.1 ns each.
        std::printf("  %6d members: ours %8.1f ns/member  peer %8.1f ns/member  ratio %.2f\n", members,
                    ours.median * 1e6 / members, peer.median * 1e6 / members, ours.median / peer.median);
    }
    return 0;
}
