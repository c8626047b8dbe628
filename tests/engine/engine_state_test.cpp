// Tests for the engine module state: start values, once-only set-up and the type lists.
#include "engine/engine_state.h"

#include <gtest/gtest.h>

#include "engine/global.h"

// Runs first in this program: the module state is global, so this test sees it untouched.
TEST(EngineState, InitialisesOnceAndSecondCallChangesNothing) {
  EXPECT_FALSE(EngineModuleReady());
  InitEngineModule();
  ASSERT_TRUE(EngineModuleReady());

  // Each light slot starts at 0x4000 plus its index, so slot 2 starts at 0x4002, the value the
  // clean-up at the end puts back.
  for (int i = 0; i < kLightSlotCount; ++i) EXPECT_EQ(light_slots[i], 0x4000 + i) << "slot " << i;
  for (int pass = 0; pass < kJitterPassCount; ++pass) {
    EXPECT_EQ(jitter[pass][0], 0.0f);
    EXPECT_EQ(jitter[pass][1], 0.0f);
  }
  // Every collision type starts with a null list; a list exists only once something creates it, as
  // happens by hand for type 7 below.
  for (int type = 0; type < kCollisionTypeCount; ++type) EXPECT_EQ(type_lists[type], nullptr) << "type " << type;
  EXPECT_TRUE(entity_list.empty());
  EXPECT_TRUE(camera_list.empty());
  EXPECT_TRUE(light_list.empty());
  EXPECT_TRUE(texture_list.empty());
  EXPECT_TRUE(filter_list.empty());
  EXPECT_TRUE(pick_list.empty());
  EXPECT_TRUE(pair_list.empty());

  // State made after the first call must survive a second call.
  entity_list.push_back(nullptr);
  pick_list.push_back(nullptr);
  type_lists[7] = std::make_unique<TList<TEntity>>();
  // The raw pointer is kept so the check after the second call can tell a kept list from one that
  // was replaced or reset.
  TList<TEntity>* const type_seven = type_lists[7].get();
  jitter[3][1] = 0.25f;
  // Zero differs from this slot's start value of 0x4002, so a second call that rewrote the slots
  // would show up here.
  light_slots[2] = 0;

  InitEngineModule();
  EXPECT_EQ(entity_list.size(), 1u);
  EXPECT_EQ(pick_list.size(), 1u);
  EXPECT_EQ(type_lists[7].get(), type_seven);
  EXPECT_EQ(jitter[3][1], 0.25f);
  EXPECT_EQ(light_slots[2], 0);

  // Every global changed above goes back to its start value, so later tests in this program see
  // the same state as after a single set-up call.
  entity_list.clear();
  pick_list.clear();
  type_lists[7].reset();
  jitter[3][1] = 0.0f;
  light_slots[2] = 0x4002;
}

TEST(EngineState, GlobalsHoldTheirStartValues) {
  struct IntCase {
    const char* name;
    int value;
  };
  const IntCase ints[] = {
      {"screen_width", TGlobal::screen_width}, {"screen_height", TGlobal::screen_height},
      {"screen_depth", TGlobal::screen_depth}, {"screen_mode", TGlobal::screen_mode},
      {"screen_rate", TGlobal::screen_rate},   {"vbo_enabled", TGlobal::vbo_enabled},
      {"aa_enabled", TGlobal::aa_enabled},     {"aa_passes", TGlobal::aa_passes},
      {"aa_pass", TGlobal::aa_pass},
  };
  // All nine integer settings start at 0; the name in each case only labels a failing check.
  for (const IntCase& c : ints) EXPECT_EQ(c.value, 0) << c.name;
  // The three ambient channels start at 0.5, unlike the integer settings.
  EXPECT_EQ(TGlobal::ambient_red, 0.5f);
  EXPECT_EQ(TGlobal::ambient_green, 0.5f);
  EXPECT_EQ(TGlobal::ambient_blue, 0.5f);
}
