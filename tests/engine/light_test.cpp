// Tests of lights: the eight GL slots, their rotation across passes, freeing, the parameters each
// light type writes, hidden lights, settings and copies.
#include "engine/light.h"

#include <limits>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "support/gl_test_window.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

constexpr GLenum kNoError = GL_NO_ERROR;

class LightTest : public EntityWorld {
 protected:
  void SetUp() override {
    EntityWorld::SetUp();
    ResetLights();
  }
  void TearDown() override {
    EntityWorld::TearDown();
    ResetLights();
  }

  static void ResetLights() {
    light_list.clear();
    TLight::lights_used = 0;
    TLight::light_cursor = 0;
    TLight::max_lights = kLightSlotCount;
    if (platform::GraphicsOpen()) {
      for (int i = 0; i < kLightSlotCount; ++i) glDisable(GL_LIGHT0 + i);
    }
  }

  static bool OpenGl() {
    if (!testsupport::OpenGlTestWindow()) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();  // the eye sits at the world origin for every pass of these tests
    ResetLights();
    return true;
  }

  // One camera pass: every light of the list in list order.
  static void Pass() {
    const TList<TLight> lights = light_list;
    for (const auto& light : lights) light->Update();
  }

  static std::vector<float> LightValues(int slot, GLenum parameter, int count) {
    std::vector<float> values(4, -99.0f);
    glGetLightfv(GL_LIGHT0 + slot, parameter, values.data());
    values.resize(count);
    return values;
  }
  static float LightValue(int slot, GLenum parameter) { return LightValues(slot, parameter, 1)[0]; }
};

#define QV_LIGHT_GL()                                    \
  do {                                                   \
    if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL"; \
  } while (false)

TEST_F(LightTest, EightSlotsAndNoNinth) {
  QV_LIGHT_GL();
  std::vector<std::shared_ptr<TLight>> lights;
  for (int i = 0; i < kLightSlotCount; ++i) {
    lights.push_back(TLight::CreateLight(2, nullptr));
    ASSERT_NE(lights.back(), nullptr) << i;
    EXPECT_EQ(TLight::lights_used, i + 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;
    if (i + 1 < kLightSlotCount) {
      EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i + 1)) << i;
    }
  }
  EXPECT_EQ(lights[0]->EntityClass(), "Light");
  EXPECT_EQ(TLight::CreateLight(1, nullptr), nullptr);
  EXPECT_EQ(TLight::lights_used, 8);
  EXPECT_EQ(light_list.size(), 8u);
  EXPECT_EQ(entity_list.size(), 8u);  // the refused light is in no list

  // Freeing any light gives back the highest slot; the next light takes it again.
  lights[2]->FreeEntity();
  EXPECT_EQ(TLight::lights_used, 7);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT7));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
  EXPECT_EQ(light_list.size(), 7u);
  auto again = TLight::CreateLight(3, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
  EXPECT_EQ(TLight::lights_used, 8);
  EXPECT_EQ(glGetError(), kNoError);
}

TEST_F(LightTest, FreeingTwiceGivesBackOneSlot) {
  QV_LIGHT_GL();
  auto a = TLight::CreateLight(1, nullptr);
  auto b = TLight::CreateLight(1, nullptr);
  a->FreeEntity();
  a->FreeEntity();
  EXPECT_EQ(TLight::lights_used, 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  // A light freed with its parent counts once as well.
  auto parent = Pivot();
  auto child = TLight::CreateLight(2, parent.get());
  EXPECT_EQ(TLight::lights_used, 2);
  parent->FreeEntity();
  child->FreeEntity();
  EXPECT_EQ(TLight::lights_used, 1);
  EXPECT_EQ(light_list.size(), 1u);
}

TEST_F(LightTest, PassesHandOutSlotsInRotation) {
  QV_LIGHT_GL();
  const float reds[3] = {255, 128, 51};
  std::vector<std::shared_ptr<TLight>> lights;
  for (float red : reds) {
    lights.push_back(TLight::CreateLight(1, nullptr));
    lights.back()->LightColor(red, 0, 0);
  }
  // Each pass gives the lights consecutive slots; the same assignment repeats.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    Pass();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(LightValue(i, GL_DIFFUSE), reds[i] / 255.0f, 1e-6) << i;
    EXPECT_EQ(TLight::light_cursor, 3);
  }
  // After freeing the first light the cursor runs on from 3: past lights_used (2) it starts
  // again at slot 0, so the remaining two take slots 0 and 1.
  lights[0]->FreeEntity();
  Pass();
  EXPECT_NEAR(LightValue(0, GL_DIFFUSE), reds[1] / 255.0f, 1e-6);
  EXPECT_NEAR(LightValue(1, GL_DIFFUSE), reds[2] / 255.0f, 1e-6);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
  EXPECT_EQ(glGetError(), kNoError);
}

struct TypeCase {
  int type;
  bool positional, spot;
};
const TypeCase kTypeCases[] = {
    {0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}, {4, true, false},
};

void ExpectSlotHolds(int slot, const TLight& light, const TypeCase& c) {
  SCOPED_TRACE(testing::Message() << "slot " << slot << " type " << c.type);
  std::vector<float> position(4);
  glGetLightfv(GL_LIGHT0 + slot, GL_POSITION, position.data());
  // Eye at the origin, so the eye-space position is the light's (GL-space) placement.
  const float x = light.mat.grid[3][0], y = light.mat.grid[3][1], z = light.mat.grid[3][2];
  const std::vector<float> expected_position =
      c.positional ? std::vector<float>{x, y, z, 1.0f} : std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(position[i], expected_position[i], 1e-5) << i;
  std::vector<float> diffuse(4), specular(4);
  glGetLightfv(GL_LIGHT0 + slot, GL_DIFFUSE, diffuse.data());
  glGetLightfv(GL_LIGHT0 + slot, GL_SPECULAR, specular.data());
  EXPECT_EQ(diffuse, (std::vector<float>{light.red, light.green, light.blue, 1.0f}));
  EXPECT_EQ(specular, (std::vector<float>{1, 1, 1, 1}));

  float value = -1.0f;
  glGetLightfv(GL_LIGHT0 + slot, GL_SPOT_CUTOFF, &value);
  EXPECT_FLOAT_EQ(value, c.spot ? light.outer_ang : 180.0f);
  if (c.spot) {
    glGetLightfv(GL_LIGHT0 + slot, GL_SPOT_EXPONENT, &value);
    EXPECT_FLOAT_EQ(value, 10.0f);
  }
  if (c.positional) {
    glGetLightfv(GL_LIGHT0 + slot, GL_CONSTANT_ATTENUATION, &value);
    EXPECT_FLOAT_EQ(value, 0.0f);
    glGetLightfv(GL_LIGHT0 + slot, GL_LINEAR_ATTENUATION, &value);
    EXPECT_FLOAT_EQ(value, light.range);
  }
}

TEST_F(LightTest, UpdateWritesWhatTheTypeImplies) {
  QV_LIGHT_GL();
  for (const TypeCase& c : kTypeCases) {
    auto light = TLight::CreateLight(c.type, nullptr);
    light->PositionEntity(1, 2, 3, 0);
    light->LightColor(255, 102, 51);
    light->LightRange(50);
    light->LightConeAngles(20, 60);
    Pass();
    ExpectSlotHolds(0, *light, c);
    light->FreeEntity();
    TLight::light_cursor = 0;
  }
  EXPECT_EQ(glGetError(), kNoError);
}

// A light that moves to a slot another kind of light used must not keep that light's cone or
// attenuation, and must get its own even though only its creation wrote them.
TEST_F(LightTest, ParametersFollowALightOntoAnotherSlot) {
  QV_LIGHT_GL();
  for (const TypeCase& first : kTypeCases) {
    for (const TypeCase& second : kTypeCases) {
      SCOPED_TRACE(testing::Message() << "types " << first.type << " then " << second.type);
      auto a = TLight::CreateLight(first.type, nullptr);
      auto b = TLight::CreateLight(second.type, nullptr);
      a->LightConeAngles(10, 40);
      b->LightConeAngles(30, 90);
      a->LightRange(10);
      b->LightRange(200);
      a->PositionEntity(-4, 1, 6, 0);
      b->PositionEntity(5, -2, 8, 0);
      Pass();  // a on slot 0, b on slot 1
      ExpectSlotHolds(0, *a, first);
      ExpectSlotHolds(1, *b, second);
      b->Update();  // the rotation now gives b slot 0 and a slot 1
      a->Update();
      ExpectSlotHolds(0, *b, second);
      ExpectSlotHolds(1, *a, first);
      a->FreeEntity();
      b->FreeEntity();
      TLight::light_cursor = 0;
    }
  }
  EXPECT_EQ(glGetError(), kNoError);
}

TEST_F(LightTest, HiddenLightSwitchesItsSlotOffUntilShown) {
  QV_LIGHT_GL();
  auto parent = Pivot();
  auto light = TLight::CreateLight(2, parent.get());
  light->LightColor(0, 255, 0);
  parent->HideEntity();
  Pass();
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  Pass();
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  parent->ShowEntity();
  Pass();
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_NEAR(LightValues(0, GL_DIFFUSE, 4)[1], 1.0f, 1e-6);
  EXPECT_EQ(glGetError(), kNoError);
}

TEST_F(LightTest, DirectionalLightFollowsTheEntityAxis) {
  QV_LIGHT_GL();
  auto light = TLight::CreateLight(1, nullptr);
  light->RotateEntity(0, 90, 0, 0);  // positive yaw turns toward -x
  Pass();
  const std::vector<float> position = LightValues(0, GL_POSITION, 4);
  EXPECT_NEAR(position[0], 1.0f, 1e-5);
  EXPECT_NEAR(position[1], 0.0f, 1e-5);
  EXPECT_NEAR(position[2], 0.0f, 1e-5);
  EXPECT_EQ(position[3], 0.0f);
  // The model-view matrix is left as the pass found it.
  float modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  EXPECT_EQ(glGetError(), kNoError);
}

TEST_F(LightTest, SettingsAreStoredAsTheRendererUsesThem) {
  auto light = TLight::CreateLight(3, nullptr);
  ASSERT_NE(light, nullptr);
  EXPECT_FLOAT_EQ(light->range, 0.001f);
  EXPECT_FLOAT_EQ(light->outer_ang, 45.0f);
  light->LightConeAngles(20, 60);
  EXPECT_FLOAT_EQ(light->inner_ang, 10.0f);
  EXPECT_FLOAT_EQ(light->outer_ang, 30.0f);
  light->LightColor(255, 51, 0);
  EXPECT_FLOAT_EQ(light->red, 1.0f);
  EXPECT_FLOAT_EQ(light->green, 0.2f);
  EXPECT_FLOAT_EQ(light->blue, 0.0f);
  light->LightRange(50);
  EXPECT_FLOAT_EQ(light->range, 0.02f);
  // Ranges that would give an infinite or negative attenuation are ignored.
  const float bad_ranges[] = {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 1e-45f};
  for (float bad : bad_ranges) {
    light->LightRange(bad);
    EXPECT_FLOAT_EQ(light->range, 0.02f) << bad;
  }
}

TEST_F(LightTest, ConeBeyondWhatGlAcceptsIsClamped) {
  QV_LIGHT_GL();
  auto light = TLight::CreateLight(3, nullptr);
  light->LightConeAngles(10, 270);  // a 135 degree cut-off
  Pass();
  EXPECT_FLOAT_EQ(LightValue(0, GL_SPOT_CUTOFF), 90.0f);
  light->LightConeAngles(10, -20);
  Pass();
  EXPECT_FLOAT_EQ(LightValue(0, GL_SPOT_CUTOFF), 0.0f);
  EXPECT_EQ(glGetError(), kNoError);
}

TEST_F(LightTest, CopySharesTheRotationWithoutASlotOfItsOwn) {
  QV_LIGHT_GL();
  auto parent = Pivot();
  auto light = TLight::CreateLight(3, nullptr);
  auto child = Pivot(light.get());
  light->LightColor(255, 0, 0);
  light->LightRange(25);
  light->LightConeAngles(10, 50);
  light->EntityType(4, 0);
  light->HideEntity();

  auto copy = std::dynamic_pointer_cast<TLight>(light->CopyEntity(parent.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(TLight::lights_used, 1);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  EXPECT_EQ(light_list.size(), 2u);
  EXPECT_EQ(CountInList(entity_list, copy.get()), 1);
  ASSERT_NE(type_lists[4], nullptr);
  EXPECT_EQ(CountInList(*type_lists[4], copy.get()), 1);
  EXPECT_EQ(copy->hide, 0);
  EXPECT_EQ(copy->GetParent(), parent.get());
  EXPECT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->light_type, 3);
  EXPECT_FLOAT_EQ(copy->range, 0.04f);
  EXPECT_FLOAT_EQ(copy->red, 1.0f);
  EXPECT_FLOAT_EQ(copy->inner_ang, 5.0f);
  EXPECT_FLOAT_EQ(copy->outer_ang, 25.0f);

  // The visible copy still lights with its full set of parameters on the shared slot.
  light->ShowEntity();
  light->FreeEntity();
  EXPECT_EQ(TLight::lights_used, 0);
  Pass();
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  ExpectSlotHolds(0, *copy, {3, true, true});
  copy->FreeEntity();
  EXPECT_EQ(TLight::lights_used, 0);
  EXPECT_TRUE(light_list.empty());
  EXPECT_EQ(glGetError(), kNoError);
}

}  // namespace
