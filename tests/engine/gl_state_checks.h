// GL state checks shared by the tests of opening 3D and of the 2D overlay switch.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

inline GLint GlInteger(GLenum name) {
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

// The enables of the engine's 3D state; the 2D drawing state has all of them off.
inline constexpr struct {
  GLenum cap;
  const char* name;
} kThreeDEnables[] = {
    {GL_LIGHTING, "lighting"},         {GL_DEPTH_TEST, "depth test"},     {GL_FOG, "fog"},
    {GL_CULL_FACE, "cull face"},       {GL_SCISSOR_TEST, "scissor test"}, {GL_NORMALIZE, "normalize"},
    {GL_VERTEX_ARRAY, "vertex array"}, {GL_COLOR_ARRAY, "colour array"},  {GL_NORMAL_ARRAY, "normal array"},
};

// The enables and fixed settings that opening 3D and leaving 2D both apply.
inline void ExpectEngineThreeDSettings() {
  for (const auto& state : kThreeDEnables) EXPECT_TRUE(glIsEnabled(state.cap)) << state.name;
  EXPECT_EQ(GlInteger(GL_LIGHT_MODEL_COLOR_CONTROL), GL_SEPARATE_SPECULAR_COLOR);
  EXPECT_EQ(GlInteger(GL_LIGHT_MODEL_LOCAL_VIEWER), 1);
  EXPECT_EQ(GlInteger(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_EQ(GlInteger(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
  EXPECT_EQ(GlInteger(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
  GLfloat alpha_ref = 0, clear_depth = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &alpha_ref);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clear_depth);
  EXPECT_FLOAT_EQ(alpha_ref, 0.5f);
  EXPECT_FLOAT_EQ(clear_depth, 1.0f);
}
