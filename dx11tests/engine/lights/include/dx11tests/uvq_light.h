#pragma once
// The scene light of the Direct3D 11 scenes: the asset core's light with a ring of four occlusion
// queries. Each frame in which the light passes its test the occlusion pass advances the ring and
// begins the current slot's query; the flare pass reads the slot issued three advances earlier,
// so the GPU has had time to answer. Test thread only.

#include <d3d11.h>

#include <cstdint>
#include <string>

#include <dx11tests/qxc_scene_factories.h>
#include <qxc/light.h>

namespace UVQ {

class Light : public QXC::Light {
public:
    static constexpr std::uint32_t kQuerySlots = 4;

    // The asset core's light with an empty ring: slot 0, nothing issued, no queries.
    Light(const std::string& name, QXC::Node* parent, QXC::Object* userData);
    // Releases the queries it was handed.
    ~Light() override;

    // current slot := (current slot + 1) mod 4.
    void AdvanceQuery();
    // Marks the current slot issued and returns its query (null before SetQueries).
    ID3D11Query* BeginQuery();
    // 1 when the slot after the current one (the one used three advances ago) was ever issued.
    std::uint8_t IsOldestQueryIssued() const;
    ID3D11Query* GetOldestQuery() const;
    // Takes over one reference on each query (any may be null); queries held before are released.
    void SetQueries(ID3D11Query* q0, ID3D11Query* q1, ID3D11Query* q2, ID3D11Query* q3);

    std::uint32_t GetCurrentSlot() const { return currentSlot_; }
    ID3D11Query* GetQuery(std::uint32_t slot) const { return slot < kQuerySlots ? queries_[slot] : nullptr; }

private:
    void releaseQueries();

    std::uint32_t currentSlot_ = 0;
    // Never reset once set.
    std::uint8_t issued_[kQuerySlots] = {0, 0, 0, 0};
    ID3D11Query* queries_[kQuerySlots] = {nullptr, nullptr, nullptr, nullptr};
};

// Creates a UVQ::Light for every light the scene reader meets.
class UVQLightFactory : public QXC::LightFactory {
public:
    Light* Create(const std::string& name, QXC::Node* parent, QXC::Object* userData) override;
};

} // namespace UVQ
