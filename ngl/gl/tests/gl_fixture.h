// A GL context on llvmpipe with the OpenGL back end created on it, validation on, and every
// message of the graphics layer captured. A test fails on any debug message of type ERROR.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <ngl/testing/host/GlTestContext.h>

#include "gl_instance.h"
#include "ngl/gl/gl_backend.h"
#include "ngl/testing/log_capture.h"

using ngl::testing::CaptureLog;
using ngl::testing::Logged;
using ngl::testing::LoggedContaining;
using ngl::testing::LoggedLines;

inline std::vector<std::string> DebugErrors()
{
    std::vector<std::string> errors;
    for (const std::string& line : LoggedLines()) {
        if (line.rfind("GL Debug:", 0) == 0 && line.find("type=ERROR") != std::string::npos)
            errors.push_back(line);
    }
    return errors;
}

inline NGL_context_descriptor GlDescriptor(bool validation = true, int32_t api = NGL_OPENGL, int32_t major = 4,
                                           int32_t minor = 5)
{
    NGL_context_descriptor descriptor;
    descriptor.m_api = static_cast<NGL_api>(api);
    descriptor.m_major_version = major;
    descriptor.m_minor_version = minor;
    descriptor.m_enable_validation = validation;
    descriptor.m_system_width = 64;
    descriptor.m_system_height = 64;
    descriptor.m_log_function = CaptureLog;
    return descriptor;
}

// The host context only; tests that build the back end their own way start from here.
class GlContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoggedLines().clear();
        OGL4::RegisterOpenGLBackend();
        m_context = std::make_unique<testfw::host::GlTestContext>(64, 64);
        ASSERT_TRUE(m_context->isValid()) << "no OpenGL context; run under xvfb-run";
    }

    void TearDown() override
    {
        ::DestroyContext();
        OGL4::SetExtensionReader(nullptr);
        EXPECT_EQ(DebugErrors(), std::vector<std::string>{});
        m_context.reset();
    }

    std::unique_ptr<testfw::host::GlTestContext> m_context;
};

// The back end created on the host context, OpenGL 4.5 with validation.
class GlBackendTest : public GlContextTest
{
protected:
    void SetUp() override
    {
        GlContextTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(::CreateContext(GlDescriptor()));
        ASSERT_NE(OGL4::Instance(), nullptr);
    }

    OGL4::OGL_instance& Instance() { return *OGL4::Instance(); }
};
