// The shared capture of what the graphics layer logs, under the names the tests use.
#pragma once

#include "ngl/testing/log_capture.h"

using ngl::testing::CaptureLog;
using ngl::testing::Logged;
using ngl::testing::LoggedLines;
