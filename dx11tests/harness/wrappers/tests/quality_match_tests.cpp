// The quality match on the reference device: the metric figures of a comparison, the names and
// metric taken from the description, whole runs of a wrapped test that clears its target to a
// known colour against reference images written by the test, the saved frame without a
// reference, and the failures that end a run.

#include "dx11tests/quality_match.h"

#include <fstream>
#include <iterator>

#include <d3dref/reference_device.h>

#include <qxc/testing/image_fixture_writers.h>

#include "dx11tests/image_ops.h"
#include "wrapper_fixture.h"

namespace {

using wrappertest::ProbeTest;

// A width x height image of the format whose bytes are `bytes` (repeated to fill it).
std::unique_ptr<QXC::Image> MakeImage(unsigned width, unsigned height, std::int32_t format,
                                      const std::vector<std::uint8_t>& bytes) {
    auto image = std::make_unique<QXC::Image>();
    QXC::ImageOps::Allocate(*image, width, height, format);
    // The pattern repeats by index, so {1} fills the whole image with ones. It must not be empty
    // when the image has bytes, as the modulo would divide by zero.
    for (std::uint64_t i = 0; i < image->dataSize; ++i) image->data[i] = bytes[i % bytes.size()];
    return image;
}

TEST(QualityMatchCompare, MetricFigures) {
    struct Case {
        const char* name;
        std::unique_ptr<QXC::Image> reference;
        std::unique_ptr<QXC::Image> captured;
        // Filled in the order mse, me, mre, psnr, errcnt.
        QualityMatch::Metrics expected;
    };
    // The last case differs by 1 in one of four bytes: mse is 1 / 260100, and 1000 * log10(260100)
    // is 5415.14. In the RGBA case a quarter of the bytes are off, yet errcnt is 1 because the
    // only pixel differs.
    Case cases[] = {
        {"identical images", MakeImage(4, 2, QXC::FORMAT_RGB888, {10, 200, 30}),
         MakeImage(4, 2, QXC::FORMAT_RGB888, {10, 200, 30}), {0.0, 0.0, 0.0, 20000.0, 0.0}},
        {"one byte of one RGBA pixel off by 255", MakeImage(1, 1, QXC::FORMAT_RGBA8888, {0, 0, 0, 0}),
         MakeImage(1, 1, QXC::FORMAT_RGBA8888, {255, 0, 0, 0}), {0.25, 0.25, 0.25, 602.06, 1.0}},
        // Squares 65025 + 4096, sum 319, roots 1 + sqrt(64 / 255), over 3 bytes and 2 pixels.
        {"two RGB pixels, both off", MakeImage(2, 1, QXC::FORMAT_RGB888, {0, 0, 0, 255, 64, 0}),
         MakeImage(2, 1, QXC::FORMAT_RGB888, {255, 0, 0, 255, 0, 0}),
         {69121.0 / 65025.0 / 6.0, 319.0 / 255.0 / 6.0, 1.5009794 / 6.0, 751.62, 1.0}},
        {"one grey pixel of four off", MakeImage(2, 2, QXC::FORMAT_I8, {7, 7, 7, 7}),
         MakeImage(2, 2, QXC::FORMAT_I8, {7, 7, 7, 8}),
         {1.0 / 65025.0 / 4.0, 1.0 / 255.0 / 4.0, std::sqrt(1.0 / 255.0) / 4.0, 5415.14, 0.25}},
    };
    for (Case& c : cases) {
        QualityMatch::Metrics metrics;
        // Asserted, since a refused comparison would leave no figures to check.
        ASSERT_TRUE(QualityMatch::Compare(*c.reference, *c.captured, metrics)) << c.name;
        EXPECT_NEAR(metrics.mse, c.expected.mse, 1e-6) << c.name;
        EXPECT_NEAR(metrics.me, c.expected.me, 1e-6) << c.name;
        EXPECT_NEAR(metrics.mre, c.expected.mre, 1e-6) << c.name;
        // The expected PSNR figures are rounded to two decimals, hence the wider tolerance.
        EXPECT_NEAR(metrics.psnr, c.expected.psnr, 0.01) << c.name;
        EXPECT_NEAR(metrics.errcnt, c.expected.errcnt, 1e-9) << c.name;
    }
}

// Each case aims at one condition of the check, with the other properties of the pair kept equal
// where possible.
TEST(QualityMatchCompare, RefusesImagesThatDoNotMatch) {
    struct Case {
        const char* name;
        std::unique_ptr<QXC::Image> reference;
        std::unique_ptr<QXC::Image> captured;
    };
    // A 2 x 2 RGB888 image needs 12 bytes. Lowering the recorded size to 5 leaves the buffer
    // whole, so the test itself reads nothing out of range.
    auto shortImage = MakeImage(2, 2, QXC::FORMAT_RGB888, {1});
    shortImage->dataSize = 5;
    Case cases[] = {
        {"different width", MakeImage(2, 2, QXC::FORMAT_RGB888, {1}), MakeImage(3, 2, QXC::FORMAT_RGB888, {1})},
        {"different height", MakeImage(2, 2, QXC::FORMAT_RGB888, {1}), MakeImage(2, 1, QXC::FORMAT_RGB888, {1})},
        {"different format", MakeImage(2, 2, QXC::FORMAT_RGB888, {1}), MakeImage(2, 2, QXC::FORMAT_RGBA8888, {1})},
        {"format not compared", MakeImage(2, 2, QXC::FORMAT_RGB565, {1}), MakeImage(2, 2, QXC::FORMAT_RGB565, {1})},
        {"fewer bytes than pixels", MakeImage(2, 2, QXC::FORMAT_RGB888, {1}), std::move(shortImage)},
        {"no pixels", MakeImage(0, 0, QXC::FORMAT_RGB888, {1}), MakeImage(0, 0, QXC::FORMAT_RGB888, {1})},
    };
    for (Case& c : cases) {
        QualityMatch::Metrics metrics;
        EXPECT_FALSE(QualityMatch::Compare(*c.reference, *c.captured, metrics)) << c.name;
    }
}

// Adds what whole runs need: reference files where the match looks for them, a loop standing in
// for the host's frames, and a count of what reached the back buffer.
class QualityMatchTest : public wrappertest::WrapperFixture {
protected:
    // An RGB PNG below the read root, `pixels` as RGB triples, top row first.
    void writeReference(const std::string& name, unsigned width, unsigned height,
                        const std::vector<std::uint8_t>& pixels) {
        // The name carries its folder, as in common/ref_dx_probe.png, and must equal the one the
        // match builds or the reference is not found.
        QXC::Testing::PngFixture png;
        png.width = width;
        png.height = height;
        png.rows = pixels;
        QXC::Testing::WriteFixtureFile((root_ / name).string(), QXC::Testing::MakePng(png));
    }
    // Frames one second of animation time apart until animate ends the run; the frames rendered.
    static int run(QualityMatch& match, std::vector<bool>* presents = nullptr) {
        int frames = 0;
        // With a play time of 3000 ms, frames are rendered at 0, 1000, 2000 and 3000, and
        // animate(4000) ends the run: four frames. The limit of 100 keeps a match that never ends
        // from hanging the test.
        for (int timeMs = 0; frames < 100 && match.animate(timeMs); timeMs += 1000, ++frames) {
            const bool present = match.renderFrame("ignored");
            if (presents != nullptr) presents->push_back(present);
        }
        return frames;
    }
    // Full-window draws into the host's back buffer since the last clear of the records.
    int backBufferDraws() {
        const UINT64 backBuffer = host_.id(host_.context().renderTargetView());
        int count = 0;
        for (const d3dref::DrawRecord& draw : host_.inspection()->DrawRecords()) {
            // Draws into the comparison target carry another id and are not counted. The empty
            // check has to come before the index.
            if (!draw.renderTargets.empty() && draw.renderTargets[0] == backBuffer) ++count;
        }
        return count;
    }
};

TEST_F(QualityMatchTest, ReferenceNameAndMetricComeFromTheDescription) {
    struct Case {
        const char* folder;
        const char* referenceFilename;
        const char* metric;
        const char* expectedName;
        const char* expectedMetric;
        const char* expectedUnit;
    };
    // A folder adds the compare frame to the name, and an explicit file name wins over both forms.
    // An unknown metric is kept as written while its unit falls back to PSNR.
    const Case cases[] = {
        {"", "", "", "common/ref_dx_probe.png", "PSNR", "mB PSNR"},
        {"pack", "", "MSE", "common/pack/ref_dx_probe_5.png", "MSE", "% MSE"},
        {"", "custom/ref.png", "ME", "custom/ref.png", "ME", "% ME"},
        {"pack", "custom/ref.png", "MRE", "custom/ref.png", "MRE", "% MRE"},
        {"", "", "ERRCNT", "common/ref_dx_probe.png", "ERRCNT", "% ERRCNT"},
        {"", "", "mse", "common/ref_dx_probe.png", "mse", "mB PSNR"},
        {"", "", "SSIM", "common/ref_dx_probe.png", "SSIM", "mB PSNR"},
    };
    for (const Case& c : cases) {
        // Set before the match is built, because its constructor copies the descriptor.
        descriptor_.SetQmCompareFrame(5).SetQmReferenceFilename(c.referenceFilename).SetQmMetric(c.metric);
        // No wrapped test is needed: names, metric and unit are settled in the constructor,
        // without Initialize.
        QualityMatch match(&setup_, nullptr, c.folder, false);
        EXPECT_EQ(match.GetReferenceFileName(), c.expectedName) << c.folder << " " << c.metric;
        EXPECT_EQ(match.GetMetric(), c.expectedMetric);
        EXPECT_STREQ(match.getUnit(), c.expectedUnit);
        EXPECT_FLOAT_EQ(match.getScore(), -1.0f);
    }
}

// The whole run against a reference identical to the frame: frame 0 only renders, frame 1 is
// captured, shown and compared, later frames only show it until 3000 ms have passed.
TEST_F(QualityMatchTest, AnIdenticalFrameScoresTheHighestPsnr) {
    // Eight red pixels fill the 4 x 2 reference and equal the colour the probe clears to on the
    // compare frame.
    std::vector<std::uint8_t> red;
    for (int i = 0; i < 8; ++i) red.insert(red.end(), {255, 0, 0});
    writeReference("common/ref_dx_probe.png", 4, 2, red);
    // The screen mode and virtual resolution are set to what Initialize has to undo, while 700
    // must survive as the wrapped test's scene time.
    descriptor_.SetSingleFrame(700).SetScreenMode(ORQ::TestDescriptor::kOffScreen).SetVirtualResolution(1);

    ProbeTest* probe = newProbe();
    QualityMatch match(&setup_, probe, "", false);
    ASSERT_EQ(match.Initialize(), QXC::QXC_OK);
    EXPECT_EQ(probe->initCalls, 1);
    EXPECT_EQ(probe->GetOffscreenManager(), nullptr) << "the wrapped test renders on screen";

    // The wrapped test runs on the adapter's descriptor, set to the comparison size on screen.
    EXPECT_EQ(descriptor_.windowWidth, 4);
    EXPECT_EQ(descriptor_.windowHeight, 2);
    EXPECT_EQ(descriptor_.GetScreenMode(), ORQ::TestDescriptor::kOnScreen);
    EXPECT_FALSE(descriptor_.virtualResolution);
    EXPECT_EQ(descriptor_.singleFrameMs, 700);
    // The run itself keeps a private copy.
    const ORQ::TestDescriptor& own = match.GetPrivateDescriptor();
    // The single-frame time has moved to the wrapped test, so the run's own copy holds -1 and its
    // clock can advance to the play time.
    EXPECT_EQ(own.singleFrameMs, -1);
    EXPECT_EQ(own.playTimeMs, 3000);
    EXPECT_EQ(own.startAnimationTimeMs, 0);
    // The comparison size went to the shared descriptor alone; the copy still has the window's
    // width.
    EXPECT_EQ(own.windowWidth, 1280);

    // Frame 0 is green: only the compare frame's red is captured.
    probe->red = 0.0f;
    probe->green = 1.0f;
    host_.inspection()->ClearDrawRecords();
    // Frame 0 is played by hand so that the colour can change before the compare frame.
    ASSERT_TRUE(match.animate(0));
    ASSERT_TRUE(match.renderFrame(nullptr));
    EXPECT_EQ(backBufferDraws(), 0) << "nothing is shown before the compare frame";
    EXPECT_FLOAT_EQ(match.getScore(), -1.0f);
    probe->red = 1.0f;
    probe->green = 0.0f;

    std::vector<bool> presents;
    // The loop starts again at time 0 while the match is already at frame 1, so its four frames
    // are the match's frames 1 to 4.
    EXPECT_EQ(run(match, &presents), 4);
    EXPECT_EQ(presents, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(match.GetStatus(), QXC::QXC_OK);
    EXPECT_FLOAT_EQ(match.getScore(), 20000.0f);
    // Frame 0 by hand and frame 1 in the loop; from frame 2 on the captured image is drawn without
    // the scene.
    EXPECT_EQ(probe->renderCalls, 2) << "only frames 0 and 1 render the scene";
    // One call by hand and five in the loop. The fifth, at 4000 ms, ends the run but still
    // animates the wrapped test first.
    EXPECT_EQ(probe->animateTimes, std::vector<int>(6, 700)) << "the scene time never moves";
    EXPECT_EQ(backBufferDraws(), 4) << "the captured frame is shown on every frame from 1 on";
    EXPECT_EQ(ORQ::FBO::GetCurrent(), nullptr) << "the back buffer is current again";

    match.setElapsedTime(5000);
    std::vector<ORQ::TestResultRecord> records;
    ASSERT_EQ(match.appendResults(records), 1);
    EXPECT_EQ(records[0].resultName, "dx_probe");
    EXPECT_EQ(records[0].unit, "mB PSNR");
    EXPECT_FLOAT_EQ(records[0].score, 20000.0f);
    EXPECT_EQ(records[0].errorCode, 0);
    // The record describes the run's own copy: its play time, and below the window's width rather
    // than the comparison width of 4.
    EXPECT_EQ(records[0].descriptor.playTimeMs, 3000);
    EXPECT_EQ(records[0].surfaceWidth, 1280);
}

// A 2 x 1 reference, black and (255, 64, 0), against a red frame: each metric scores its own
// figure, and an unknown or lower-case metric scores PSNR.
TEST_F(QualityMatchTest, TheMetricChoosesTheScore) {
    writeReference("common/ref_dx_probe.png", 2, 1, {0, 0, 0, 255, 64, 0});
    // Against red, the black pixel is off by 255 in one byte and the other pixel by 64 in one
    // byte: 65025 + 4096 = 69121, over 2 pixels of 3 bytes.
    const double mse = 69121.0 / 65025.0 / 6.0;
    const double psnr = 1000.0 * std::log10(1.0 / mse);
    struct Case {
        const char* metric;
        double score;
        const char* unit;
    };
    // ERRCNT is 100 because both pixels differ, although only two of the six bytes do.
    const Case cases[] = {
        {"MSE", mse * 100.0, "% MSE"},
        {"ME", 319.0 / 255.0 / 6.0 * 100.0, "% ME"},
        {"MRE", (1.0 + std::sqrt(64.0 / 255.0)) / 6.0 * 100.0, "% MRE"},
        {"ERRCNT", 100.0, "% ERRCNT"},
        {"mse", psnr, "mB PSNR"},
        {"", psnr, "mB PSNR"},
    };
    for (const Case& c : cases) {
        // A new match is built for each case, since the metric is read once, in the constructor.
        descriptor_.SetQmMetric(c.metric);
        QualityMatch match(&setup_, newProbe(), "", false);
        ASSERT_EQ(match.Initialize(), QXC::QXC_OK);
        run(match);
        ASSERT_EQ(match.GetStatus(), QXC::QXC_OK) << c.metric;
        EXPECT_NEAR(match.getScore(), c.score, 1e-3) << c.metric;
        std::vector<ORQ::TestResultRecord> records;
        match.appendResults(records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].unit, c.unit) << c.metric;
    }
}

// Without a reference file and with qm_save_image the captured frame is written under the
// "qc_" name (with a reference folder the "ref_" name), once: an existing file is left alone.
// The run then fails with FILE_NOT_FOUND.
TEST_F(QualityMatchTest, SavesTheFrameWithoutAReferenceAndThenFails) {
    // The texture type and the scene time of 500 are the parts of the file name that come from the
    // description.
    descriptor_.SetQmSaveImage(true).SetTextureType("DXT1").SetSingleFrame(500);
    struct Case {
        const char* folder;
        std::string fileName;
    };
    // The "32p" is the captured height, taken from the test size, and not the window's 720.
    const Case cases[] = {{"", "qc_dx_probe_DXT1_500_32p.tga"}, {"pack", "ref_dx_probe_500.tga"}};
    for (const Case& c : cases) {
        const std::string path = (write_ / c.fileName).string();
        // The order matters: the first pass writes the file and marks it, the second has to find
        // it there.
        for (bool existing : {false, true}) {
            // Cleared for each pass, so the count below covers this run's log lines alone.
            os_->ClearLines();
            // Initialize wrote 64 x 32 into the shared descriptor in the pass before; without the
            // reset the size checks below would pass even if it did nothing.
            descriptor_.SetWindowWidth(1280).SetWindowHeight(720);
            QualityMatch match(&setup_, newProbe(), c.folder, false);
            ASSERT_EQ(match.Initialize(), QXC::QXC_OK) << c.fileName;
            EXPECT_EQ(descriptor_.windowWidth, 64) << "the comparison size is the test size";
            EXPECT_EQ(descriptor_.windowHeight, 32);
            ASSERT_TRUE(match.animate(0));
            ASSERT_TRUE(match.renderFrame(nullptr));
            ASSERT_TRUE(match.animate(1000));
            // Frame 1 is the compare frame: the image is saved first, then the missing reference
            // fails the frame.
            EXPECT_FALSE(match.renderFrame(nullptr));
            EXPECT_EQ(match.GetStatus(), QXC::QXC_FILE_NOT_FOUND);
            EXPECT_FLOAT_EQ(match.getScore(), -1.0f);
            // The stored status ends the run, although 2000 ms is still within the play time.
            EXPECT_FALSE(match.animate(2000));
            EXPECT_EQ(os_->CountOf("qm_image saved: " + path), existing ? 0 : 1) << c.fileName;

            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // An 18-byte TGA header and 64 * 32 pixels of 3 bytes make 6162 bytes.
            ASSERT_EQ(bytes.size(), 18u + 64u * 32u * 3u) << c.fileName;
            // In a TGA header bytes 12 and 14 are the low bytes of width and height, and byte 16
            // is the bits per pixel.
            EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 64);
            EXPECT_EQ(static_cast<unsigned char>(bytes[14]), 32);
            EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 24);
            // Blue, green, red: the probe's red.
            EXPECT_EQ(bytes.substr(18, 3), std::string("\x00\x00\xff", 3));
            // Opening for both reading and writing does not truncate, so the marker replaces three
            // header bytes and the second pass still finds the full size and the first pixel.
            if (!existing) {
                // A marker the second run must not overwrite.
                std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out).write("\x01\x02\x03", 3);
            }
        }
        std::ifstream in(path, std::ios::binary);
        char first[3] = {};
        in.read(first, 3);
        EXPECT_EQ(std::string(first, 3), "\x01\x02\x03") << c.fileName;
    }
}

TEST_F(QualityMatchTest, FailuresEndTheRunWithTheirStatus) {
    enum class Reference { None, Png, BlockCompressed };
    struct Case {
        const char* name;
        Reference reference;
        bool saveImage;
        std::int32_t testWidth;
        QXC::QXC_Status wrappedInit;
        QXC::QXC_Status initialize;
        QXC::QXC_Status status;
        // How often the wrapped test's Initialize is expected to run: the match's own failures
        // return before reaching it.
        int wrappedInits;
    };
    // Initialize returns the match's own failures, but QXC_OK when the wrapped test fails; that
    // failure shows in GetStatus and the records.
    const Case cases[] = {
        {"no reference, saving off", Reference::None, false, 64, QXC::QXC_OK, QXC::QXC_FILE_NOT_FOUND,
         QXC::QXC_FILE_NOT_FOUND, 0},
        {"a reference that cannot become RGB888", Reference::BlockCompressed, false, 64, QXC::QXC_OK,
         QXC::QXC_UNKNOWNERROR, QXC::QXC_UNKNOWNERROR, 0},
        {"no reference and no test size", Reference::None, true, -1, QXC::QXC_OK,
         QXC::QXC_INVALID_SCREEN_RESOLUTION, QXC::QXC_INVALID_SCREEN_RESOLUTION, 0},
        {"the wrapped test fails", Reference::Png, false, 64, QXC::QXC_UNSUPPORTED_TC_TYPE, QXC::QXC_OK,
         QXC::QXC_UNSUPPORTED_TC_TYPE, 1},
    };
    for (const Case& c : cases) {
        if (c.reference == Reference::Png) writeReference("common/ref_dx_probe.png", 1, 1, {255, 0, 0});
        if (c.reference == Reference::BlockCompressed) {
            // One 4 x 4 DXT1 block: 16 pixels at 4 bits are 8 bytes. The expected status is
            // QXC_UNKNOWNERROR and not QXC_FILE_NOT_FOUND, so the case relies on Load finding this
            // .pvr under the .png name.
            QXC::Testing::LegacyPvrFixture pvr;
            pvr.width = pvr.height = 4;
            pvr.flags = 32;  // DXT1
            pvr.bitsPerPixel = 4;
            pvr.dataSize = 8;
            pvr.payload = std::string(8, '\0');
            QXC::Testing::WriteFixtureFile((root_ / "common/ref_dx_probe.pvr").string(), QXC::Testing::MakeLegacyPvr(pvr));
        }
        descriptor_.SetQmSaveImage(c.saveImage).SetTestWidth(c.testWidth).SetTestHeight(32);
        // A window width unlike the test width lets the surface width in the record show which of
        // the two was used.
        descriptor_.SetScreenMode(ORQ::TestDescriptor::kOnScreen).SetWindowWidth(1280).SetWindowHeight(720);

        ProbeTest* probe = newProbe();
        probe->initStatus = c.wrappedInit;
        QualityMatch match(&setup_, probe, "", false);
        EXPECT_EQ(match.Initialize(), c.initialize) << c.name;
        EXPECT_EQ(match.GetStatus(), c.status) << c.name;
        EXPECT_EQ(probe->initCalls, c.wrappedInits) << c.name;
        // The run ends at the first frame and reports the status at the test size.
        EXPECT_FALSE(match.animate(0)) << c.name;
        // animate checks the status before it forwards anything, so the probe sees no frame at
        // all.
        EXPECT_TRUE(probe->animateTimes.empty());
        EXPECT_EQ(match.GetPrivateDescriptor().GetScreenMode(), ORQ::TestDescriptor::kOffScreen);
        std::vector<ORQ::TestResultRecord> records;
        ASSERT_EQ(match.appendResults(records), 1);
        EXPECT_EQ(records[0].errorCode, c.status) << c.name;
        EXPECT_EQ(records[0].surfaceWidth, c.testWidth) << c.name;
        // Otherwise the next case would find this one's reference, and the cases without one would
        // no longer test that.
        std::filesystem::remove_all(root_ / "common");
    }
}

TEST_F(QualityMatchTest, ABorrowedTestIsNeitherInitialisedNorDeleted) {
    writeReference("common/ref_dx_probe.png", 1, 1, {255, 0, 0});
    bool destroyed = false;
    // The test keeps ownership and lends the raw pointer below. A match that failed to release it
    // would delete the probe a second time.
    std::unique_ptr<ProbeTest> probe(newProbe(&destroyed));
    // The lender initialises the probe; the count must still be 1 after the match's own
    // Initialize.
    ASSERT_EQ(probe->Initialize(), QXC::QXC_OK);
    {
        // The inner scope destroys the match before the flag is checked, so its destructor is
        // covered too.
        QualityMatch match(&setup_, probe.get(), "", true);
        ASSERT_EQ(match.Initialize(), QXC::QXC_OK);
        EXPECT_EQ(probe->initCalls, 1);
        EXPECT_EQ(run(match), 4);
        // The probe's colour is left as created, and the top score shows that it equals the red
        // reference pixel.
        EXPECT_FLOAT_EQ(match.getScore(), 20000.0f);
    }
    EXPECT_FALSE(destroyed);
}

} // namespace
