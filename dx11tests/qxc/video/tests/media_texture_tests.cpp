// The texture over an image or a video: the kind the engine dispatches on, what it takes from its
// source, and when a video reports a new frame.

#include <gtest/gtest.h>

#include "dx11tests/media_texture.h"
#include "dx11tests/testing/theora_fixture.h"
#include "dx11tests/theora_video.h"
#include "qxc/image.h"
#include "qxc/testing/data_folder.h"

namespace {

using namespace QXC;
using namespace QXC::Testing;

// The engine's part: nothing is uploaded here.
class Uploadless : public MediaTexture {
public:
    using MediaTexture::MediaTexture;
    // Fixed answers stand in for the device work, so the tests below can build a texture and read
    // its fields without a graphics context.
    int bind() override { return 0; }
    bool commit() override { return true; }
    int release() override { return 0; }
    int setVideoTime(float) override { return 0; }
    std::uint32_t GetId() override { return 0; }
};

TEST(MediaTexture, ImageKindsBecomeTextureKinds) {
    struct Case { std::int32_t imageKind; std::int32_t textureKind; };
    // The last two rows cover the fallback: an empty image and the unlisted kind 9 both give
    // texture kind 0.
    const Case cases[] = {{IMAGE_ROW, 1}, {IMAGE_2D, 2}, {IMAGE_CUBE, 3}, {IMAGE_CUBE_FACES, 4},
                          {IMAGE_ARRAY, 5}, {IMAGE_CUBE_ARRAY, 7}, {IMAGE_EMPTY, 0}, {9, 0}};
    for (const Case& c : cases) {
        Image image;
        image.kind = c.imageKind;
        EXPECT_EQ(Uploadless(&image, false).kind, c.textureKind) << c.imageKind;
    }
}

TEST(MediaTexture, AnImageTextureTakesNameSizeAndOwnership) {
    Image image(8, 4, FORMAT_RGBA8888);
    image.name = "wall";
    // The image is a local, so passing true works only because the flag is just read back here and
    // commit() is never called.
    for (bool owns : {false, true}) {
        Uploadless texture(&image, owns);
        EXPECT_EQ(texture.name, "wall");
        EXPECT_EQ(texture.image, &image);
        EXPECT_EQ(texture.width, 8);
        EXPECT_EQ(texture.height, 4);
        EXPECT_EQ(texture.releaseImageAfterCommit, owns);
        EXPECT_EQ(texture.video, nullptr);
        EXPECT_EQ(texture.mipCount, 0);
        EXPECT_EQ(texture.minFilter, 2);
        EXPECT_EQ(texture.wrapS, 2);
        // Without a video there is no frame to report, whatever the time.
        EXPECT_FALSE(texture.UpdateVideo(1.0f));
    }
}

TEST(MediaTexture, AVideoTextureReportsOnlyNewlyDecodedFrames) {
    DataFolder folder;
    TheoraFixture fixture;
    // At the ten frames a second the decoder tests count on, 20 frames last 2 s, so 1.2 s below
    // stays clear of the wrap at the end.
    fixture.frames = LumaRamp(20, 8);
    folder.Write("videos/screen.ogv", MakeTheoraOgg(fixture));
    TheoraVideo video("videos/screen.ogv");
    Uploadless texture(&video);
    EXPECT_EQ(texture.kind, MediaTexture::kKindVideo);
    EXPECT_EQ(texture.name, "videos/screen.ogv");
    EXPECT_EQ(texture.width, 32);
    EXPECT_EQ(texture.height, 32);
    EXPECT_EQ(texture.image, nullptr);

    // Decoding starts only when the video lags by more than 0.5 s. Time 0 decodes the first frame,
    // ending at 0.1 s; 0.3 s is only 0.2 s ahead. At 1.2 s the lag is 1.1 s, so frames up to 0.7 s
    // are decoded, and asking again finds a lag of just 0.5 s.
    EXPECT_TRUE(texture.UpdateVideo(0.0f));
    EXPECT_FALSE(texture.UpdateVideo(0.3f));
    EXPECT_TRUE(texture.UpdateVideo(1.2f));
    EXPECT_FALSE(texture.UpdateVideo(1.2f));
}

} // namespace
