#pragma once
// Shader arithmetic: one full-screen quad per frame whose pixels each run the same long fractal
// loop on a lit sphere. Scores the frames drawn.

#include <cstdint>

#include "dx11tests/lowlevel_base.h"

class ALUTest : public LowLevelBase {
public:
    static constexpr std::uint64_t kConstantsSize = 96;

    explicit ALUTest(ORQ::GlobalsSetup* setup) : LowLevelBase(setup) {}
    ~ALUTest() override;

    bool animate(int timeMs) override;
    float getScore() override { return static_cast<float>(largestFrameCount_); }
    const char* getUnit() override { return "frames"; }
    bool hidesFrameRate() override { return false; }
    int reservedCount() override { return 0; }
    void beginFrame() override;
    void freeResources() override;

    // The 24 constants of the animation time: rotation (transposed), fold offset, zoom, phase,
    // aspect, light direction, time.
    static void FillConstants(float* out, int timeMs, float aspect);

protected:
    QXC::QXC_Status init() override;
    void render() override;

    Shader* aluShader_ = nullptr;
    QXC::ConstantBuffer* constants_ = nullptr;
    std::uint32_t largestFrameCount_ = 0;
};
