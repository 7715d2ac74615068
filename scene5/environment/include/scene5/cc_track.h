// The camera-cut track: the scene's animation cut into shots. "animations/cc_track" holds a
// one-value keyframe track whose value is the number of the shot on screen; the track turns it
// into shot records and follows the current shot while the scene animates.
//
// Owned by the scene and used on its thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "qxc/status.h"

namespace QXC {
struct KeyframeNode;
}

namespace VTRL {

class CcTrack
{
public:
    // One shot: its track value, where it starts and how long it lasts, in milliseconds.
    struct Shot
    {
        int32_t shot = 0;
        int32_t start = 0;
        int32_t length = 0;

        bool operator==(const Shot&) const = default;
    };

    CcTrack() = default;
    // Frees the keyframe tree.
    ~CcTrack();
    CcTrack(const CcTrack&) = delete;
    CcTrack& operator=(const CcTrack&) = delete;

    // Reads "animations/cc_track" and builds the shots over the scene's animation length:
    // QXC_OK, or QXC_FILE_NOT_FOUND with "ERROR: Can not load cc_track!" in the log and one shot
    // {0, 0, animation_length_ms} when the file cannot be opened. A second load starts afresh.
    QXC::QXC_Status Load(int32_t animation_length_ms);

    // The shot value at the animation time (0 without a track); records whether it differs from
    // the previous one, or a change was forced.
    int32_t Update(int32_t time_ms);
    // The next Update reports a change (the first one after construction does too).
    void ForceChange() { m_force_change = true; }

    uint32_t GetShotCount() const { return static_cast<uint32_t>(m_shots.size()); }
    void CopyShots(std::vector<Shot>& shots) const { shots = m_shots; }
    // The record at position GetCurrent(); the last record when that position does not exist, and
    // a zero record before the first Load.
    Shot GetCurrentShot() const;
    // The value of the first shot that starts at or before the time and either runs past it or is
    // the last one; -1 when none does.
    int32_t GetShotAt(int32_t time_ms) const;
    int32_t GetCurrent() const { return m_current; }
    bool HasChanged() const { return m_changed; }

    // The shot number a track value stands for: rounded to the nearest integer.
    static int32_t ShotValue(float track_value);

private:
    // The track's shot number at the animation time.
    int32_t Evaluate(int32_t time_ms) const;

    QXC::KeyframeNode* m_track = nullptr;
    std::vector<Shot> m_shots;
    int32_t m_current = 0;
    bool m_changed = false;
    bool m_force_change = true;
};

}  // namespace VTRL
