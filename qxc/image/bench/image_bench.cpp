// Decoding speed of the PNG and run-length TGA readers. Prints, per case, the median time of
// the reader and of its peer over several runs and their ratio with its spread (min to max
// of the per-run ratios). Peers: libpng's simplified reading interface on the same file bytes,
// and a plain copy of the TGA's decoded pixel bytes into a fresh buffer.
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qxc/file.h"
#include "qxc/image.h"

namespace {

// Must fit the two-byte size fields of the TGA header. The summary line in main spells out 2048 as
// text and has to change along with it.
constexpr std::uint32_t kSize = 2048;
// An odd count gives the median one middle value: the fourth smallest of 7.
constexpr int kRuns = 7;
constexpr int kRepeatsPerRun = 5;

// Returns the mean time of one call. Timing a block of calls makes the cost of reading the clock
// count for less, and a steady clock is not moved by changes to the system time.
double MillisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRepeatsPerRun; ++i) {
        work();
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / kRepeatsPerRun;
}

// Gradients with noise and flat patches, like a texture: noisy regions give raw packets, flat
// ones runs. With shortPackets one noise value shared by red and green makes neighbours equal
// one time in eight: the run-length worst case of many packets of a few pixels.
std::vector<std::uint8_t> MakePicture(bool shortPackets) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
    // The fixed seed gives the same picture, and so the same packets, on every run.
    std::mt19937 random(7);
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
            if (((x / 64) + (y / 64)) % 3 == 0) {
                p[0] = 40;
                p[1] = 90;
                p[2] = 160;
            } else {
                // x / 8 + shared can pass 255, as in 255 + 7 = 262, and the cast wraps it to 6.
                // Without shortPackets, red, green and blue draw separately, so neighbours in the
                // same gradient step match only once in 8 * 8 * 4 = 256 times.
                const std::uint32_t shared = random() % 8;
                p[0] = static_cast<std::uint8_t>(x / 8 + shared);
                p[1] = static_cast<std::uint8_t>(y / 8 + (shortPackets ? shared : random() % 8));
                p[2] = static_cast<std::uint8_t>((x + y) / 16 + (shortPackets ? 0 : random() % 4));
            }
            // A constant alpha never breaks a run of equal pixels.
            p[3] = 255;
        }
    }
    return rgba;
}

std::string EncodePng(const std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only reports the size needed, and the second call does the
    // writing. A row stride of 0 means tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) {
        // An empty string tells the caller that encoding failed.
        return std::string();
    }
    bytes.resize(size);
    return bytes;
}

// Top row first, 32-bit, run-length packets over runs of equal pixels.
std::string EncodeRunLengthTga(const std::vector<std::uint8_t>& rgba) {
    std::string out(18, '\0');
    // The sizes are stored low byte first: 2048 is 0x0800, so bytes 12 and 13 become 0x00 and
    // 0x08. The 0x20 in byte 17 marks the top row as first; without it the picture would be read
    // upside down.
    out[2] = 10;
    out[12] = static_cast<char>(kSize & 0xff);
    out[13] = static_cast<char>(kSize >> 8);
    out[14] = static_cast<char>(kSize & 0xff);
    out[15] = static_cast<char>(kSize >> 8);
    out[16] = 32;
    out[17] = 0x20;
    const std::size_t count = rgba.size() / 4;
    const auto same = [&](std::size_t a, std::size_t b) { return std::memcmp(&rgba[a * 4], &rgba[b * 4], 4) == 0; };
    const auto put = [&](std::size_t i) {
        const std::uint8_t* p = &rgba[i * 4];
        // TGA stores blue first, so red and blue change places.
        const char bgra[4] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]),
                              static_cast<char>(p[3])};
        out.append(bgra, 4);
    };
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = 1;
        // A packet holds at most 128 pixels, because its header keeps the length minus one in
        // seven bits. Three equal pixels become 0x82 followed by one pixel. Runs may continue
        // across the end of a row.
        while (i + run < count && run < 128 && same(i, i + run)) {
            ++run;
        }
        if (run >= 2) {
            out += static_cast<char>(0x80 | (run - 1));
            put(i);
            i += run;
            continue;
        }
        std::size_t raw = 1;
        // The raw packet stops just before a pixel that equals its successor, leaving that pair to
        // a run packet. For A B C C it takes A and B under header 0x01, and the next turn writes
        // 0x81 and C. Pixel i needs no test, as the run search already found it different from its
        // neighbour.
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) {
            ++raw;
        }
        out += static_cast<char>(raw - 1);
        for (std::size_t k = 0; k < raw; ++k) {
            put(i + k);
        }
        i += raw;
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The ratio is reader time over peer time, so lower is better. It is the median of the per-run
// ratios and can differ from readerMs / peerMs, whose medians may come from different runs.
struct Figures {
    double readerMs;
    double peerMs;
    double ratio;
    double ratioMin;
    double ratioMax;
};

// Alternates reader and peer so that both see the same machine state.
Figures Compare(const std::function<void()>& reader, const std::function<void()>& peer) {
    // One untimed call each, so that first-time costs such as filling the system's file cache stay
    // out of the figures.
    reader();
    peer();
    std::vector<double> readerMs;
    std::vector<double> peerMs;
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        readerMs.push_back(MillisecondsOf(reader));
        peerMs.push_back(MillisecondsOf(peer));
        ratios.push_back(readerMs.back() / peerMs.back());
    }
    // Takes its values by copy, since sorting must not disturb the order in which the runs were
    // recorded.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {median(readerMs), median(peerMs), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end())};
}

// A limit of 0 marks a case shown for information.
void Print(const char* name, const char* peer, const Figures& f, double limit) {
    std::printf("%-24s %7.2f ms   %-30s %7.2f ms   ratio %.2f (runs %.2f to %.2f)", name, f.readerMs, peer, f.peerMs,
                f.ratio, f.ratioMin, f.ratioMax);
    // Passing the limit changes only the printed text; the exit status does not depend on it.
    if (limit > 0) {
        std::printf("   limit %.1f %s", limit, f.ratio <= limit ? "ok" : "ABOVE LIMIT");
    }
    std::printf("\n");
}

} // namespace

int main() {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string; afterwards
    // it holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "qxc_image_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot create a scratch folder\n");
        return 1;
    }
    const std::filesystem::path folder(pattern);
    // The loaders get bare file names, so the search must lead to the scratch folder and not to a
    // file of the same name under some data path.
    QXC::File::ClearDataPaths();
    QXC::File::SetWorkingDirectory(folder.string());

    // Shared by the timed lambdas. They put ok last in their conditions, so each decode still runs
    // after an earlier failure, and a failure once noted is never overwritten.
    bool ok = true;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are handed over
        // before a reader opens the file.
        std::ofstream((folder / name).string(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // The returned lambda keeps only the address of pixels, so the vector must outlive it; both
    // pictures live until main returns. Reading back the last byte gives the copy a use and needs
    // a non-empty vector.
    const auto copyPeer = [&](const std::vector<std::uint8_t>& pixels) {
        return [&ok, source = &pixels] {
            std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[source->size()]);
            std::memcpy(copy.get(), source->data(), source->size());
            ok = copy[source->size() - 1] == source->back() && ok;
        };
    };
    const auto loadTga = [&](const char* name, std::size_t expected) {
        // name and expected are captured by value, because these parameters are gone once the
        // outer lambda returns.
        return [&, name, expected] {
            // A new image per call puts allocating and freeing the pixels into the measured time,
            // as the peer's fresh buffer does.
            QXC::Image image;
            ok = image.LoadTGA(name) && image.dataSize == expected && ok;
        };
    };

    const std::vector<std::uint8_t> picture = MakePicture(false);
    const std::vector<std::uint8_t> worstCase = MakePicture(true);
    const std::string png = EncodePng(picture);
    if (png.empty()) {
        std::fprintf(stderr, "cannot encode the PNG\n");
        return 1;
    }
    const std::string tga = EncodeRunLengthTga(picture);
    const std::string worstTga = EncodeRunLengthTga(worstCase);
    write("bench.png", png);
    write("bench.tga", tga);
    write("worst.tga", worstTga);
    std::printf("2048 x 2048 RGBA: PNG %zu bytes, run-length TGA %zu bytes (worst case %zu); "
                "median of %d runs of %d decodes each\n",
                png.size(), tga.size(), worstTga.size(), kRuns, kRepeatsPerRun);

    const Figures pngFigures = Compare(
        [&] {
            QXC::Image image;
            ok = image.LoadPNG("bench.png") && image.dataSize == picture.size() && ok;
        },
        [&] {
            // The same work: the file's bytes into memory, then decoded to RGBA.
            const std::string bytes = ReadFile((folder / "bench.png").string());
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            std::unique_ptr<std::uint8_t[]> pixels;
            if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
                // The format must be set after the header is read and before PNG_IMAGE_SIZE, which
                // derives the buffer size from the format, width and height.
                image.format = PNG_FORMAT_RGBA;
                pixels.reset(new std::uint8_t[PNG_IMAGE_SIZE(image)]);
                ok = png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr) && ok;
            } else {
                ok = false;
            }
        });
    const Figures tgaFigures = Compare(loadTga("bench.tga", picture.size()), copyPeer(picture));
    const Figures worstFigures = Compare(loadTga("worst.tga", worstCase.size()), copyPeer(worstCase));
    Print("LoadPNG", "libpng simplified read", pngFigures, 1.2);
    Print("LoadTGA (run-length)", "plain copy of the pixel bytes", tgaFigures, 4.0);
    Print("LoadTGA (short packets)", "plain copy of the pixel bytes", worstFigures, 0.0);
    std::filesystem::remove_all(folder);
    // The figures are printed even after a failed decode, so the exit status is what tells whether
    // they count.
    if (!ok) {
        std::fprintf(stderr, "a decode failed\n");
        return 1;
    }
    return 0;
}
