/*
 * Renders the recorded frames of a test as a plain-text report and saves it under a name built
 * from a time in seconds. Text() writes a title, a summary block per quantity once two frames
 * exist, and a table with one row per frame. For a summary, Column pulls one field out of the
 * frames, Summarise finds its extremes, average and closest frame under a Rule, and WriteSummary
 * prints them. A negative average marks an unknown quantity. Save opens the file first and builds
 * the text only after that has worked.
 */
#include "dx11tests/frame_statistics.h"

#include <cmath>
#include <ctime>
#include <exception>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>

#include <qxc/file.h>
#include <qxc/os.h>

namespace ORQ {
namespace {

// How a quantity's minimum, average and closest frame are taken.
enum class Rule {
    // Frame time and fps: a non-positive running minimum gives way; the average and the closest
    // frame look only at positive values after frame 0.
    Positive,
    // Counts that are never negative: plain minimum, mean over all frames.
    Count,
    // Counters whose negative values mean "unknown": they add nothing to the average after frame 0.
    Signed,
};

// Frame numbers are zero-based indexes into the frames. A closestFrame of -1 means none was found
// or looked for, and it is printed as it stands.
struct Summary {
    double minimum = 0.0;
    std::size_t minimumFrame = 0;
    double maximum = 0.0;
    std::size_t maximumFrame = 0;
    double average = 0.0;
    long closestFrame = -1;
};

// Needs at least one value, because the Signed case reads values[0] unconditionally.
double Average(const std::vector<double>& values, Rule rule) {
    const double n = static_cast<double>(values.size());
    double average = 0.0;
    switch (rule) {
    case Rule::Positive: {
        // Frame 0 never counts here. Non-positive values right after it are skipped too, but from
        // the first positive one on, every value enters both sum and divisor: {16, 0, 20, 0} gives
        // first = 2 and (20 + 0) / 2 = 10.
        std::size_t first = 1;
        while (first < values.size() && values[first] <= 0.0) {
            ++first;
        }
        // Nothing positive after frame 0: returning here avoids a division by zero.
        if (first == values.size()) {
            return 0.0;
        }
        for (std::size_t i = first; i < values.size(); ++i) {
            average += values[i];
        }
        return average / static_cast<double>(values.size() - first);
    }
    case Rule::Count:
        for (double value : values) {
            average += value / n;
        }
        return average;
    case Rule::Signed:
        // A negative first value starts the sum at -1 instead of its own share, so {-1, 0}
        // averages -1 and Text() can tell the quantity is unknown. Later negative values are left
        // out of the sum but still count in n: {4, -1} gives 4 / 2 = 2.
        average = values[0] < 0.0 ? -1.0 : values[0] / n;
        for (std::size_t i = 1; i < values.size(); ++i) {
            if (values[i] >= 0.0) {
                average += values[i] / n;
            }
        }
        return average;
    }
    return average;
}

// `values` holds at least two frames. `closestAllowed` is false when the quantity's closest
// frame is not looked for.
Summary Summarise(const std::vector<double>& values, Rule rule, bool closestAllowed) {
    Summary summary;
    // Both extremes start at frame 0, and the strict comparisons below keep the earliest frame
    // when values tie.
    summary.minimum = summary.maximum = values[0];
    for (std::size_t i = 1; i < values.size(); ++i) {
        // Under Positive, a running minimum of zero or less is replaced by whatever comes next,
        // even by another zero. {0, 20, 10} moves from 0 to 20 to 10 and reports frame 2; {0, 0,
        // 0} also ends at frame 2, with minimum 0.
        if (values[i] < summary.minimum || (rule == Rule::Positive && summary.minimum <= 0.0)) {
            summary.minimum = values[i];
            summary.minimumFrame = i;
        }
        if (values[i] > summary.maximum) {
            summary.maximum = values[i];
            summary.maximumFrame = i;
        }
    }
    // The average has to be ready before the search below, which measures distances from it.
    summary.average = Average(values, rule);
    if (closestAllowed) {
        double best = 0.0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Frame 0 may be chosen here if its value is positive, although the average leaves it
            // out.
            if (rule == Rule::Positive && values[i] <= 0.0) {
                continue;
            }
            const double distance = std::fabs(values[i] - summary.average);
            // The negative closestFrame doubles as "no candidate yet", so best needs no special
            // start value. On equal distances the earlier frame stays.
            if (summary.closestFrame < 0 || distance < best) {
                best = distance;
                summary.closestFrame = static_cast<long>(i);
            }
        }
    }
    return summary;
}

// Writes a value the way its own type prints: integers whole, reals in the stream's notation.
using Printer = std::function<void(std::ostream&, double)>;

// Summaries hold doubles; a 32-bit integer passes through double without loss, so this cast gives
// back the exact count.
void PrintInteger(std::ostream& out, double value) { out << static_cast<long long>(value); }
void PrintFloat(std::ostream& out, double value) { out << static_cast<float>(value); }
void PrintDouble(std::ostream& out, double value) { out << value; }

// The stream must already be set to fixed notation with its precision. The average bypasses
// `print`, so even integer counts get a fractional average, such as 200.00000.
void WriteSummary(std::ostream& out, const char* name, const Summary& summary, const Printer& print) {
    out << "Min " << name << " : ";
    print(out, summary.minimum);
    out << " at frame: " << summary.minimumFrame << '\n';
    out << "Max " << name << " : ";
    print(out, summary.maximum);
    out << " at frame: " << summary.maximumFrame << '\n';
    out << "Avg " << name << " : " << summary.average << " closest frame to avg: " << summary.closestFrame << "\n\n";
}

// `field` is a pointer to a member of Frame, so one template serves fields of different numeric
// types; the result keeps frame order, which lets an index serve as the frame number.
template <typename Field>
std::vector<double> Column(const std::vector<FrameStatistics::Frame>& frames, Field field) {
    std::vector<double> values;
    values.reserve(frames.size());
    for (const FrameStatistics::Frame& frame : frames) {
        values.push_back(static_cast<double>(frame.*field));
    }
    return values;
}

// Samples passed over the window's pixels; -1 for unknown samples or a window of 4 pixels or less.
double OverdrawRate(std::int32_t samplesPassed, std::int64_t pixels) {
    return samplesPassed < 0 || pixels <= 4 ? -1.0 : samplesPassed / static_cast<double>(pixels);
}

// MiB read at 4 bits per sample.
double TextureBandwidthMiB(std::int32_t samplesPassed) { return samplesPassed * 0.5 / 1024.0 / 1024.0; }

} // namespace

// Dereferences descriptor_ without a check, so the descriptor must be set and still alive at each
// call.
std::string FrameStatistics::Text() const {
    const TestDescriptor& descriptor = *descriptor_;
    // One factor is widened first, so the product is computed in 64 bits and cannot overflow
    // 32-bit arithmetic.
    const std::int64_t pixels = static_cast<std::int64_t>(descriptor.windowWidth) * descriptor.windowHeight;

    std::ostringstream out;
    out << descriptor.testName << ' ' << descriptor.GetTextureType() << ' ' << descriptor.windowWidth << 'x'
        << descriptor.windowHeight;
    if (descriptor.screenMode == TestDescriptor::kOffScreen) {
        out << " offscreen";
    } else if (descriptor.screenMode == TestDescriptor::kHybrid) {
        out << " hybrid";
    }
    // Zero and negative step times mean no fixed step and leave the title without this part.
    if (descriptor.frameStepTimeMs > 0) {
        out << " fixed frame step time (ms): " << descriptor.frameStepTimeMs;
    }
    out << "\n\n";

    // These settings stay on the stream for the summaries and the table alike; they affect reals
    // and leave integers as they are.
    out << std::fixed << std::setprecision(5);
    // Summarise relies on this guard for its two frames; with fewer, the title is followed
    // directly by the column header.
    if (frames_.size() >= 2) {
        std::vector<double> overdraw;
        std::vector<double> bandwidth;
        for (const Frame& frame : frames_) {
            overdraw.push_back(OverdrawRate(frame.samplesPassed, pixels));
            bandwidth.push_back(TextureBandwidthMiB(frame.samplesPassed));
        }
        const Summary textures = Summarise(Column(frames_, &Frame::textureCount), Rule::Signed, true);
        const Summary samples = Summarise(Column(frames_, &Frame::samplesPassed), Rule::Signed, true);
        const Summary coverage = Summarise(Column(frames_, &Frame::pixelCoverage), Rule::Signed, true);
        const Summary instructions = Summarise(Column(frames_, &Frame::instructionCount), Rule::Signed, true);
        // Overdraw and bandwidth derive from samples passed, so this one answer decides whether
        // their closest frames are sought. Their own averages do not: in a 2x2 window with known
        // samples, overdraw averages -1 yet still names a closest frame.
        const bool samplesKnown = samples.average >= 0.0;
        // Whether these quantities are known shows only in their average, so they are summarised
        // with the search on and the found frame is erased afterwards if need be.
        const auto gated = [](Summary summary, bool known) {
            if (!known) {
                summary.closestFrame = -1;
            }
            return summary;
        };

        WriteSummary(out, "frame time (ms)", Summarise(Column(frames_, &Frame::frameTimeMs), Rule::Positive, true),
                     PrintDouble);
        WriteSummary(out, "avg fps", Summarise(Column(frames_, &Frame::averageFps), Rule::Positive, true), PrintFloat);
        WriteSummary(out, "vertex count", Summarise(Column(frames_, &Frame::vertexCount), Rule::Count, true),
                     PrintInteger);
        WriteSummary(out, "primitive count", Summarise(Column(frames_, &Frame::primitiveCount), Rule::Count, true),
                     PrintInteger);
        WriteSummary(out, "pixel coverage", gated(coverage, coverage.average >= 0.0), PrintFloat);
        WriteSummary(out, "draw calls", Summarise(Column(frames_, &Frame::drawCalls), Rule::Count, true),
                     PrintInteger);
        WriteSummary(out, "texture count", gated(textures, textures.average >= 0.0), PrintInteger);
        WriteSummary(out, "samples passed", gated(samples, samplesKnown), PrintInteger);
        WriteSummary(out, "overdraw rate", Summarise(overdraw, Rule::Signed, samplesKnown), PrintDouble);
        WriteSummary(out, "texture read memory bandwidth (MiB - assume 4 bit/pixel textures)",
                     Summarise(bandwidth, Rule::Signed, samplesKnown), PrintDouble);
        WriteSummary(out, "instruction count", gated(instructions, instructions.average >= 0.0), PrintInteger);
    }

    // Alignment and fill persist, but setw applies to just the next item, so it is repeated for
    // every cell.
    out << std::right << std::setfill(' ');
    for (const char* label : {"Frame", "Frame time", "Avg FPS", "Vertex count", "Primitive count", "Pixel Coverage",
                              "Draw calls", "Texture count", "Samples passed", "Overdraw rate"}) {
        out << std::setw(20) << label;
    }
    out << std::setw(40) << "Texture memory BW in MiB" << std::setw(40) << "Shader instruction count";

    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const Frame& frame = frames_[i];
        // The line break precedes each row, so the text ends without one. Widths must match the
        // header's: ten columns of 20, then two of 40.
        out << '\n'
            << std::setw(20) << i << std::setw(20) << frame.frameTimeMs << std::setw(20) << frame.averageFps
            << std::setw(20) << frame.vertexCount << std::setw(20) << frame.primitiveCount << std::setw(20)
            << frame.pixelCoverage << std::setw(20) << frame.drawCalls << std::setw(20) << frame.textureCount
            << std::setw(20) << frame.samplesPassed << std::setw(20) << OverdrawRate(frame.samplesPassed, pixels)
            << std::setw(40) << TextureBandwidthMiB(frame.samplesPassed) << std::setw(40) << frame.instructionCount;
    }
    return out.str();
}

void FrameStatistics::Save(const std::string& fileName) const {
    bool opened = false;
    std::unique_ptr<QXC::File> file;
    try {
        // A failed open can show up as an exception or as an error state on the object; both end
        // in the same log line and return.
        file = std::make_unique<QXC::File>(fileName, QXC::File::kWrite, QXC::File::kWritePath, true);
        opened = file->GetError() == QXC::File::kOk && file->Opened();
    } catch (const std::exception&) {
        opened = false;
    }
    if (!opened) {
        // The platform object may be absent, in which case the failure goes unreported.
        if (QXC::g_os) {
            QXC::g_os->Log("error at saveInTextFile");
        }
        return;
    }
    file->WriteString(Text());
    file->Close();
}

std::string StatisticsFileName(std::int32_t seconds) {
    return "statistics_" + std::to_string(seconds) + ".txt";
}

// The name changes once a second, so two saves within one second share a file name.
std::string StatisticsFileName() {
    return StatisticsFileName(static_cast<std::int32_t>(std::time(nullptr)));
}

} // namespace ORQ
