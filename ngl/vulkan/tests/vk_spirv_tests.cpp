// CompileGLSLToSpirv on the hand-written Vulkan test shaders: SPIR-V in the present stages'
// records (each module accepted by the validator), the reflection records, and the failure texts.
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spirv-tools/libspirv.hpp>

#include "ngl/ngl_table.h"
#include "vk_spirv.h"

using namespace VULKAN;

namespace {

// A file that cannot be opened gives an empty text and no error here; the checks on the compiled
// words have to show it.
std::string ShaderText(const std::string& file)
{
    std::ifstream in(std::string(NGL_VK_TEST_SHADERS) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Global because the log callback is a plain function pointer and can carry no state. Tests that
// use it clear it first.
std::string g_log;
void CaptureLog(const char* format, ...)
{
    // vsnprintf writes at most 4095 characters and a terminator, so a longer message is cut and
    // never runs past the buffer.
    char line[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    g_log += line;
    g_log += '\n';
}

// Owned by the test and filled in place by Compile, so a test can preset a record before the call
// and look at what is left in it afterwards.
struct Compiled
{
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    VK_reflection_lists lists;
    std::string output;  // standard output of the call
};

// Compiles the files given per NGL_shader_type (others absent); after a success every module must
// validate.
void Compile(Compiled& result, const std::vector<std::pair<int, std::string>>& files)
{
    // Touches only the text of the listed records. Whatever else the test put into the records,
    // such as old words, goes into the call as it is.
    for (const auto& [record, file] : files)
        result.sources[record].m_source_data = ShaderText(file);
    // Only the compile runs between the two capture calls, so the output holds nothing else. The
    // test framework allows one stdout capture at a time, so each must be ended before the next
    // begins.
    testing::internal::CaptureStdout();
    CompileGLSLToSpirv(result.sources, result.lists);
    result.output = testing::internal::GetCapturedStdout();
    // The Vulkan 1.0 environment adds Vulkan's own rules to the general SPIR-V ones.
    spvtools::SpirvTools validator(SPV_ENV_VULKAN_1_0);
    std::string messages;
    // Messages are gathered instead of printed and appear only when the validation below fails.
    validator.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        messages += message;
    });
    for (const auto& source : result.sources) {
        // A failed compile prints a dump, and then the records may hold words that are no module,
        // such as the {1, 2, 3} preset by the syntax error test. Validating those would report a
        // false failure.
        if (!source.m_binary.empty() && result.output.empty()) {
            EXPECT_TRUE(validator.Validate(source.m_binary)) << messages;
        }
    }
}

// One row of the flattened reflection, used both for the expected tables and for the real records.
// A member names its block in parent and follows that block's row.
struct Expected
{
    const char* parent;  // null: a top-level record
    const char* name;
    // The tables fill these by position: {"draw_uniforms", "offsets", 11, 3, 64, 4, 0, 0} is class
    // 11, format 3, slot 64, count 4, stage 0, set 0. Moving a field here silently changes the
    // meaning of every row.
    int32_t class_code, format, slot, count, stage, set;
};

// Puts each record's members right behind it, one level deep. The names are borrowed pointers into
// the records, so the result is good only while those records live unchanged.
std::vector<Expected> Flatten(const std::vector<VK_reflection>& records)
{
    std::vector<Expected> flat;
    for (const auto& record : records) {
        flat.push_back({nullptr, record.m_name.c_str(), record.m_class, record.m_format, record.m_slot,
                        record.m_count, record.m_stage, record.m_set});
        for (const auto& member : record.m_members)
            flat.push_back({record.m_name.c_str(), member.m_name.c_str(), member.m_class, member.m_format,
                            member.m_slot, member.m_count, member.m_stage, member.m_set});
    }
    return flat;
}

// Compares row by row, so the order of records and members counts as much as their contents.
void ExpectRecords(const std::vector<VK_reflection>& records, const std::vector<Expected>& expected)
{
    const auto flat = Flatten(records);
    // Stops before the loop would index past the shorter list. The assertion leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(flat.size(), expected.size());
    for (size_t i = 0; i < flat.size(); ++i) {
        // Adds the row's index to any failure below, as the field comparisons alone would not say
        // which row they belong to.
        SCOPED_TRACE("record " + std::to_string(i));
        // A missing parent is compared as an empty string, so a top-level record does not match a
        // row that names a block.
        EXPECT_STREQ(flat[i].parent ? flat[i].parent : "", expected[i].parent ? expected[i].parent : "");
        EXPECT_STREQ(flat[i].name, expected[i].name);
        EXPECT_EQ(flat[i].class_code, expected[i].class_code);
        EXPECT_EQ(flat[i].format, expected[i].format);
        EXPECT_EQ(flat[i].slot, expected[i].slot);
        EXPECT_EQ(flat[i].count, expected[i].count);
        EXPECT_EQ(flat[i].stage, expected[i].stage);
        EXPECT_EQ(flat[i].set, expected[i].set);
    }
}

struct ReflectionCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* label;
    // The number is the index into the source records and the string is the file whose text goes
    // there.
    std::vector<std::pair<int, std::string>> files;
    std::vector<Expected> inputs;
    std::vector<Expected> resources;
};

// Holds no state; TEST_P needs a fixture class that carries the parameter type.
class SpirvReflection : public testing::TestWithParam<ReflectionCase>
{
};

// Runs once for each row of kReflectionCases: compiles the listed files, then compares both lists
// with the expected rows.
TEST_P(SpirvReflection, GivesTheRecordsOfTheInterface)
{
    Compiled compiled;
    Compile(compiled, GetParam().files);
    for (const auto& [record, file] : GetParam().files)
        EXPECT_FALSE(compiled.sources[record].m_binary.empty()) << file;
    // Compile skips the validator when anything was printed, so this check also shows that the
    // modules were validated.
    EXPECT_EQ(compiled.output, "");
    ExpectRecords(compiled.lists.m_inputs, GetParam().inputs);
    ExpectRecords(compiled.lists.m_resources, GetParam().resources);
}

// Vertex inputs have class 0 and set -1; blocks have class 10 and their members 11. A member's
// slot is its byte offset: in draw_uniforms, mvp is at 0, offsets at 64 with count 4, and cell at
// 64 + 4 * 16 = 128. Vertex records carry stage 0, fragment records 4 and compute records 5.
// Push-constant blocks appear with slot 255 in set 3.
const ReflectionCase kReflectionCases[] = {
    {"TexturedQuad",
     {{NGL_VERTEX_SHADER, "textured_quad.vert"}, {NGL_FRAGMENT_SHADER, "textured_quad.frag"}},
     // Vertex inputs in the order the generator creates them (first use); the integer input is
     // not a float vector. Fragment inputs drop.
     {{nullptr, "in_position", 0, 1, 0, 1, 0, -1},
      {nullptr, "in_normal", 0, 2, 2, 1, 0, -1},
      {nullptr, "in_weight", 0, 0, 1, 1, 0, -1},
      {nullptr, "in_index", 0, 0, 4, 1, 0, -1},
      {nullptr, "in_colour", 0, 3, 3, 1, 0, -1}},
     {{nullptr, "colour_texture", 20, 2000, 1, 1, 4, 0}}},
    {"UniformBlocksInTwoSets",
     {{NGL_VERTEX_SHADER, "coloured_triangle.vert"}, {NGL_FRAGMENT_SHADER, "coloured_triangle.frag"}},
     {{nullptr, "in_position", 0, 2, 0, 1, 0, -1}},
     {{nullptr, "draw_uniforms", 10, 1000, 0, 1, 0, 0},
      {"draw_uniforms", "mvp", 11, 4, 0, 1, 0, 0},
      {"draw_uniforms", "offsets", 11, 3, 64, 4, 0, 0},
      {"draw_uniforms", "cell", 11, 12, 128, 1, 0, 0},
      {"draw_uniforms", "flags", 11, 20, 140, 1, 0, 0},
      {nullptr, "frame_uniforms", 10, 1000, 0, 1, 4, 1},
      {"frame_uniforms", "tint", 11, 3, 0, 1, 4, 1},
      {"frame_uniforms", "exposure", 11, 0, 16, 1, 4, 1},
      {"frame_uniforms", "jitter", 11, 1, 24, 1, 4, 1}}},
    {"PushConstants",
     {{NGL_FRAGMENT_SHADER, "push_constants.frag"}},
     {},
     {{nullptr, "push_block", 10, 1000, 255, 1, 4, 3},
      {"push_block", "colour", 11, 3, 0, 1, 4, 3},
      {"push_block", "scale", 11, 0, 16, 1, 4, 3},
      {"push_block", "mode", 11, 10, 20, 1, 4, 3}}},
    {"SubpassInput", {{NGL_FRAGMENT_SHADER, "subpass_input.frag"}}, {},
     {{nullptr, "previous_colour", 20, 2002, 2, 1, 4, 0}}},
    {"ShadowSampler", {{NGL_FRAGMENT_SHADER, "shadow_sampler.frag"}}, {},
     {{nullptr, "shadow_map", 20, 2001, 3, 1, 4, 0}}},
    {"StorageImageAndBuffers", {{NGL_COMPUTE_SHADER, "storage.comp"}}, {},
     {{nullptr, "target_image", 20, 2003, 0, 1, 5, 0},
      {nullptr, "input_values", 10, 1002, 1, 1, 5, 0},
      {nullptr, "output_counts", 10, 1001, 2, 1, 5, 0}}},
    {"UniformObjects",
     {{NGL_VERTEX_SHADER, "uniform_objects.vert"}, {NGL_FRAGMENT_SHADER, "uniform_objects.frag"}},
     {{nullptr, "in_position", 0, 3, 0, 1, 0, -1}},
     {{nullptr, "uniformObject0", 10, 1000, 0, 1, 0, 0},
      {"uniformObject0", "transform", 11, 4, 0, 1, 0, 0},
      {"uniformObject0", "shift", 11, 3, 64, 1, 0, 0},
      {nullptr, "uniformObject1", 10, 1000, 0, 1, 4, 1},
      {"uniformObject1", "tint", 11, 3, 0, 1, 4, 1},
      {"uniformObject1", "exposure", 11, 0, 16, 1, 4, 1}}},
    {"PushUniformsWithoutVertexInputs",
     {{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "push_uniforms.frag"}},
     {},
     {{nullptr, "uniformObjectPush", 10, 1000, 255, 1, 4, 3},
      {"uniformObjectPush", "colour", 11, 3, 0, 1, 4, 3},
      {"uniformObjectPush", "scale", 11, 0, 16, 1, 4, 3}}},
    // One push-constant block name with other members in each stage: every stage is its own
    // program, so no cross-stage link refuses it.
    {"PushBlocksOfOneNameInTwoStages",
     {{NGL_VERTEX_SHADER, "push_stage.vert"}, {NGL_FRAGMENT_SHADER, "push_stage.frag"}},
     {{nullptr, "in_position", 0, 3, 0, 1, 0, -1}},
     {{nullptr, "uniformObject", 10, 1000, 255, 1, 0, 3},
      {"uniformObject", "model", 11, 4, 0, 1, 0, 3},
      {nullptr, "uniformObject", 10, 1000, 255, 1, 4, 3},
      {"uniformObject", "fade", 11, 0, 64, 1, 4, 3}}},
    {"SampledTexture",
     {{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "sampled_texture.frag"}},
     {},
     {{nullptr, "colour_texture", 20, 2000, 1, 1, 4, 0}}},
    {"ShadowCompare",
     {{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "shadow_compare.frag"}},
     {},
     {{nullptr, "shadow_map", 20, 2001, 3, 1, 4, 0}}},
    {"TwoTargets",
     {{NGL_VERTEX_SHADER, "fullscreen.vert"}, {NGL_FRAGMENT_SHADER, "two_targets.frag"}},
     {},
     {{nullptr, "uniformObjectPush", 10, 1000, 255, 1, 4, 3},
      {"uniformObjectPush", "colour", 11, 3, 0, 1, 4, 3},
      {"uniformObjectPush", "scale", 11, 0, 16, 1, 4, 3}}},
    {"Tessellation",
     {{NGL_VERTEX_SHADER, "pass_through.vert"},
      {NGL_TESS_CONTROL_SHADER, "pass_through.tesc"},
      {NGL_TESS_EVALUATION_SHADER, "pass_through.tese"},
      {NGL_FRAGMENT_SHADER, "pass_through.frag"}},
     {{nullptr, "in_position", 0, 3, 0, 1, 0, -1}},
     {}},
};

// Names each test after its label; without this function the framework would number them.
INSTANTIATE_TEST_SUITE_P(Shaders, SpirvReflection, testing::ValuesIn(kReflectionCases),
                         [](const testing::TestParamInfo<ReflectionCase>& info) { return info.param.label; });

TEST(CompileGLSLToSpirv, FillsOnlyThePresentStagesWithAValidEntryPointName)
{
    Compiled compiled;
    compiled.sources[NGL_VERTEX_SHADER].m_entry_point = "";
    Compile(compiled, {{NGL_VERTEX_SHADER, "coloured_triangle.vert"}, {NGL_FRAGMENT_SHADER, "coloured_triangle.frag"}});
    // 0x07230203 is the magic number that starts each SPIR-V module. at() throws on an empty
    // vector, so a missing module fails the test instead of reading out of bounds.
    EXPECT_EQ(compiled.sources[NGL_VERTEX_SHADER].m_binary.at(0), 0x07230203u);
    EXPECT_EQ(compiled.sources[NGL_FRAGMENT_SHADER].m_binary.at(0), 0x07230203u);
    // These four records got no text, so they must come back without words.
    for (int record : {NGL_GEOMETRY_SHADER, NGL_TESS_CONTROL_SHADER, NGL_TESS_EVALUATION_SHADER, NGL_COMPUTE_SHADER})
        EXPECT_TRUE(compiled.sources[record].m_binary.empty()) << record;
}

TEST(CompileGLSLToSpirv, ASyntaxErrorDumpsTheSixRecordsAndLogsTheCompilersReason)
{
    g_log.clear();
    // The callback is shared by the whole program. It is put back right after the compile, before
    // the first check, so later tests do not log into g_log.
    const NGL_log_function previous = NGL_log_callback;
    NGL_log_callback = CaptureLog;
    Compiled compiled;
    compiled.sources[NGL_GEOMETRY_SHADER].m_binary = {1, 2, 3};  // words from before stay
    Compile(compiled, {{NGL_VERTEX_SHADER, "pass_through.vert"}, {NGL_FRAGMENT_SHADER, "broken.frag"}});
    NGL_log_callback = previous;

    const std::string vertex = ShaderText("pass_through.vert");
    const std::string fragment = ShaderText("broken.frag");
    // The expected dump gives the vertex text, the fragment text and then four empty records. The
    // geometry record is one of those four: it holds words but no text, and the dump shows texts
    // only.
    std::string dump = "shader begin:\n" + vertex + "shader end:\n" + "shader begin:\n" + fragment + "shader end:\n";
    for (int i = 0; i < 4; ++i)
        dump += "shader begin:\nshader end:\n";
    dump += "Bil is not generated for failed compile or link\n";
    EXPECT_EQ(compiled.output, dump);
    EXPECT_NE(g_log.find("ERROR"), std::string::npos) << g_log;
    // The vertex shader is sound by itself, yet it gets no words either: one broken stage fails
    // the whole call.
    EXPECT_TRUE(compiled.sources[NGL_VERTEX_SHADER].m_binary.empty());
    EXPECT_TRUE(compiled.sources[NGL_FRAGMENT_SHADER].m_binary.empty());
    EXPECT_EQ(compiled.sources[NGL_GEOMETRY_SHADER].m_binary, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(compiled.lists.m_inputs.empty());
    EXPECT_TRUE(compiled.lists.m_resources.empty());
}

// Covers the second way to fail: the texts parse and the stages are refused later. The records
// here start without words, so all six must end empty.
TEST(CompileGLSLToSpirv, ALinkErrorDumpsAndLogsToo)
{
    g_log.clear();
    const NGL_log_function previous = NGL_log_callback;
    NGL_log_callback = CaptureLog;
    Compiled compiled;
    // Parses, but a stage without its entry point cannot link.
    Compile(compiled, {{NGL_VERTEX_SHADER, "no_main.vert"}, {NGL_FRAGMENT_SHADER, "pass_through.frag"}});
    NGL_log_callback = previous;
    // Looks for the closing line only; the full dump is compared in the syntax error test.
    EXPECT_NE(compiled.output.find("Bil is not generated for failed compile or link\n"), std::string::npos);
    EXPECT_NE(g_log.find("link"), std::string::npos) << g_log;
    for (const auto& source : compiled.sources)
        EXPECT_TRUE(source.m_binary.empty());
}

TEST(CompileGLSLToSpirv, SixEmptySourcesPrintNoShaders)
{
    Compiled compiled;
    // With no files each text stays empty. That prints one line of its own and not the failure
    // dump with its six empty records.
    Compile(compiled, {});
    EXPECT_EQ(compiled.output, "no shaders.\n");
}

// A fragment shader whose output is the defined value: texts that differ only in the define.
std::string FragmentWithValue(const char* value)
{
    // #version has to come before any other statement, so the define goes on the second line. The
    // value is pasted as text: "0.25" ends up as vec4(0.25).
    return std::string("#version 450\n#define VALUE ") + value +
           "\nlayout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(VALUE); }\n";
}

// Pointers are compared on purpose. Two separate compiles of one text would give equal words in
// two objects, so only a cache can return the same object.
TEST(CompileGLSLToSpirvCached, TheSameTextsGiveTheSameCompileAndAnotherDefineAnother)
{
    NGL_shader_source first[NGL_NUM_SHADER_TYPES], again[NGL_NUM_SHADER_TYPES], other[NGL_NUM_SHADER_TYPES];
    // The two arrays are separate objects with equal texts, so a match has to come from the text
    // and not from the address of the records.
    first[NGL_FRAGMENT_SHADER].m_source_data = again[NGL_FRAGMENT_SHADER].m_source_data = FragmentWithValue("0.25");
    other[NGL_FRAGMENT_SHADER].m_source_data = FragmentWithValue("0.75");
    const auto compiled = CompileGLSLToSpirvCached(first);
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(CompileGLSLToSpirvCached(again), compiled);
    const auto different = CompileGLSLToSpirvCached(other);
    ASSERT_NE(different, nullptr);
    // compiled is still held here, so its address cannot have been given to the new object by
    // chance.
    EXPECT_NE(different, compiled);
    // The constant is part of the module, so 0.25 and 0.75 must give different words.
    EXPECT_NE(different->m_words[NGL_FRAGMENT_SHADER], compiled->m_words[NGL_FRAGMENT_SHADER]);

    // A text in another stage's record is another compile.
    NGL_shader_source elsewhere[NGL_NUM_SHADER_TYPES];
    elsewhere[NGL_COMPUTE_SHADER].m_source_data = "#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n";
    const auto compute = CompileGLSLToSpirvCached(elsewhere);
    ASSERT_NE(compute, nullptr);
    // The words sit at the index of the record that held the text, and the other stage's entry
    // stays empty.
    EXPECT_TRUE(compute->m_words[NGL_FRAGMENT_SHADER].empty());
    EXPECT_FALSE(compute->m_words[NGL_COMPUTE_SHADER].empty());

    // What CompileGLSLToSpirv writes into the records and lists is the cached compile's.
    Compiled through;
    // The same text as in first, so the cached compile is the one to compare with.
    through.sources[NGL_FRAGMENT_SHADER].m_source_data = FragmentWithValue("0.25");
    CompileGLSLToSpirv(through.sources, through.lists);
    EXPECT_EQ(through.sources[NGL_FRAGMENT_SHADER].m_binary, compiled->m_words[NGL_FRAGMENT_SHADER]);
    EXPECT_EQ(through.lists.m_resources.size(), compiled->m_lists.m_resources.size());
}

// Writes a compile to bytes and reads it back, then feeds the reader damaged bytes. The two
// functions must agree on the layout, so a change to one needs the same change in the other.
TEST(SpirvStagesBytes, RestoreTheWordsAndTheirReflection)
{
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    sources[NGL_VERTEX_SHADER].m_source_data = ShaderText("coloured_triangle.vert");
    sources[NGL_FRAGMENT_SHADER].m_source_data = ShaderText("coloured_triangle.frag");
    const auto compiled = CompileGLSLToSpirvCached(sources);
    ASSERT_NE(compiled, nullptr);
    const std::string bytes = SerializeSpirvStages(*compiled);
    const auto restored = DeserializeSpirvStages(bytes);
    ASSERT_NE(restored, nullptr);
    // Goes over all record types, so stages without a shader must come back empty as well.
    for (int record = 0; record < NGL_NUM_SHADER_TYPES; ++record)
        EXPECT_EQ(restored->m_words[record], compiled->m_words[record]) << record;
    // Turns the top-level records into strings of name, slot and stage, in order, so that two
    // lists can be compared at once and a mismatch prints readable text.
    auto names = [](const std::vector<VK_reflection>& list) {
        std::vector<std::string> all;
        for (const VK_reflection& entry : list)
            all.push_back(entry.m_name + " " + std::to_string(entry.m_slot) + " " + std::to_string(entry.m_stage));
        return all;
    };
    EXPECT_EQ(names(restored->m_lists.m_inputs), names(compiled->m_lists.m_inputs));
    EXPECT_EQ(names(restored->m_lists.m_resources), names(compiled->m_lists.m_resources));
    // Two empty lists would also compare equal; this shows that there was reflection to restore.
    EXPECT_FALSE(restored->m_lists.m_resources.empty());

    // Nothing at all, one byte missing, one byte too many, and eight leading bytes of 0xff. The
    // reader has to use up exactly the bytes that were written and refuse the rest with a null
    // result.
    const std::string kSpoilt[] = {
        std::string(),
        bytes.substr(0, bytes.size() - 1),
        bytes + '\0',
        std::string(8, '\xff') + bytes.substr(8),  // a count past the end
    };
    for (const std::string& spoilt : kSpoilt)
        EXPECT_EQ(DeserializeSpirvStages(spoilt), nullptr) << spoilt.size() << " bytes";
}

// Four threads ask for a text that the other tests here do not compile, so they may meet while the
// entry is still being made. They must nevertheless end with one shared object.
TEST(CompileGLSLToSpirvCached, ThreadsCompilingOneTextAllGetOneCompile)
{
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    sources[NGL_FRAGMENT_SHADER].m_source_data = FragmentWithValue("0.5");
    std::shared_ptr<const VK_spirv_stages> results[4];
    std::vector<std::thread> threads;
    // Each thread writes its own element and only reads the shared sources, so the test needs no
    // lock. Both are captured by reference and outlive the threads because of the joins below.
    for (auto& result : results)
        threads.emplace_back([&sources, &result] { result = CompileGLSLToSpirvCached(sources); });
    // Joining makes the results visible to this thread. A std::thread destroyed while still
    // joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(results[0], nullptr);
    for (const auto& result : results)
        EXPECT_EQ(result, results[0]);
    // A call after the race must find the same object too, not a copy that lost.
    EXPECT_EQ(CompileGLSLToSpirvCached(sources), results[0]);
}

// Feeds the callback by hand, without a compile, to pin down where each record goes. The last two
// numbers of a call are the stage and the set.
TEST(SpirvReflectionCallback, PlacesMembersOnlyWithABlockOfTheSameNameStageAndSet)
{
    VK_reflection_lists lists;
    // Two blocks with one name and one set that differ only in the stage, 0 and 4.
    SpirvReflectionCallback(nullptr, "block", 10, 1000, 1, 0, 0, 0, lists);
    SpirvReflectionCallback(nullptr, "block", 10, 1000, 1, 0, 4, 0, lists);
    // Belongs to the second block. A search by name alone would stop at the first one, of stage 0.
    SpirvReflectionCallback("block", "a", 11, 0, 1, 0, 4, 0, lists);
    SpirvReflectionCallback("block", "b", 11, 0, 1, 4, 4, 1, lists);  // no block in set 1: dropped
    SpirvReflectionCallback("other", "c", 11, 0, 1, 0, 0, 0, lists);  // no such block: dropped
    SpirvReflectionCallback(nullptr, "colour", 0, 3, 1, 0, 4, -1, lists);  // fragment input: dropped
    SpirvReflectionCallback(nullptr, "position", 0, 2, 1, 0, 0, -1, lists);
    // The two dropped members must not have made blocks of their own, so two records remain. The
    // assertion also guards the indexing below.
    ASSERT_EQ(lists.m_resources.size(), 2u);
    EXPECT_TRUE(lists.m_resources[0].m_members.empty());
    ASSERT_EQ(lists.m_resources[1].m_members.size(), 1u);
    EXPECT_EQ(lists.m_resources[1].m_members[0].m_name, "a");
    ASSERT_EQ(lists.m_inputs.size(), 1u);
    EXPECT_EQ(lists.m_inputs[0].m_name, "position");
}

}  // namespace
