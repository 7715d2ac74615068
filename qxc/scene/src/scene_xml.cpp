/*
 * Applies the XML settings file to the scene handler. Load reads the file into memory, parses it
 * and sends a SceneXML visitor through the document. VisitEnter waits for the settings element and
 * then passes the elements below it, with their text, to ReadSetting, which picks the scene field
 * by element name. Settings that are absent, unknown or rejected leave the scene's values alone,
 * so defaults must be set before Load runs. A repeated element overwrites the earlier one where
 * its value is accepted.
 */
#include "qxc/scene_xml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "hexrt/format.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"

namespace QXC {

namespace {

constexpr const char* kSettingsElement = "ORQ_SCENE_SETTINGS";
constexpr float kMaxFreeCameraFovDeg = 179.0f;

// Three numbers, or (0, 0, 0) unless exactly three are read.
Vector3 ReadTriple(const char* text) {
    Vector3 v;
    if (std::sscanf(text, "%f%f%f", &v.x, &v.y, &v.z) != 3) {
        return Vector3();
    }
    return v;
}

float ReadFloat(const char* text) {
    return static_cast<float>(hexrt::atof(text));
}

// The leading decimal integer, 0 when there is none; saturates instead of overflowing.
int ReadInt(const char* text) {
    // Trailing text is ignored, so "512px" gives 512. Where long is wider than int, 3000000000
    // ends up as the largest int.
    const long value = std::strtol(text, nullptr, 10);
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

bool ReadFlag(const char* text) {
    // The match is exact: "True", "1" or "true" with spaces around it count as false.
    return std::strcmp(text, "true") == 0;
}

} // namespace

void SceneXML::Load(SceneHandler& scene, const std::string& fileName) {
    AssetFile file(fileName, true);
    // A missing file is not a failure for the caller: it is logged and the scene keeps its
    // settings.
    if (file.GetError() != File::kOk) {
        if (g_os) {
            g_os->Log("scene xml is missing...");
        }
        return;
    }
    const char* buffer = file.GetBuffer();
    const std::int32_t length = file.GetLength();
    TiXmlDocument document;
    if (buffer && length > 0) {
        // The parser needs a terminated string, and the buffer is described by a length; the copy
        // supplies the terminator.
        const std::string text(buffer, static_cast<std::size_t>(length));
        document.Parse(text.c_str());
    }
    SceneXML visitor(scene);
    document.Accept(&visitor);
}

bool SceneXML::VisitEnter(const TiXmlElement& element, const TiXmlAttribute* /*firstAttribute*/) {
    // state_ is -1 until the settings element is met. Another outer element returns false, which
    // makes the parser skip its children. Once state_ is 1 it stays so, and nested elements are
    // matched by name whatever their depth.
    if (state_ == -1) {
        if (element.ValueStr() == kSettingsElement) {
            state_ = 1;
            return true;
        }
        return false;
    }
    // GetText returns null for an element that does not start with text, so an empty element
    // changes nothing.
    if (const char* text = element.GetText()) {
        ReadSetting(element.ValueStr(), text);
    }
    return true;
}

void SceneXML::ReadSetting(const std::string& key, const char* text) {
    SceneHandler& s = scene_;
    if (key == "background_color") {
        s.backgroundColor = ReadTriple(text);
    } else if (key == "light_dir") {
        s.lightDir = ReadTriple(text);
        s.lightDirCopy = s.lightDir;
    } else if (key == "fog_density") {
        s.fogDensity = ReadFloat(text);
    } else if (key == "torches_enabled") {
        s.torches = ReadFlag(text);
    } else if (key == "camera_near") {
        s.cameraNear = ReadFloat(text);
    } else if (key == "camera_position") {
        s.freeCameraEye = ReadTriple(text);
    } else if (key == "light_color") {
        s.lightColor = ReadTriple(text);
    } else if (key == "animation_multiplier") {
        s.animationMultiplier = ReadFloat(text);
    } else if (key == "shadow_method") {
        s.shadowMethod = text;
    } else if (key == "soft_shadow_enabled") {
        s.softShadows = ReadFlag(text);
    } else if (key == "color_texture_is_srgb") {
        s.colorTexturesAreSrgb = ReadFlag(text);
    } else if (key == "mblur_enabled") {
        s.motionBlur = ReadFlag(text);
    } else if (key == "depth_of_field_enabled") {
        s.depthOfField = ReadFlag(text);
    } else if (key == "fps_cam_fov") {
        const float fov = ReadFloat(text);
        // An angle of 0, a negative one or one above 179 is dropped and the earlier value stays,
        // which keeps a degenerate angle away from the camera's projection.
        if (fov > 0.0f && fov <= kMaxFreeCameraFovDeg) {
            s.freeCameraFovDeg = fov;
        }
    } else if (key == "envmap_size") {
        // ReadInt gives 0 for text without a number, so the test for a positive size rejects bad
        // text as well as zero and negative values.
        if (const int size = ReadInt(text); size > 0) {
            s.envMapSize = size;
        }
    } else if (key == "shadowmap_size") {
        if (const int size = ReadInt(text); size > 0) {
            s.shadowMapSize = size;
        }
    } else if (key == "play_time") {
        if (const int time = ReadInt(text); time > 0) {
            s.playTime = time;
        }
    } else if (key == "datapath") {
        // Takes effect while the document is still being visited, so files opened after this
        // element can already be found under the new path.
        File::AddDataPath(text);
    } else if (key == "secondary_datapath") {
        File::AddDataPath(text);
        s.secondaryDataPath = text;
    } else if (key == "num_shadows") {
        s.shadowCount = ReadInt(text);
    } else if (key == "tier") {
        s.tier = text;
    }
}

} // namespace QXC
