// Scene5's switch 4: meshes the view camera sees whatever the culler finds (its extra mesh list),
// and the meshes of a selected room. The culler's camera copy sorts them into its buckets, after
// the culled meshes and without changing the depth range.
#include "qxc/xroom.h"
#include "scene5/frustum_cull.h"
#include "scene5/mesh.h"
#include "scene5/scene5.h"

namespace VTRL {

void Scene5::SetExtraVisibleMeshes(const std::vector<Mesh*>& meshes)
{
    m_extra_visible_meshes.assign(meshes.begin(), meshes.end());
}

bool Scene5::SelectRoom(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= rooms.size())
        return false;
    m_selected_room = index;
    return true;
}

void Scene5::AppendExtraVisibleMeshes()
{
    if (IsRenderSwitchOff(RenderSwitches::kExtraMeshList) || !m_frustum_cull)
        return;
    m_frustum_cull->AppendMeshes(m_extra_visible_meshes);
    if (m_selected_room > 0 && static_cast<size_t>(m_selected_room) < rooms.size())
        m_frustum_cull->AppendMeshes(rooms[static_cast<size_t>(m_selected_room)]->meshes);
}

}  // namespace VTRL
