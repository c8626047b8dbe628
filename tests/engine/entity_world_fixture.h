// A clean engine world for entity tests: the module initialised, every engine list emptied and the
// light slots given back before and after each test, plus helpers to build pivots and compare placements.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/entity.h"
#include "engine/light.h"
#include "engine/pivot.h"

class EntityWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEngineModule();
    ClearWorldLists();
  }
  void TearDown() override { ClearWorldLists(); }

  static void ClearWorldLists() {
    const TList<TEntity> all = entity_list;
    for (const auto& entity : all) entity->FreeEntity();
    entity_list.clear();
    camera_list.clear();
    light_list.clear();
    pick_list.clear();
    for (auto& list : type_lists) list.reset();
    TLight::lights_used = 0;
    TLight::light_cursor = 0;
  }

  static std::shared_ptr<TPivot> Pivot(TEntity* parent = nullptr) { return TPivot::CreatePivot(parent); }

  static bool InList(const TList<TEntity>& list, const TEntity* entity) {
    for (const auto& item : list) {
      if (item.get() == entity) return true;
    }
    return false;
  }
  static int CountInList(const TList<TEntity>& list, const TEntity* entity) {
    int count = 0;
    for (const auto& item : list) count += item.get() == entity ? 1 : 0;
    return count;
  }
};

struct Placement {
  float x, y, z;
};

inline void ExpectGlobalPosition(const TEntity& e, Placement expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(e.EntityX(1), expected.x, tolerance);
  EXPECT_NEAR(e.EntityY(1), expected.y, tolerance);
  EXPECT_NEAR(e.EntityZ(1), expected.z, tolerance);
}
