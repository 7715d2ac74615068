// A test library for the end-to-end runs of the benchmark page: its test clears the lent OpenGL
// context to the colour that the description's raw_config "clear_color" names ("#rrggbb"; black
// when absent or unreadable) and swaps until cancelled. Its result is OK, or CANCELLED when the
// run was stopped, with the number of frames drawn as the score.
// Exports create_test_gl_5, the factory of the shipped OpenGL descriptions.

#include <testfw/GraphicsContext.h>
#include <testfw/TestFactory.h>
#include <testfw/descriptor.h>
#include <testfw/result.h>

#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Red, green and blue of "#rrggbb" in 0..1; black for any other text.
std::array<float, 3> parseColour(const std::string& text) {
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    char rest = 0;
    if (text.size() != 7 || std::sscanf(text.c_str(), "#%2x%2x%2x%c", &red, &green, &blue, &rest) != 3) {
        return {0.0f, 0.0f, 0.0f};
    }
    return {red / 255.0f, green / 255.0f, blue / 255.0f};
}

class ColourClearTest : public tfw::TestBase {
public:
    bool init() override {
        descriptor_.fromJSONString(config());
        colour_ = parseColour(descriptor_.getString("clear_color", ""));
        return ctx_ != nullptr && ctx_->type() == GraphicsContext::CONTEXT_GL;
    }

    void run() override {
        if (!ctx_->makeCurrent()) {
            return;
        }
        glViewport(0, 0, descriptor_.env.width, descriptor_.env.height);
        while (!isCancelled()) {
            glClearColor(colour_[0], colour_[1], colour_[2], 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ctx_->swapBuffers();
            ++frames_;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the test's frame pace
        }
        glFinish();
        ctx_->doneCurrent();
    }

    std::string result() override {
        tfw::Result result;
        result.test_id = descriptor_.test_id;
        result.result_id = descriptor_.test_id;
        result.status = isCancelled() ? tfw::Result::CANCELLED : tfw::Result::OK;
        result.score = frames_;
        result.unit = "frames";
        tfw::ResultGroup group;
        group.results.push_back(result);
        return group.toJSONString(false);
    }

private:
    tfw::Descriptor descriptor_;
    std::array<float, 3> colour_{};
    int frames_ = 0;
};

} // namespace

TFW_TEST_FACTORY create_test_gl_5() {
    TestFactoryResult made;
    made.test = new ColourClearTest;
    made.test->setName("colour_clear");
    made.code = kFactoryBuilt;
    return made;
}
