// Particle state files: when the update saves them, their words, and the restore with its checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "particle_test_support.h"

namespace VTRL {
namespace {

namespace fs = std::filesystem;

// Rigs are built alike, so their states can be compared word for word. A typical test runs one rig
// until an update writes a file, then restores the file into another rig or compares its words
// with those the emitters write in memory.
class ParticleStateTest : public Testing::ParticleTest
{
protected:
    // A system of `count` emitters loaded from the same two files.
    struct Rig
    {
        // Declared before the emitters, so it is destroyed after them and still exists while they
        // go.
        ParticleSystem system;
        std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    };

    // Even indices are busy smoke emitters, odd ones dust with 40 slots. Creation order fixes the
    // ids and the order of blocks in the file. The gather list is allocated once all emitters
    // exist and are initialised.
    std::unique_ptr<Rig> MakeRig(int count = 2)
    {
        auto rig = std::make_unique<Rig>();
        for (int i = 0; i < count; ++i) {
            rig->emitters.emplace_back(rig->system.CreateEmitter(i % 2 ? "dust" : "smoke", nullptr, nullptr));
            Load(*rig->emitters.back(), i % 2 ? R"("emit_rate": 30, "max_particle_count": 40, "lifespan_max": 2)"
                                              : Testing::kBusyEmitter);
            rig->emitters.back()->worldTransforms[0].Translate({0.5f * static_cast<float>(i), 1.0f, -2.0f});
            rig->emitters.back()->Init();
        }
        rig->system.AllocateGatherList();
        return rig;
    }

    // Header word and every emitter block.
    static std::vector<uint32_t> Words(const Rig& rig)
    {
        // The same layout as the file, the emitter count and then the blocks in order, so the
        // result can be compared directly with ReadFile.
        std::vector<uint32_t> words{static_cast<uint32_t>(rig.emitters.size())};
        for (const auto& emitter : rig.emitters)
            emitter->WriteState(words);
        return words;
    }

    // Builds words from the lowest byte up, so the bytes 2, 0, 0, 0 give 2. One to three bytes
    // left at the end are dropped, and a file that can't be opened gives an empty list.
    std::vector<uint32_t> ReadFile(const std::string& name) const
    {
        std::ifstream in(data.Path() / name, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint32_t> words(bytes.size() / 4);
        for (size_t i = 0; i < words.size(); ++i) {
            // The cast through uint8_t keeps a byte of 0x80 or more from being sign-extended into
            // the higher bits.
            for (int b = 0; b < 4; ++b)
                words[i] |= uint32_t{static_cast<uint8_t>(bytes[4 * i + b])} << (8 * b);
        }
        return words;
    }

    // The inverse of ReadFile. byte_count cuts the file short to imitate truncation; a count at or
    // above the full length writes it all.
    void WriteFile(const std::string& name, const std::vector<uint32_t>& words, size_t byte_count) const
    {
        std::string bytes;
        for (uint32_t word : words) {
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<char>(word >> (8 * b)));
        }
        data.Write(name, bytes.substr(0, byte_count));
    }

    int StateFileCount() const
    {
        int count = 0;
        // rfind with position 0 matches only at the start of the name, so this counts files with
        // that prefix.
        for (const auto& entry : fs::directory_iterator(data.Path()))
            count += entry.path().filename().string().rfind("particle_state_", 0) == 0;
        return count;
    }
};

// Six digits is a minimum width; a longer time is written in full and not cut.
TEST_F(ParticleStateTest, FileNamePadsTheTimeToSixDigits)
{
    EXPECT_EQ(ParticleSystem::StateFileName(2500), "particle_state_002500.bin");
    EXPECT_EQ(ParticleSystem::StateFileName(0), "particle_state_000000.bin");
    EXPECT_EQ(ParticleSystem::StateFileName(12345678), "particle_state_12345678.bin");
}

TEST_F(ParticleStateTest, SavesDuringTheUpdateThatPassesTheSaveTime)
{
    auto rig = MakeRig();
    const std::vector<int32_t> saves{2500};
    for (int32_t t = 0; t <= 2480; t += 40)
        rig->system.Update(t, saves);
    EXPECT_EQ(StateFileCount(), 0);
    const std::vector<uint32_t> after_2480 = Words(*rig);
    // 2500 lies between the last update at 2480 and this one. The state is written before the
    // particles advance, so the file named for 2500 holds the state of 2480.
    rig->system.Update(2520, saves);
    EXPECT_TRUE(os->Logged("Saving particle state..."));
    const std::vector<uint32_t> saved = ReadFile("particle_state_002500.bin");
    EXPECT_EQ(saved, after_2480);
    EXPECT_EQ(saved[0], 2u);
    // One header word, then a block for the smoke's 200 slots and one for the dust's 40. A block's
    // size depends on its slots and not on how many particles live.
    EXPECT_EQ(saved.size(), 1 + ParticleEmitter::StateBlockWords(200) + ParticleEmitter::StateBlockWords(40));
    // The update that saved has still advanced the simulation.
    EXPECT_NE(Words(*rig), after_2480);
    // Not again once passed.
    fs::remove(data.Path() / "particle_state_002500.bin");
    // The list still contains 2500, but the time now lies behind the last update, so the deleted
    // file must not come back.
    rig->system.Update(2560, saves);
    EXPECT_EQ(StateFileCount(), 0);
}

// A save time has to be above zero and reached by an update. Zero isn't saved even by the update
// at time 0, and 5000 lies beyond the last update at 200.
TEST_F(ParticleStateTest, SaveTimesThatAreNeverSaved)
{
    const struct {
        const char* name;
        std::vector<int32_t> saves;
    } cases[] = {{"zero", {0}}, {"negative", {-20, -1}}, {"in the future", {5000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = MakeRig();
        for (int32_t t = 0; t <= 200; t += 20)
            rig->system.Update(t, c.saves);
        EXPECT_EQ(StateFileCount(), 0);
    }
}

// The save interval excludes the previous update time and includes the new one: 480 is saved by
// the step from 460 to 480, with the state of 460.
TEST_F(ParticleStateTest, SaveTimeEqualToAnUpdateTimeIsSavedBeforeThatUpdate)
{
    auto rig = MakeRig();
    for (int32_t t = 0; t <= 460; t += 20)
        rig->system.Update(t, {480});
    const std::vector<uint32_t> after_460 = Words(*rig);
    rig->system.Update(480, {480});
    EXPECT_EQ(ReadFile("particle_state_000480.bin"), after_460);
}

TEST_F(ParticleStateTest, RestoreReproducesTheParticlesAndTheClock)
{
    auto full = MakeRig();
    for (int32_t t = 0; t <= 2480; t += 40)
        full->system.Update(t, {2500});
    const std::vector<uint32_t> after_2480 = Words(*full);
    // This update passes 2500 and so writes the file that the second rig restores.
    full->system.Update(2520, {2500});
    const std::vector<uint32_t> after_2520 = Words(*full);

    auto single = MakeRig();
    single->system.RestoreState(2500);
    EXPECT_TRUE(os->Logged("Restoring particle state for frame 2500..."));
    EXPECT_TRUE(single->system.RestoreSucceeded());
    EXPECT_EQ(Words(*single), after_2480);
    // The clock comes from the file too, and reads 2480 rather than the 2500 in its name. The next
    // update to 2520 therefore covers the same 40 ms as in the first rig and ends in the same
    // words.
    EXPECT_EQ(single->emitters[0]->GetLastUpdateTime(), 2480);
    // Checked over the whole storage, dead slots included: the records must agree on one owner
    // after the restore.
    for (const Particle& p : single->emitters[0]->GetParticles())
        EXPECT_EQ(p.owner, single->emitters[0]->GetParticles()[0].owner);
    single->system.Update(2520, {});
    EXPECT_EQ(Words(*single), after_2520);
}

TEST_F(ParticleStateTest, MissingFileSkipsTheRestore)
{
    auto rig = MakeRig();
    rig->system.Update(100, {});
    const std::vector<uint32_t> before = Words(*rig);
    rig->system.RestoreState(100);
    EXPECT_TRUE(os->Logged("No particle state file found for frame. Skipping restore. (particle_state_000100.bin)"));
    EXPECT_FALSE(os->Logged("Restoring particle state"));
    EXPECT_EQ(Words(*rig), before);
}

TEST_F(ParticleStateTest, UnwritableFolderIsLogged)
{
    data.Write("not_a_folder", "x");
    // The write path names an ordinary file, so opening anything beneath it fails.
    QXC::File::SetWritePath((data.Path() / "not_a_folder").string());
    auto rig = MakeRig();
    // 20 lies between 0 and 40, so this update attempts the save.
    rig->system.Update(40, {20});
    EXPECT_TRUE(os->Logged("Cannot save particle state. Could not open 'particle_state_000020.bin'"));
}

// A wrong id is logged but doesn't reject the file: the block is still read and its id taken over.
TEST_F(ParticleStateTest, EmitterIdMismatchIsLoggedAndReadingGoesOn)
{
    auto full = MakeRig();
    for (int32_t t = 0; t <= 400; t += 40)
        full->system.Update(t, {420});
    // Taken before the update to 440, so these are the words that update writes for time 420.
    const std::vector<uint32_t> saved = Words(*full);
    full->system.Update(440, {420});

    // Ids 0 and 2: the second emitter differs.
    Rig other;
    other.emitters.emplace_back(other.system.CreateEmitter("smoke", nullptr, nullptr));
    // Deleting the emitter doesn't free its id, so the next one created gets 2 where the file has
    // 1.
    delete other.system.CreateEmitter("gone", nullptr, nullptr);
    other.emitters.emplace_back(other.system.CreateEmitter("dust", nullptr, nullptr));
    Load(*other.emitters[0], Testing::kBusyEmitter);
    Load(*other.emitters[1], R"("emit_rate": 30, "max_particle_count": 40, "lifespan_max": 2)");
    ASSERT_EQ(other.emitters[1]->GetId(), 2u);
    other.system.RestoreState(420);
    // Once, because the first emitter's id 0 matches.
    EXPECT_EQ(os->CountOf("PS: Emitter id doesn't match restored id. Try again with a freshly saved state file."), 1);
    EXPECT_TRUE(other.system.RestoreSucceeded());
    EXPECT_EQ(other.emitters[1]->GetId(), 1u);  // the id read replaces the emitter's own
    // These emitters were neither initialised nor run, so the equal words must come from the file.
    EXPECT_EQ(Words(other), saved);
}

// The whole file has to be checked before anything is applied: several cases damage only the
// second block, and the first emitter must still keep its state.
TEST_F(ParticleStateTest, DamagedFilesAreRejectedWithNothingApplied)
{
    auto full = MakeRig();
    for (int32_t t = 0; t <= 1000; t += 40)
        full->system.Update(t, {1020});
    full->system.Update(1040, {1020});
    const std::vector<uint32_t> good = ReadFile("particle_state_001020.bin");
    const size_t bytes = good.size() * 4;
    // Word 1 starts the first block: max count, next slot, live count, ring start, ring length.
    const size_t second_block = 1 + ParticleEmitter::StateBlockWords(200);
    const struct {
        const char* name;
        size_t word;  // changed word, or none past the end
        uint32_t value;
        size_t byte_count;
        const char* logged;
    } cases[] = {
        {"truncated in the particles", good.size(), 0, bytes - 4 * 60, "the file ends inside the particles"},
        {"truncated in the emitter fields", good.size(), 0, 4 * (second_block + 10), "the file ends inside the block"},
        {"header only", good.size(), 0, 4, "the file ends inside the block"},
        {"ring start beyond the storage", 4, 200, bytes, "ring start 200"},
        {"next slot beyond the storage", second_block + 1, 4000, bytes, "next slot 4000"},
        {"ring length beyond the storage", second_block + 4, 41, bytes, "ring length 41"},
        {"wrong max count", second_block, 5000, bytes, "max count 5000"},
        {"wrong particle count", 124, 100, bytes, "particle count 100"},
        {"zero step", 11, 0, bytes, "step 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the general message, so lines left from an earlier case would satisfy
        // the check.
        os->ClearLines();
        std::vector<uint32_t> words = good;
        if (c.word < words.size())
            words[c.word] = c.value;
        WriteFile("particle_state_001020.bin", words, c.byte_count);
        auto rig = MakeRig();
        // Gives the rig a state of its own, so that a partly applied restore would show in the
        // comparison below.
        for (int32_t t = 0; t <= 200; t += 40)
            rig->system.Update(t, {});
        const std::vector<uint32_t> before = Words(*rig);
        rig->system.RestoreState(1020);
        EXPECT_FALSE(rig->system.RestoreSucceeded());
        EXPECT_TRUE(os->Logged("Cannot restore particle state from 'particle_state_001020.bin'"));
        EXPECT_TRUE(os->Logged(c.logged));
        EXPECT_EQ(Words(*rig), before);
        // Later updates stay within the storage.
        rig->system.Update(400, {});
    }
}

}  // namespace
}  // namespace VTRL
