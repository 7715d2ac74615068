// The GI object over the recording back end: a recording platform log, the data folder with the
// shaders, the scene's shader environment and a fresh state tracker.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gi_fixture.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/file.h"
#include "qxc/testing/recording_os.h"
#include "scene5/global_illumination.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/recording_test.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::testing {

class GiRecordingTest : public VTRL::Testing::DataFolderShaderRecordingTest
{
protected:
    void CopyShaders(const QXC::Testing::DataFolder& data_folder) override { CopyGiShaders(data_folder); }

    std::vector<const char*> FailureReports() const override
    {
        return {"compile fail", "Unable to load shaderfile", "descriptor not found"};
    }
};

}  // namespace VTRL::testing
