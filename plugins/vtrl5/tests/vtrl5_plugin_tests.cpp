// The built vtrl_5 plug-in: what it exports, where it finds its shared libraries, and what its
// factory answers.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "testfw/TestFactory.h"

namespace {

// Standard output of the command.
std::string Output(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return output;
    }
    char block[4096];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) {
        output.append(block, n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

TEST(Vtrl5Plugin, ExportsOnlyItsFactory) {
    // The linker's own section markers are in every shared object.
    const std::set<std::string> linkerSymbols = {"__bss_start", "_edata", "_end", "_init", "_fini"};
    std::istringstream lines(Output(std::string("nm -D --defined-only ") + VTRL5_PLUGIN));
    std::set<std::string> ours;
    std::string line;
    while (std::getline(lines, line)) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        if (!linkerSymbols.count(name)) {
            ours.insert(name);
        }
    }
    EXPECT_EQ(ours, std::set<std::string>{"create_test_gl_5"});
}

TEST(Vtrl5Plugin, FindsItsSharedLibrariesBesideItself) {
    const std::string dynamic = Output(std::string("readelf -d ") + VTRL5_PLUGIN);
    EXPECT_NE(dynamic.find("[$ORIGIN"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("libhexrt_core.so"), std::string::npos);
    EXPECT_NE(dynamic.find("liblinkmoor.so"), std::string::npos);
}

TEST(Vtrl5Plugin, TheFactoryBuildsTheTestNamedGl5) {
    // Loaded as the application loads it, and never unloaded.
    void* library = ::dlopen(VTRL5_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto factory = reinterpret_cast<TestFactoryFunction>(::dlsym(library, "create_test_gl_5"));
    ASSERT_NE(factory, nullptr);
    TestFactoryResult made = factory();
    std::unique_ptr<tfw::TestBase> test(made.test);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(made.code, kFactoryBuilt);
    EXPECT_EQ(test->name(), "gl_5");
    EXPECT_FALSE(test->isCancelled());
    EXPECT_TRUE(test->terminate());
}

} // namespace
