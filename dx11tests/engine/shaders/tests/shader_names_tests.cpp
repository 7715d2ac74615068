// Shader directories, define suffixes and the compiled file a source and its defines come to.

#include <gtest/gtest.h>

#include <stdexcept>

#include <qxc/file.h>

#include "dx11tests/shader.h"
#include "qxc/testing/temp_folder.h"

using QXC::Testing::TempFolder;

namespace {

// The match is on case and on the whole word: "ES3" and "es30" both come to the empty directory,
// as the empty word does.
TEST(ShaderDirectory, VersionWordsAreComparedExactly) {
    struct Case { const char* word; const char* directory; };
    const Case cases[] = {{"es3", "shaders.30/"}, {"es2", "shaders.20/"}, {"lowlevel", "lowlevel/"},
                          {"ES3", ""},            {"", ""},             {"es30", ""}};
    for (const Case& c : cases) {
        // Sets a directory no case expects, so an unknown word is seen to reset it and not merely
        // to leave it alone.
        Shader::SetCurrentDirectory("before/");
        Shader::SetShaderDirectory(c.word);
        EXPECT_EQ(Shader::GetCurrentDirectory(), c.directory) << c.word;
    }
    // SetCurrentDirectory takes its text as given, with no check and no slash added.
    Shader::SetCurrentDirectory("any text");
    EXPECT_EQ(Shader::GetCurrentDirectory(), "any text");
    // The directory is static and outlives the test, so it is put back to empty for the tests that
    // follow.
    Shader::SetCurrentDirectory("");
}

// A suffix is a dot and a name for each define, with the value dropped: "SHADOW_MAP 1" gives
// ".SM". A define without a short name, such as FOG, stands under its own name. The order written
// does not count: ZPREPASS before UBYTE_NORMAL_TANGENT still gives ".UBNT.ZP".
TEST(ShaderDefinesSuffix, ShortNamesInSetOrder) {
    struct Case {
        ShaderDefines defines;
        const char* suffix;
    };
    const Case cases[] = {
        {{}, ""},
        {{"LIGHTING", "SHADOW_MAP 1"}, ".LT.SM"},
        {{"FOG"}, ".FOG"},
        {{"NEED_HIGHP 1"}, ".HP"},
        {{"SKELETAL 32 "}, ".SK"},
        {{"SV_30"}, ".SV_30"},
        {{"ZPREPASS", "UBYTE_NORMAL_TANGENT"}, ".UBNT.ZP"},
        {{"ZPREPASS", "ALPHA_TEST", "SV_30", "AALIGNED"}, ".AA.AT.SV_30.ZP"},
        // Only the whole name before the blank is looked up.
        {{"FOGGY", "LIGHTING_X 2"}, ".FOGGY.LIGHTING_X"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shader::GetDefinesSuffix(&c.defines), c.suffix) << c.suffix;
    }
    // A null set is allowed and means the same as an empty one.
    EXPECT_EQ(Shader::GetDefinesSuffix(nullptr), "");
}

// Two defines with one short name would come to the same compiled file, so the insert into the set
// has to succeed for each entry.
TEST(ShaderDefinesSuffix, EveryTableEntryHasAShortNameOfItsOwn) {
    ShaderDefines shortNames;
    for (const ShaderDefineShortName& entry : kShaderDefineShortNames) {
        const ShaderDefines one = {entry.define};
        EXPECT_EQ(Shader::GetDefinesSuffix(&one), std::string(".") + entry.shortName) << entry.define;
        EXPECT_TRUE(shortNames.insert(entry.shortName).second) << entry.shortName;
    }
    // Pins the end of the table; an entry added after this one needs this line changed too.
    EXPECT_EQ(kShaderDefineShortNames.back().define, std::string("UBYTE_NORMAL_TANGENT"));
}

// A read root whose shaders_dx_bin/ holds x.vs with and without the defines LIGHTING and SHADOW_MAP.
class CompiledFileName : public ::testing::Test {
protected:
    // Only names and raw bytes are looked at in these tests, so short texts stand in for byte
    // code. y.fs exists with FOG only, which leaves it nothing to fall back to.
    void SetUp() override {
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(folder_.Root() + "data");
        folder_.Write("data/shaders_dx_bin/shaders.30/x.vs.cso", "plain");
        folder_.Write("data/shaders_dx_bin/shaders.30/x.vs.LT.SM.cso", "lit");
        folder_.Write("data/shaders_dx_bin/y.fs.FOG.cso", "fog only");
    }
    void TearDown() override { QXC::File::ClearDataPaths(); }

    TempFolder folder_;
};

// FOG has no file for x.vs, so the lookup falls back to x.vs.cso. The reverse does not happen:
// y.fs without defines gives an empty name although y.fs.FOG.cso exists.
TEST_F(CompiledFileName, DefinedFileFirstThenTheOneWithoutDefines) {
    struct Case {
        const char* source;
        ShaderDefines defines;
        // Passes a null pointer in place of the empty set, which must give the same file.
        bool noDefines;
        const char* file;
    };
    const Case cases[] = {
        {"shaders.30/x.vs", {"LIGHTING", "SHADOW_MAP 1"}, false, "shaders.30/x.vs.LT.SM.cso"},
        {"shaders.30/x.vs", {"SHADOW_MAP", "LIGHTING"}, false, "shaders.30/x.vs.LT.SM.cso"},
        {"shaders.30/x.vs", {"FOG"}, false, "shaders.30/x.vs.cso"},
        {"shaders.30/x.vs", {}, true, "shaders.30/x.vs.cso"},
        {"shaders.30/x.vs", {}, false, "shaders.30/x.vs.cso"},
        {"shaders.20/x.vs", {"LIGHTING", "SHADOW_MAP"}, false, ""},
        {"y.fs", {"FOG"}, false, "y.fs.FOG.cso"},
        {"y.fs", {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + Shader::GetDefinesSuffix(&c.defines));
        EXPECT_EQ(Shader::GetCompiledFileName(c.source, c.noDefines ? nullptr : &c.defines), c.file);
    }
}

TEST_F(CompiledFileName, ADefineCannotLeadOutOfTheCompiledFolder) {
    // The file exists: the ".." walks through a folder named like a candidate.
    folder_.Write("data/shaders_dx_bin/shaders.30/x.vs.x/keep", "");
    folder_.Write("data/secret.cso", "not a shader");
    const ShaderDefines defines = {"x/../../../secret"};
    // Makes sure the path really opens: from shaders.30/x.vs.x three steps up lead to data, where
    // secret.cso lies. Without this the fallback below could come from a file that is simply
    // absent.
    ASSERT_TRUE(Shader::FileExists("shaders.30/x.vs.x/../../../secret.cso", folder_.Root() + "data/shaders_dx_bin/"));
    EXPECT_EQ(Shader::GetCompiledFileName("shaders.30/x.vs", &defines), "shaders.30/x.vs.cso");
}

TEST_F(CompiledFileName, ReadFileSearchesTheDataPathsAndThrowsWhenNothingOpens) {
    EXPECT_EQ(Shader::ReadFile("shaders.30/x.vs.LT.SM.cso", "shaders_dx_bin/"),
              (std::vector<unsigned char>{'l', 'i', 't'}));
    folder_.Write("data/extra/shaders_dx_bin/shaders.30/x.vs.cso", "extra");
    // The path is relative to the working directory, data. The file now exists in both places, and
    // the added path has to win over "plain".
    QXC::File::AddDataPath("extra");
    EXPECT_EQ(Shader::ReadFile("shaders.30/x.vs.cso", "shaders_dx_bin/"),
              (std::vector<unsigned char>{'e', 'x', 't', 'r', 'a'}));

    try {
        Shader::ReadFile("missing.cso", "shaders_dx_bin/");
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "File not found.");
    }
    // An empty file is still a file: reading it gives no bytes and no exception, and FileExists
    // reports it.
    folder_.Write("data/shaders_dx_bin/empty.cso", "");
    EXPECT_TRUE(Shader::ReadFile("empty.cso", "shaders_dx_bin/").empty());
    EXPECT_TRUE(Shader::FileExists("empty.cso", folder_.Root() + "data/shaders_dx_bin/"));
    EXPECT_FALSE(Shader::FileExists("missing.cso", folder_.Root() + "data/shaders_dx_bin/"));

    // A folder with a compiled file's name is no compiled file.
    std::filesystem::create_directories(folder_.Path() / "data/shaders_dx_bin/folder.vs.cso");
    EXPECT_FALSE(Shader::FileExists("folder.vs.cso", folder_.Root() + "data/shaders_dx_bin/"));
    EXPECT_EQ(Shader::GetCompiledFileName("folder.vs", nullptr), "");
}

} // namespace
