// What a test does when it cannot open graphics or its X server: skip on a developer's machine
// without a display, fail where QV_REQUIRE_GRAPHICS=1 says rendering must be tested (scripts/test.sh,
// and so CI). A machine whose GL broke would otherwise pass with every rendering test skipped.
#pragma once

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace testsupport {

// Whether QV_REQUIRE_GRAPHICS is set to something other than "" or "0".
inline bool GraphicsRequired() {
  const char* value = std::getenv("QV_REQUIRE_GRAPHICS");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

inline ::testing::TestPartResult::Type NoGraphicsOutcome() {
  return GraphicsRequired() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline const char* NoGraphicsPreamble() {
  return GraphicsRequired() ? "QV_REQUIRE_GRAPHICS is set: a test that cannot open graphics fails instead of skipping"
                            : "";
}

}  // namespace testsupport

// Used as GTEST_SKIP() is, with the reason streamed after it: skips the test, or fails it when
// graphics are required. Returns from the enclosing function either way.
#define QV_SKIP_NO_GRAPHICS()                                                       \
  return GTEST_MESSAGE_AT_(__FILE__, __LINE__, ::testsupport::NoGraphicsPreamble(), \
                           ::testsupport::NoGraphicsOutcome())
