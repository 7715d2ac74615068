/*
 * Draws each rendered frame as a small tile into a mosaic texture and shows that mosaic in the
 * window only from time to time, so most of the work needs no swap. BeginFrame picks the next
 * tile, and Present fills it and decides whether the mosaic is due. FinishFrames shows what was
 * drawn last, and Finish waits for the graphics work. Showing is paced by the TimeComponent's
 * elapsed time, so Init fails without that component.
 */
#include "testbase/offscreen_manager.h"

#include <utility>

#include "ngl/ngl_table.h"
#include "testbase/test_settings.h"
#include "testbase/time_component.h"
#include "qxc/os.h"
#include "ngl/transitions/transitions.h"

namespace ORQ {

namespace {

const char* const kMosaicTextureName = "offscreen_mosaic_texture";
const char* const kFinishTextureName = "offscreen_finish_texture";
const char* const kMosaicJob = "offscreen_manager_mosaic_job";
const char* const kClearMosaicJob = "offscreen_manager_clear_mosaic_job";
const char* const kForceFinishJob = "screen_manager_force_finish_job";

NGL_texture_descriptor ColourTarget(const char* name, uint32_t width, uint32_t height) {
    NGL_texture_descriptor texture;
    texture.m_name = name;
    texture.m_type = NGL_TEXTURE_2D;
    texture.m_format = NGL_R8_G8_B8_A8_UNORM;
    texture.m_wrap_mode = 1;
    texture.m_filter = 0;
    texture.m_num_levels = 1;
    texture.m_num_array = 1;
    texture.m_is_renderable = true;
    texture.m_width = width;
    texture.m_height = height;
    texture.m_depth = 1;
    return texture;
}

} // namespace

OffScreenManagerComponent::OffScreenManagerComponent(ComponentOwner* owner, const TestSettings& settings,
                                                     int32_t windowWidth, int32_t windowHeight)
    : VirtualResolutionManagerComponent(owner, settings, windowWidth, windowHeight),
      tileLimit_(settings.max_offscreen_tile) {}

bool OffScreenManagerComponent::Init() {
    // Read before the base class is set up, because the GetBlitOrientation override switches on
    // it.
    origin_ = GetInteger(NGL_ORIGIN);
    clock_ = FindComponent<TimeComponent>(TimeComponent::kName);
    if (!clock_) {
        if (QXC::g_os) {
            QXC::g_os->Log("OffScreenManager needs the %s", TimeComponent::kName);
        }
        return false;
    }
    VirtualResolutionManagerComponent::Init();

    NGL_texture_descriptor mosaic = ColourTarget(kMosaicTextureName, kMosaicWidth, kMosaicHeight);
    GenTexture(mosaicTexture_, mosaic, nullptr);
    VTRL::Transitions::Get().RegisterTexture(mosaicTexture_, mosaic);

    // The load action keeps the mosaic's content, so each new tile is added to those already
    // there.
    mosaicJob_ = GenJob(BlitJob(kMosaicJob, mosaicTexture_, NGL_LOAD_KEEP, this));

    // This job runs once and draws nothing: beginning it with the clear action is what clears the
    // mosaic. Tiles not yet filled would otherwise show undefined memory.
    const uint32_t clearJob = GenJob(BlitJob(kClearMosaicJob, mosaicTexture_, NGL_LOAD_CLEAR, this));
    BeginCommandBuffer(commandBuffer_);
    VTRL::Transitions::Get().TransitionTexture(mosaicTexture_, NGL_COLOR_ATTACHMENT).Flush(commandBuffer_);
    Begin(clearJob, commandBuffer_);
    End(clearJob);
    EndCommandBuffer(commandBuffer_);
    SubmitCommandBuffer(commandBuffer_);

    // A target of a single pixel, used only by Finish to have something cheap to draw into.
    NGL_texture_descriptor finish = ColourTarget(kFinishTextureName, 1, 1);
    GenTexture(finishTexture_, finish, nullptr);
    forceFinishJob_ = GenJob(BlitJob(kForceFinishJob, finishTexture_, NGL_LOAD_CLEAR, this));

    // In a portrait window the mosaic is turned, so its sides change places. It is then centred: a
    // width of 1000 in a window of 1920 starts at 460. A window smaller than the mosaic gives a
    // negative start, which cuts both edges equally.
    const int32_t width = portrait_ ? kMosaicHeight : kMosaicWidth;
    const int32_t height = portrait_ ? kMosaicWidth : kMosaicHeight;
    mosaicRectangle_[0] = (windowWidth_ - width) / 2;
    mosaicRectangle_[1] = (windowHeight_ - height) / 2;
    mosaicRectangle_[2] = width;
    mosaicRectangle_[3] = height;
    return true;
}

// Sets two orientations, since a frame is blitted twice: mosaicOrientation_ applies from the frame
// to its tile, orientation_ from the mosaic to the window. Only the second depends on portrait.
int32_t OffScreenManagerComponent::GetBlitOrientation() {
    switch (origin_) {
    case NGL_ORIGIN_UPPER_LEFT:
        // The tiles are flipped into the mosaic, whose first row the window shows at the top.
        orientation_ = portrait_ ? 2 : 0;
        mosaicOrientation_ = 1;
        break;
    case NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP:
        orientation_ = portrait_ ? 3 : 1;
        mosaicOrientation_ = 1;
        break;
    default:
        orientation_ = portrait_ ? 2 : 0;
        mosaicOrientation_ = 0;
        break;
    }
    return orientation_;
}

void OffScreenManagerComponent::BeginRun() {
    // The showing interval is counted from the start of the run, so the time spent loading does
    // not make the first showing due.
    lastShowingMs_ = clock_->GetElapsedMs();
    firstFrameOfRun_ = true;
}

void OffScreenManagerComponent::BeginFrame() {
    VirtualResolutionManagerComponent::BeginFrame();
    // After the last tile the count wraps to 0 and new frames overwrite the oldest tiles.
    tile_ = (tile_ + 1) % kTileCount;
}

void OffScreenManagerComponent::Present() {
    swapRequested_ = false;
    const int32_t column = static_cast<int32_t>(tile_ % 10);
    const int32_t row = static_cast<int32_t>(tile_ / 10);
    // Tiles fill rows of ten: tile 23 is column 3, row 2. With an upper-left origin one axis is
    // mirrored to match the later blit, which puts that tile at x = 6 tile widths in portrait, or
    // at y = 7 tile heights otherwise.
    int32_t x = column * kTileWidth;
    int32_t y = row * kTileHeight;
    if (origin_ == NGL_ORIGIN_UPPER_LEFT && portrait_) {
        x = (9 - column) * kTileWidth;
    } else if (origin_ == NGL_ORIGIN_UPPER_LEFT || origin_ == NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP) {
        y = (9 - row) * kTileHeight;
    }
    const int32_t tileRectangle[4] = {x, y, kTileWidth, kTileHeight};
    // The quad fills whatever viewport it is given, so the tile's rectangle is what keeps the
    // neighbouring tiles intact.
    ViewportScissor(mosaicJob_, tileRectangle, tileRectangle);

    const uint32_t* frame = &renderTargets_[currentTarget_];
    // Both transitions have to be flushed before the job begins: the mosaic is about to be written
    // and the frame to be sampled.
    VTRL::Transitions::Get()
        .TransitionTexture(mosaicTexture_, NGL_COLOR_ATTACHMENT)
        .TransitionTexture(*frame, NGL_SHADER_RESOURCE)
        .Flush(commandBuffer_);
    Begin(mosaicJob_, commandBuffer_);
    DrawQuad(mosaicJob_, static_cast<uint32_t>(mosaicOrientation_), frame);
    End(mosaicJob_);

    // During warm-up the mosaic is drawn every time, so that the window's blit is exercised too,
    // and the showing counters stay untouched for the run.
    if (warmUp_) {
        DrawMosaic();
        return;
    }

    ++framesSinceShowing_;
    const int64_t nowMs = clock_->GetElapsedMs();
    // The mosaic is due after tileLimit_ frames, after the time interval, or at the last tile,
    // before the next frame begins to overwrite it.
    const bool show = static_cast<int64_t>(framesSinceShowing_) >= tileLimit_ ||
                      nowMs - lastShowingMs_ >= kShowingIntervalMs || tile_ == kTileCount - 1;
    if (show) {
        lastShowingMs_ = nowMs;
        framesSinceShowing_ = 0;
    }
    // The window, made visible for the run, shows the mosaic from the run's first frame on,
    // besides the showings' own rhythm.
    if (show || std::exchange(firstFrameOfRun_, false)) {
        DrawMosaic();
        swapRequested_ = true;
    } else {
        // No swap follows a frame that is not shown, so Flush is called in its place.
        Flush();
    }
}

// Needs a begun command buffer. It leaves the mosaic readable by shaders, and the next Present
// turns it back into a colour attachment.
void OffScreenManagerComponent::DrawMosaic() {
    ViewportScissor(onscreenJob_, mosaicRectangle_, mosaicRectangle_);
    VTRL::Transitions::Get().TransitionTexture(mosaicTexture_, NGL_SHADER_RESOURCE).Flush(commandBuffer_);
    Begin(onscreenJob_, commandBuffer_);
    DrawQuad(onscreenJob_, static_cast<uint32_t>(orientation_), &mosaicTexture_);
    End(onscreenJob_);
}

void OffScreenManagerComponent::FinishFrames() {
    if (tile_ == 0) {
        swapRequested_ = false;
        return;
    }
    // This runs after the frame loop, outside Present's command buffer, so it begins and submits
    // the buffer itself. The swap is left to the caller through swapRequested_.
    BeginCommandBuffer(commandBuffer_);
    DrawMosaic();
    swapRequested_ = true;
    EndCommandBuffer(commandBuffer_);
    SubmitCommandBuffer(commandBuffer_);
}

void OffScreenManagerComponent::Finish(bool gl) {
    if (!gl) {
        ::Finish();
        return;
    }
    // For GL a one-pixel draw that samples the mosaic is submitted and that job is finished.
    // Because it reads the mosaic, it depends on the tiles drawn before it.
    BeginCommandBuffer(commandBuffer_);
    const int32_t pixel[4] = {0, 0, 1, 1};
    ViewportScissor(forceFinishJob_, pixel, pixel);
    VTRL::Transitions::Get().TransitionTexture(mosaicTexture_, NGL_SHADER_RESOURCE).Flush(commandBuffer_);
    Begin(forceFinishJob_, commandBuffer_);
    DrawQuad(forceFinishJob_, static_cast<uint32_t>(orientation_), &mosaicTexture_);
    End(forceFinishJob_);
    EndCommandBuffer(commandBuffer_);
    SubmitCommandBuffer(commandBuffer_);
    CustomAction(forceFinishJob_, NGL_ACTION_FINISH_JOB);
}

} // namespace ORQ
