/*
 * Moves per-shot and shared look values between JSON, a list of shot entries and one flat record.
 * Reading and writing run through the same member visits, so a key is named once for both
 * directions. The flat record is a copy: edits to the entries or the shared members show up in it
 * only after the next shot selection or read.
 */
#include "scene5/environment.h"

#include <algorithm>

#include "qxc/os.h"

namespace VTRL {

namespace {

// Visits the members of the object under `key`: reading from it (null when absent, so every
// member keeps its value), or writing a new object there.
template <typename Visit>
void SerializeObject(QXC::JsonSerializer& serializer, const char* key, Visit visit)
{
    // When writing, the visit fills a separate value that is stored in the parent only afterwards,
    // so nested objects are complete before their parent takes them.
    QXC::JsonSerializer inner(serializer.writing);
    if (serializer.writing)
        inner.value = hexrt::JsonValue::object();
    else
        inner.value = serializer.Member(key);
    visit(inner);
    if (serializer.writing)
        serializer.value[key] = inner.value;
}

}  // namespace

void ShotValues::Serialize(QXC::JsonSerializer& serializer)
{
    SerializeObject(serializer, "lod_values", [this](QXC::JsonSerializer& s) {
        s.Serialize("lod1_distance", lod1_distance);
        s.Serialize("lod2_distance", lod2_distance);
    });
    // The index read here does not last: Environment::Serialize renumbers the entries by position
    // once the list is built.
    serializer.Serialize("_shot_index", shot_index);
    SerializeObject(serializer, "hdr_values", [this](QXC::JsonSerializer& s) { hdr.Serialize(s); });
    SerializeObject(serializer, "color_correction_values", [this](QXC::JsonSerializer& s) {
        s.Serialize("contrast", contrast);
        s.Serialize("contrast_center", contrast_center);
        s.Serialize("saturation", saturation);
    });
    SerializeObject(serializer, "sharpen_values", [this](QXC::JsonSerializer& s) {
        s.Serialize("sharpen_strength", sharpen_strength);
        s.Serialize("sharpen_limit", sharpen_limit);
    });
    SerializeObject(serializer, "gi_values", [this](QXC::JsonSerializer& s) {
        s.Serialize("gi_sky_color", gi_sky_color);
        s.Serialize("gi_sky_intensity", gi_sky_intensity);
        s.Serialize("gi_indirect_lighting_factor", gi_indirect_lighting_factor);
        s.Serialize("gi_ibl_diffuse_intensity", gi_ibl_diffuse_intensity);
        s.Serialize("gi_ibl_reflection_intensity", gi_ibl_reflection_intensity);
    });
    SerializeObject(serializer, "fog_values", [this](QXC::JsonSerializer& s) {
        s.Serialize("fog_color", fog_color);
        s.Serialize("fog_parameters1", fog_parameters1);
        s.Serialize("fog_parameters2", fog_parameters2);
    });
    SerializeObject(serializer, "dof_values", [this](QXC::JsonSerializer& s) {
        s.Serialize("dof_range", dof_range);
        s.Serialize("dof_focus_range", dof_focus_range);
        s.Serialize("dof_function", dof_function);
        s.Serialize("dof_strength", dof_strength);
    });
}

// The count is clamped first because a negative one would turn into a huge size_t. m_shots is
// sized from m_shot_count, which relies on that member being declared before it in the class.
Environment::Environment(int32_t shot_count)
    : m_shot_count(std::max(shot_count, 0)), m_shots(static_cast<size_t>(m_shot_count))
{
    for (size_t i = 0; i < m_shots.size(); ++i)
        m_shots[i].shot_index = static_cast<uint32_t>(i);
    // With no shots the record keeps its own member defaults, and the illegal index message is not
    // logged.
    if (!m_shots.empty())
        CollectValues(0, m_current);
}

void Environment::Serialize(QXC::JsonSerializer& serializer)
{
    SerializeObject(serializer, "global_values", [this](QXC::JsonSerializer& global) {
        SerializeObject(global, "sky_values", [this](QXC::JsonSerializer& sky) {
            sky.Serialize("sky_format", sky_format);
            sky.Serialize("sky_texture", sky_texture);
        });
        global.Serialize("is_per_shot_mode", is_per_shot_mode);
    });

    if (serializer.writing) {
        hexrt::JsonValue list = hexrt::JsonValue::array();
        for (ShotValues& shot : m_shots) {
            QXC::JsonSerializer element(true);
            element.value = hexrt::JsonValue::object();
            shot.Serialize(element);
            list.push_back(element.value);
        }
        serializer.value["shot_values"] = list;
        return;
    }

    // Cleared so that keys missing from the file fall back to the ShotValues defaults instead of
    // the values held before the read. If "shot_values" is absent or not an array, the list stays
    // empty here and the resize below fills it with defaults.
    m_shots.clear();
    const hexrt::JsonValue& list = serializer.Member("shot_values");
    if (list.isArray()) {
        for (size_t i = 0; i < list.size(); ++i) {
            QXC::JsonSerializer element(list[i], false);
            m_shots.emplace_back().Serialize(element);
        }
    }
    // The shot count wins over the file. With a count of 5, a file of 3 entries gains two default
    // ones, and a file of 7 loses its last two.
    m_shots.resize(static_cast<size_t>(m_shot_count));
    for (size_t i = 0; i < m_shots.size(); ++i)
        m_shots[i].shot_index = static_cast<uint32_t>(i);
    // The selected shot survives a read; only its values are collected again.
    CollectValues(m_current_shot, m_current);
}

// The path argument is ignored, so a caller cannot redirect the output through it.
void Environment::Persist(const std::string& /*path*/)
{
    SaveParameters(std::string());
}

void Environment::SetShot(uint32_t index)
{
    // Remembered so that a later read can rebuild the record for the same entry.
    m_current_shot = index;
    CollectValues(index, m_current);
}

void Environment::CollectValues(uint32_t index, EnvironmentValues& values) const
{
    // Checked before anything is written, so the record is never left half updated. A negative
    // number converted to uint32_t by a caller also ends up here, and the cast in the log prints
    // it as negative again.
    if (index >= m_shots.size()) {
        if (QXC::g_os)
            QXC::g_os->Log("Environment::CollectValues - Illegal shot index: %d", static_cast<int>(index));
        return;
    }
    // Copied member by member, since the two structs differ in layout. A new per-shot value has to
    // be added to ShotValues, its Serialize, EnvironmentValues and this list, or the record keeps
    // its old value.
    const ShotValues& shot = m_shots[index];
    values.is_per_shot_mode = is_per_shot_mode;
    values.sky_format = sky_format;
    values.sky_texture = sky_texture;
    values.gi_sky_color = shot.gi_sky_color;
    values.gi_sky_intensity = shot.gi_sky_intensity;
    values.gi_indirect_lighting_factor = shot.gi_indirect_lighting_factor;
    values.gi_ibl_diffuse_intensity = shot.gi_ibl_diffuse_intensity;
    values.gi_ibl_reflection_intensity = shot.gi_ibl_reflection_intensity;
    values.hdr = shot.hdr;
    values.contrast = shot.contrast;
    values.contrast_center = shot.contrast_center;
    values.saturation = shot.saturation;
    values.sharpen_strength = shot.sharpen_strength;
    values.sharpen_limit = shot.sharpen_limit;
    values.fog_color = shot.fog_color;
    values.fog_parameters1 = shot.fog_parameters1;
    values.fog_parameters2 = shot.fog_parameters2;
    values.dof_range = shot.dof_range;
    values.dof_focus_range = shot.dof_focus_range;
    values.dof_function = shot.dof_function;
    values.dof_strength = shot.dof_strength;
    values.lod1_distance = shot.lod1_distance;
    values.lod2_distance = shot.lod2_distance;
}

// Returns string literals, which live as long as the program and must not be freed.
const char* Environment::SkyFormatDefine(int32_t format)
{
    switch (format) {
    case 0: return "SKY_FORMAT_RGB";
    case 1: return "SKY_FORMAT_RGBM";
    default: return "SKY_FORMAT_RGBE";
    }
}

}  // namespace VTRL
