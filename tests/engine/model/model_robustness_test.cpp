// Damaged model files: every truncation and many flipped bytes of the writer's models either load or
// fail with one of the reader's errors, and leave nothing behind either way. Also keeps the fuzzer's
// seeds equal to the writer's models (QV_UPDATE_CORPUS=1 rewrites them).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/mesh.h"
#include "engine/model/model.h"
#include "tests/engine/model/model_reader_fixture.h"

namespace {

namespace fs = std::filesystem;

// The fuzzer's seeds: the writer's models by file name.
std::map<std::string, std::vector<uint8_t>> WriterModels() {
  return {{"skinned_triangle.b3d", testsupport::SkinnedTriangleModel()},
          {"textured.b3d", testsupport::TexturedModel()},
          {"skeleton.b3d", testsupport::SkeletonModel()}};
}

fs::path CorpusFolder() { return fs::path(__FILE__).parent_path() / "../../../fuzz/corpus/model_reader"; }

class ModelRobustness : public ModelWorld {
 protected:
  // Reads the bytes under a pivot. A loaded model is played a little and freed; either way only the
  // pivot may be left.
  void Exercise(const std::vector<uint8_t>& bytes) {
    auto parent = Pivot();
    const Result result = Read(bytes, parent.get());
    if (result.mesh) {
      EXPECT_EQ(result.error, "");
      TMesh& mesh = *result.mesh;
      mesh.SetAnimTime(0.5f * static_cast<float>(mesh.AnimLength()), 0);
      mesh.Animate(2, 0.7f, 0, 2);
      for (int step = 0; step < 4; ++step) TAnimation::UpdateAnimations(1);
      mesh.FreeEntity();
    } else if (!result.error.empty()) {
      EXPECT_TRUE(IsReaderError(result.error)) << result.error;
    }
    EXPECT_EQ(parent->CountChildren(), 0);
    EXPECT_EQ(entity_list.size(), 1u);
    parent->FreeEntity();
    ++outcomes_[result.mesh ? "loaded" : result.error.empty() ? "nothing" : "refused"];
  }

  std::map<std::string, int> outcomes_;
};

TEST_F(ModelRobustness, EveryTruncationLoadsOrIsRefused) {
  for (const auto& [name, bytes] : WriterModels()) {
    SCOPED_TRACE(name);
    for (size_t length = 0; length < bytes.size(); ++length) {
      Exercise(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(outcomes_["refused"], 0);
}

TEST_F(ModelRobustness, FlippedBytesLoadOrAreRefused) {
  std::mt19937 random(1234);
  for (const auto& [name, bytes] : WriterModels()) {
    SCOPED_TRACE(name);
    // Each byte inverted in turn, then runs of one to four bytes set to random values.
    for (size_t at = 0; at < bytes.size(); ++at) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= 0xFF;
      Exercise(damaged);
      if (HasFailure()) return;
    }
    std::uniform_int_distribution<size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> value(0, 255), count(1, 4);
    for (int round = 0; round < 3000; ++round) {
      std::vector<uint8_t> damaged = bytes;
      for (int n = count(random); n > 0; --n) damaged[position(random)] = static_cast<uint8_t>(value(random));
      Exercise(damaged);
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(outcomes_["loaded"], 0);
  EXPECT_GT(outcomes_["refused"], 0);
}

TEST_F(ModelRobustness, SeedCorpusHoldsTheWritersModels) {
  const bool update = std::getenv("QV_UPDATE_CORPUS") != nullptr;
  for (const auto& [name, bytes] : WriterModels()) {
    SCOPED_TRACE(name);
    const fs::path path = CorpusFolder() / name;
    if (update) {
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seed, bytes) << "run with QV_UPDATE_CORPUS=1 to rewrite " << path;
    const Result result = Read(seed);
    EXPECT_EQ(result.error, "");
    ASSERT_TRUE(result.mesh);
    result.mesh->FreeEntity();
  }
}

}  // namespace
