// The shader cache: one compile per source, entry point and profile; errors logged with the
// numbered source and never cached; concurrent lookups of one key compile once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <set>
#include <tuple>
#include <thread>

#include "d3d12_log.h"
#include "d3d12_shader_cache.h"
#include "d3d12_shader_source.h"
#include "ngl/ngl_table.h"

using D3D12_backend::D3D12_shader_cache;

namespace {

// Guards the shared log list while CaptureLogLocked appends. CountLogged and the tests read the
// list without it, so they must wait until threads that can log have been joined.
std::mutex g_log_mutex;

// CaptureLog, safe to call from several threads.
void CaptureLogLocked(const char* format, ...)
{
    // The text is formatted in a local buffer outside the lock. vsnprintf cuts a message longer
    // than 4095 characters.
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::lock_guard lock(g_log_mutex);
    LoggedLines().push_back(text);
}

// Compares whole strings, so a message logged with a trailing newline must be asked for with it.
size_t CountLogged(const std::string& text)
{
    return static_cast<size_t>(std::count(LoggedLines().begin(), LoggedLines().end(), text));
}

class D3D12ShaderCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // gtest builds a new fixture for each test, so m_cache starts empty; the callback is
        // global and has to be put back by TearDown.
        m_previous = NGL_log_callback;
        NGL_log_callback = CaptureLogLocked;
        LoggedLines().clear();
    }
    void TearDown() override { NGL_log_callback = m_previous; }

    NGL_log_function m_previous = nullptr;
    D3D12_shader_cache m_cache;
};

}  // namespace

TEST_F(D3D12ShaderCacheTest, SameSourceEntryAndProfileCompileOnce)
{
    const std::string source = HlslSource("coloured_triangle.hlsl");
    ASSERT_FALSE(source.empty());
    ID3DBlob* first = m_cache.Compile(source, "vertex_main", "vs_5_0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CountLogged("Shader loaded from cache"), 0u);
    // Getting the same blob pointer back, together with one logged hit, shows that nothing was
    // compiled again.
    EXPECT_EQ(m_cache.Compile(source, "vertex_main", "vs_5_0"), first);
    EXPECT_EQ(CountLogged("Shader loaded from cache"), 1u);

    // Another entry point or profile is another key.
    ID3DBlob* fragment = m_cache.Compile(source, "fragment_main", "ps_5_0");
    ASSERT_NE(fragment, nullptr);
    EXPECT_NE(fragment, first);
    ASSERT_NE(m_cache.Compile(source, "vertex_main", "vs_5_1"), nullptr);
    EXPECT_EQ(CountLogged("Shader loaded from cache"), 1u);
    EXPECT_TRUE(std::none_of(LoggedLines().begin(), LoggedLines().end(),
                             [](const std::string& line) { return line.find("=====") != std::string::npos; }));
}

TEST_F(D3D12ShaderCacheTest, KeysSeparateEntryProfileAndSource)
{
    using Key = std::tuple<std::string, std::string, std::string>;
    // The fifth key moves one letter across the border between entry point and profile. Joined
    // without a separator, "mai" + "nps_5_0" and "main" + "ps_5_0" would give the same text and
    // the same hash.
    const Key keys[] = {{"a", "main", "ps_5_0"}, {"a", "main", "vs_5_0"}, {"a", "main2", "ps_5_0"},
                        {"b", "main", "ps_5_0"}, {"a", "mai", "nps_5_0"}, {"", "", ""}};
    std::set<uint64_t> hashes;
    for (const auto& [source, entry, profile] : keys)
        hashes.insert(D3D12_shader_cache::Key(source, entry, profile));
    // The set drops duplicates, so six hashes remain only if no two keys collide.
    EXPECT_EQ(hashes.size(), std::size(keys));
    // 64-bit FNV-1a over "main_ps_5_0_x".
    EXPECT_EQ(D3D12_shader_cache::Key("x", "main", "ps_5_0"), 0x832e7da981d5708cull);
}

TEST_F(D3D12ShaderCacheTest, FailureLogsNumberedSourceAndIsCompiledAgain)
{
    const std::string source = HlslSource("broken.hlsl");
    ASSERT_EQ(m_cache.Compile(source, "fragment_main", "ps_5_0"), nullptr);
    const auto& lines = LoggedLines();
    // One heading and five source lines are indexed below, so fewer than six entries would read
    // past the end.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "=====SHADER COMPILE ERROR=====\n");
    EXPECT_EQ(lines[1], "1: // Does not compile: an undeclared name.");
    EXPECT_EQ(lines[2], "2: float4 fragment_main() : SV_Target");
    EXPECT_EQ(lines[5], "5: }");
    EXPECT_NE(lines.back().find("undeclared_colour"), std::string::npos) << lines.back();

    // Cleared so that the single error heading counted below can only come from the second
    // attempt.
    LoggedLines().clear();
    EXPECT_EQ(m_cache.Compile(source, "fragment_main", "ps_5_0"), nullptr);
    EXPECT_EQ(CountLogged("Shader loaded from cache"), 0u);
    EXPECT_EQ(CountLogged("=====SHADER COMPILE ERROR=====\n"), 1u);
}

TEST_F(D3D12ShaderCacheTest, ConcurrentLookupsCompileOnce)
{
    const std::string source = HlslSource("compute.hlsl");
    for (int round = 0; round < 4; ++round) {
        // A fresh cache per round makes both threads start from a miss.
        D3D12_shader_cache cache;
        LoggedLines().clear();
        ID3DBlob* results[2] = {};
        std::thread first([&] { results[0] = cache.Compile(source, "compute_main", "cs_5_0"); });
        std::thread second([&] { results[1] = cache.Compile(source, "compute_main", "cs_5_0"); });
        // Both joins must come before the results and the log are read without a lock.
        first.join();
        second.join();
        ASSERT_NE(results[0], nullptr);
        EXPECT_EQ(results[0], results[1]);
        // One lookup compiles and the other reports a hit. Two compiles would log no hit.
        EXPECT_EQ(CountLogged("Shader loaded from cache"), 1u);
    }
}
