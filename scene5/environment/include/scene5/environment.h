// The scene's look-development values per camera shot (level-of-detail distances, exposure and
// tone mapping, colour correction, sharpening, global illumination, fog, depth of field) and the
// sky settings shared by every shot, kept in "environment.json". The values of the shot on
// screen are copied into one flat record that the renderer reads every frame.
//
// Owned by the scene and used on its thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/serializable.h"
#include "qxc/vector.h"
#include "scene5/hdr_values.h"

namespace VTRL {

// The values of one shot, with their defaults.
struct ShotValues
{
    uint32_t shot_index = 0;  // the entry's position in the environment
    float lod1_distance = 50.0f;
    float lod2_distance = 100.0f;
    HDRValues hdr;
    QXC::Vector3 gi_sky_color{148.0f / 255.0f, 164.0f / 255.0f, 192.0f / 255.0f};
    float gi_sky_intensity = 0.001f;
    float gi_indirect_lighting_factor = 1.0f;
    float gi_ibl_diffuse_intensity = 1.0f;
    float gi_ibl_reflection_intensity = 1.0f;
    float contrast = 1.0f;
    float contrast_center = 0.5f;
    float saturation = 1.0f;
    float sharpen_strength = 0.0f;
    float sharpen_limit = 0.23f;
    QXC::Vector4 fog_color{0.4f, 0.5f, 0.7f, 1.0f};
    QXC::Vector4 fog_parameters1{1.0f, 0.0f, 0.0f, 1.0f};
    QXC::Vector4 fog_parameters2{1.0f, 0.0f, 0.0f, 1.0f};
    float dof_range = 0.0f;
    float dof_focus_range = 0.0f;
    float dof_function = 1.0f;
    uint32_t dof_strength = 1;

    // One element of "shot_values"; reading keeps the values of missing keys.
    void Serialize(QXC::JsonSerializer& serializer);
};

// The flat record of the current shot: the global values and those of the shot.
struct EnvironmentValues
{
    bool is_per_shot_mode = true;
    int32_t sky_format = 2;
    std::string sky_texture;
    QXC::Vector3 gi_sky_color;
    float gi_sky_intensity = 0.0f;
    float gi_indirect_lighting_factor = 0.0f;
    float gi_ibl_diffuse_intensity = 0.0f;
    float gi_ibl_reflection_intensity = 0.0f;
    HDRValues hdr;
    float contrast = 0.0f;
    float contrast_center = 0.0f;
    float saturation = 0.0f;
    float sharpen_strength = 0.0f;
    float sharpen_limit = 0.0f;
    QXC::Vector4 fog_color;
    QXC::Vector4 fog_parameters1;
    QXC::Vector4 fog_parameters2;
    float dof_range = 0.0f;
    float dof_focus_range = 0.0f;
    float dof_function = 0.0f;
    uint32_t dof_strength = 0;
    float lod1_distance = 0.0f;
    float lod2_distance = 0.0f;
};

class Environment : public QXC::Serializable
{
public:
    // Default values for every shot of the camera-cut track (its shot count).
    explicit Environment(int32_t shot_count);
    ~Environment() override = default;

    // "global_values", then "shot_values". Reading keeps missing global keys, builds each shot
    // from the defaults and the file, sizes the list to the shot count, numbers the entries by
    // position and rebuilds the current record.
    void Serialize(QXC::JsonSerializer& serializer) override;
    std::string GetParameterFilename() override { return "environment.json"; }
    // Saves the parameters to "environment.json" under the write path; LoadParameters calls it
    // when the file is missing, so a first run writes out the defaults.
    void Persist(const std::string& path) override;

    // Makes the entry current and copies it into the current record.
    void SetShot(uint32_t index);
    // Copies the global values and entry `index` into the record; an index past the entries is
    // logged as "Environment::CollectValues - Illegal shot index: %d" and changes nothing.
    void CollectValues(uint32_t index, EnvironmentValues& values) const;
    const EnvironmentValues& GetValues() const { return m_current; }

    // The shader define of a sky encoding: "SKY_FORMAT_RGB" (0), "SKY_FORMAT_RGBM" (1),
    // "SKY_FORMAT_RGBE" (any other value).
    static const char* SkyFormatDefine(int32_t format);

    int32_t GetShotCount() const { return m_shot_count; }
    const std::vector<ShotValues>& GetShots() const { return m_shots; }
    std::vector<ShotValues>& GetShots() { return m_shots; }
    uint32_t GetCurrentShot() const { return m_current_shot; }

    bool is_per_shot_mode = true;
    int32_t sky_format = 2;
    std::string sky_texture;

private:
    int32_t m_shot_count = 0;
    std::vector<ShotValues> m_shots;
    EnvironmentValues m_current;
    uint32_t m_current_shot = 0;
};

}  // namespace VTRL
