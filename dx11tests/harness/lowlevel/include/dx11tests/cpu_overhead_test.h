#pragma once
// Driver overhead: 2500 small polygon draws per frame in a 50 x 50 grid, each with its own
// constants, the depth mode changing every 100 draws and the blend mode every 10. Scores the
// frames drawn.

#include <cstdint>

#include "dx11tests/lowlevel_base.h"

class CPUOverheadTest : public LowLevelBase {
public:
    static constexpr std::uint64_t kConstantsSize = 112;
    static constexpr int kGridSize = 50;
    static constexpr int kPolygonCount = 4;

    explicit CPUOverheadTest(ORQ::GlobalsSetup* setup) : LowLevelBase(setup) {}
    ~CPUOverheadTest() override;

    bool animate(int timeMs) override;
    float getScore() override { return static_cast<float>(largestFrameCount_); }
    const char* getUnit() override { return "frames"; }
    bool hidesFrameRate() override { return false; }
    int reservedCount() override { return 0; }
    void beginFrame() override;
    void freeResources() override;

    // Polygon p has p + 3 corners.
    QXC::VertexBuffer* GetPolygonVertices(int p) const { return polygonVertices_[p]; }
    QXC::IndexBuffer* GetPolygonIndices(int p) const { return polygonIndices_[p]; }

protected:
    QXC::QXC_Status init() override;
    void render() override;

    Shader* overheadShader_ = nullptr;
    QXC::ConstantBuffer* constants_ = nullptr;
    QXC::VertexBuffer* polygonVertices_[kPolygonCount] = {};
    QXC::IndexBuffer* polygonIndices_[kPolygonCount] = {};
    std::uint32_t largestFrameCount_ = 0;

private:
    void deleteOwnResources();
};
