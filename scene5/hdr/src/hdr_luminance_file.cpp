// The luminance file: little-endian, no header; delta_time (float32), then pairs of frame time
// in ms (int32) and adapted luminance (float32) until the end, in ascending time order.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "qxc/file.h"
#include "scene5/hdr_processor.h"
#include "scene5/scene_log.h"

namespace VTRL {
namespace {

// One 4-byte field; false when the file ends first.
bool ReadWord(QXC::File& file, uint32_t& word)
{
    uint8_t bytes[4];
    if (file.Read(bytes, 1, sizeof bytes) != sizeof bytes)
        return false;
    // Shifts fix the byte order whatever the host's: the bytes 00 00 80 BF give 0xBF800000, which
    // is -1.0f once cast back to a float.
    word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool WriteWord(QXC::File& file, uint32_t word)
{
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    return file.Write(bytes, 1, sizeof bytes) == sizeof bytes;
}

}  // namespace

std::string HDRProcessor::LuminanceFileName(const std::string& tier)
{
    return "scene5_luminance_values_" + tier + ".bin";
}

void HDRProcessor::LoadLuminanceValues(const std::string& name)
{
    // In save mode the map holds the recording, which the clear below would wipe.
    if (m_save_mode) {
        SceneLog("Cannot load predefined luminance values in save mode");
        return;
    }
    QXC::AssetFile file(name, true);
    if (file.GetError() != QXC::File::kOk || !file.Opened()) {
        SceneLog("LoadLuminanceValues - Can not open: %s", name.c_str());
        return;
    }
    uint32_t word = 0;
    // During playback Update derives no delta_time from the frame times, so the adaptive pass runs
    // with this one value for the whole file.
    if (ReadWord(file, word))
        m_delta_time = std::bit_cast<float>(word);
    else
        SceneLog("LoadLuminanceValues - Can not parse delta_time from: %s", name.c_str());

    m_luminance.clear();
    uint32_t time = 0;
    uint32_t value = 0;
    // The value is read only after its time, so a trailing time without a value is dropped. A time
    // that occurs twice keeps the later value.
    while (ReadWord(file, time) && ReadWord(file, value))
        m_luminance[std::bit_cast<int32_t>(time)] = std::bit_cast<float>(value);

    if (!m_luminance.empty())
        SceneLog("Loaded predefined luminance values from %s", name.c_str());
    else
        SceneLog("LoadLuminanceValues - Can not parse: %s", name.c_str());
}

void HDRProcessor::SaveLuminanceValues(const std::string& name)
{
    if (!m_save_mode)
        return;
    SceneLog("Saving luminance values to %s", name.c_str());
    auto file = std::make_unique<QXC::File>(name, QXC::File::kWrite, QXC::File::kWritePath, true);
    if (!file->Opened()) {
        SceneLog("SaveLuminanceValues - Can not create: %s", name.c_str());
        return;
    }
    // This is the last step Update derived, for example 0.04 for frames 40 ms apart.
    bool written = WriteWord(*file, std::bit_cast<uint32_t>(m_delta_time));
    // The map iterates in ascending time, which gives the file its order. After one failed write
    // the short circuit skips the rest.
    for (const auto& [time, value] : m_luminance)
        written = written && WriteWord(*file, std::bit_cast<uint32_t>(time)) && WriteWord(*file, std::bit_cast<uint32_t>(value));
    // Flush stands first so that it runs even when an earlier write has failed.
    written = file->Flush() && written;
    file->Close();
    if (!written)
        SceneLog("SaveLuminanceValues - Can not write: %s", name.c_str());
}

}  // namespace VTRL
