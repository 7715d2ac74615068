/*
 * Samples a keyframe track at each millisecond of the animation to cut it into shot records, then
 * evaluates the same track again on every update to follow the current shot. Both go through one
 * evaluation and rounding path, so they agree on where a cut falls. The current value also serves
 * as a position in the record list.
 */
#include "scene5/cc_track.h"

#include <cmath>

#include "qxc/file.h"
#include "qxc/keyframe_node.h"
#include "qxc/os.h"

namespace VTRL {

namespace {

constexpr const char* kTrackFile = "animations/cc_track";

}  // namespace

CcTrack::~CcTrack()
{
    QXC::KeyframeNode::Destroy(m_track);
}

int32_t CcTrack::ShotValue(float track_value)
{
    // Halves go upward, also below zero: 1.5 gives 2 and -1.5 gives -1.
    return static_cast<int32_t>(std::floor(track_value + 0.5f));
}

int32_t CcTrack::Evaluate(int32_t time_ms) const
{
    if (!m_track)
        return 0;
    QXC::Vector4 value;
    value.x = 0.0f;
    float time = static_cast<float>(time_ms * 0.001);
    float start = 0.0f;
    QXC::EvaluateTrack(value, m_track, time, start, false);
    return ShotValue(value.x);
}

QXC::QXC_Status CcTrack::Load(int32_t animation_length_ms)
{
    QXC::KeyframeNode::Destroy(m_track);
    m_track = nullptr;
    m_shots.clear();

    QXC::AssetFile file(kTrackFile, true);
    if (file.GetError() != QXC::File::kOk || !file.Opened()) {
        m_shots.push_back({0, 0, animation_length_ms});
        if (QXC::g_os)
            QXC::g_os->Log("ERROR: Can not load cc_track!");
        return QXC::QXC_FILE_NOT_FOUND;
    }
    QXC::KeyframeNode::Read(m_track, file);

    // A record is pushed once its end is known. With length 5000 and a value going from 0 to 1 at
    // 2000, the loop pushes {0, 0, 2000} and the final push adds {1, 2000, 3000}. A track that
    // starts at 1 yields {0, 0, 0} first.
    Shot pending;
    int32_t previous = 0;
    for (int32_t i = 0; i < animation_length_ms; ++i) {
        const int32_t value = Evaluate(i);
        if (value != previous) {
            m_shots.push_back({pending.shot, pending.start, i - pending.start});
            pending = {value, i, 0};
            previous = value;
        }
    }
    m_shots.push_back({pending.shot, pending.start, animation_length_ms - pending.start});
    return QXC::QXC_OK;
}

int32_t CcTrack::Update(int32_t time_ms)
{
    const int32_t value = Evaluate(time_ms);
    // Must run before m_current is overwritten.
    m_changed = m_force_change || value != m_current;
    m_force_change = false;
    m_current = value;
    return value;
}

CcTrack::Shot CcTrack::GetCurrentShot() const
{
    if (m_shots.empty())
        return {};
    if (m_current < 0 || static_cast<size_t>(m_current) >= m_shots.size())
        return m_shots.back();
    return m_shots[static_cast<size_t>(m_current)];
}

int32_t CcTrack::GetShotAt(int32_t time_ms) const
{
    // Unsigned comparison: a negative time counts as very late and gives the last shot.
    const auto t = static_cast<uint32_t>(time_ms);
    for (size_t i = 0; i < m_shots.size(); ++i) {
        const Shot& shot = m_shots[i];
        const bool last = i + 1 == m_shots.size();
        if (static_cast<uint32_t>(shot.start) <= t &&
            (last || t < static_cast<uint32_t>(shot.start) + static_cast<uint32_t>(shot.length)))
            return shot.shot;
    }
    return -1;
}

}  // namespace VTRL
