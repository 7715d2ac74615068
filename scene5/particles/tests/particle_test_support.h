// Shared set-up of the particle tests: a recording log, a temporary data folder that is also
// the write folder, and emitters loaded from JSON written into it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/particle_emitter.h"
#include "scene5/particle_system.h"

namespace VTRL::Testing {

class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        QXC::File::SetWritePath(data.Path().string());
    }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // Loads "emitters/<name>.json" holding the JSON object's members (without braces).
    void Load(ParticleEmitter& emitter, const std::string& members)
    {
        const std::string path = "emitters/" + emitter.GetName() + ".json";
        data.Write(path, "{" + members + "}");
        ASSERT_TRUE(emitter.LoadParameters(path));
    }

    // The emitter's state block.
    static std::vector<uint32_t> State(const ParticleEmitter& emitter)
    {
        std::vector<uint32_t> words;
        emitter.WriteState(words);
        return words;
    }

    // Updates from `from` to `to` in steps of `step` ms.
    static void Run(ParticleEmitter& emitter, int32_t from, int32_t to, int32_t step)
    {
        for (int32_t t = from; t <= to; t += step)
            emitter.Update(t);
    }

    QXC::Testing::DataFolder data;
    QXC::Testing::RecordingOS* os = nullptr;
};

// A long-lived, fast emitter: 10 particles per 20 ms step.
inline const char* kBusyEmitter =
    R"("emit_rate": 500, "lifespan_min": 3, "lifespan_max": 4, "max_particle_count": 200,)"
    R"("base_size_min": 0.5, "base_size_max": 2, "aperture": [1, 0, 1], "gravity": [0, -1, 0])";

}  // namespace VTRL::Testing
