/*
 * Notes each requested name, then returns a new recording mesh or null.
 */
#include "qxc/testing/recording_geometry_factory.h"

namespace QXC::Testing {

Mesh3* RecordingGeometryFactory::Create(const std::string& name) {
    names.push_back(name);
    return returnNone ? nullptr : new RecordingMesh3(name);
}

} // namespace QXC::Testing
