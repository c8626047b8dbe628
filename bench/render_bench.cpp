// Frame cost of the render loop: N camera-facing, textured, alpha-blended sprite cards at 1280 x 720
// through RenderWorld, against the same quads drawn with plain immediate-mode OpenGL.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include "bench/machine_figures.h"
#include "engine/camera.h"
#include "engine/engine_state.h"
#include "engine/global.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "platform/graphics.h"
#include "platform/pixmap.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTextureSide = 512;
// Cards share a few textures round-robin: a thousand distinct 512 x 512 pictures would take a
// gigabyte, and binding a different texture for every card costs the same either way.
constexpr int kTextureCount = 16;
constexpr float kCardAlpha = 0.8f;

struct Card {
  float x, y, z;  // scene coordinates
  int texture;
};

bool OpenOnce() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    InitEngineModule();
    TGlobal::Graphics3D(kWidth, kHeight, 0, 2, 60);
    // As the picture display core does straight after opening.
    TTexture::ClearTextureFilters();
  }
  return platform::GraphicsOpen();
}

// Textures with a different colour ramp each and an alpha channel.
const std::vector<std::shared_ptr<TTexture>>& Textures() {
  static std::vector<std::shared_ptr<TTexture>> textures;
  if (!textures.empty()) return textures;
  for (int t = 0; t < kTextureCount; ++t) {
    auto texture = TTexture::CreateTexture(kTextureSide, kTextureSide, TTexture::kColour | TTexture::kAlpha);
    if (!texture) break;
    for (int y = 0; y < kTextureSide; ++y) {
      uint8_t* row = texture->pixmap->Row(y);
      for (int x = 0; x < kTextureSide; ++x) {
        row[4 * x + 0] = static_cast<uint8_t>(x / 2 + t * 15);
        row[4 * x + 1] = static_cast<uint8_t>(y / 2);
        row[4 * x + 2] = static_cast<uint8_t>(255 - t * 15);
        row[4 * x + 3] = 255;
      }
    }
    texture->UploadFrames(0, 0, 0, 1);
    textures.push_back(texture);
  }
  return textures;
}

// Cards spread over the view at depths 6 to 20, about 60 to 200 pixels across.
std::vector<Card> Layout(int count) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> depth(6.0f, 20.0f), across(-0.8f, 0.8f);
  std::vector<Card> cards;
  for (int n = 0; n < count; ++n) {
    const float z = depth(random);
    cards.push_back({across(random) * z, across(random) * z * kHeight / kWidth, z, n % kTextureCount});
  }
  return cards;
}

// The engine's scene: one camera and a sprite card per layout entry.
void BuildEngineScene(const std::vector<Card>& cards) {
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraClsColor(20, 20, 30);
  for (const Card& card : cards) {
    auto sprite = TSprite::CreateSprite(nullptr);
    sprite->EntityTexture(Textures()[card.texture], 0, 0);
    sprite->EntityAlpha(kCardAlpha);
    sprite->PositionEntity(card.x, card.y, card.z, 1);
  }
}

// The same frame by hand: one camera clear, the same projection, the cards far to near with the
// same textures, blending and depth settings.
class ImmediateModeFrame {
 public:
  explicit ImmediateModeFrame(std::vector<Card> cards) : cards_(std::move(cards)) {
    std::stable_sort(cards_.begin(), cards_.end(), [](const Card& a, const Card& b) { return a.z > b.z; });
    for (const auto& texture : Textures()) names_.push_back(texture->FrameName(0));
  }

  void Draw() const {
    // The sampling the engine gives these textures (bilinear, repeat). Without it a texture keeps
    // GL's default mipmapped minification filter, has no mip levels, counts as incomplete, and the
    // baseline would draw untextured quads. Set once: the engine sends it only on a change too.
    if (!sampling_set_) {
      for (GLuint name : names_) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      }
      glBindTexture(GL_TEXTURE_2D, 0);
      sampling_set_ = true;
    }
    glViewport(0, 0, kWidth, kHeight);
    glScissor(0, 0, kWidth, kHeight);
    glClearColor(20 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 90 degree horizontal field of view, as a camera of zoom 1 has.
    const double half_height = static_cast<double>(kHeight) / kWidth;
    glFrustum(-1.0, 1.0, -half_height, half_height, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1.0f, 1.0f, 1.0f, kCardAlpha);
    for (const Card& card : cards_) {
      glBindTexture(GL_TEXTURE_2D, names_[card.texture]);
      glPushMatrix();
      glTranslatef(card.x, card.y, -card.z);  // GL's z runs out of the screen
      glBegin(GL_QUADS);
      glTexCoord2f(0, 1), glVertex3f(-1, -1, 0);
      glTexCoord2f(1, 1), glVertex3f(1, -1, 0);
      glTexCoord2f(1, 0), glVertex3f(1, 1, 0);
      glTexCoord2f(0, 0), glVertex3f(-1, 1, 0);
      glEnd();
      glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }

 private:
  std::vector<Card> cards_;
  std::vector<GLuint> names_;
  mutable bool sampling_set_ = false;
};

void BM_EngineRenderWorld(benchmark::State& state) {
  if (!OpenOnce() || Textures().size() != kTextureCount) {
    state.SkipWithError("no OpenGL");
    return;
  }
  TGlobal::EnableStates();  // the 3D state, whatever ran before (the baseline switches lighting off)
  BuildEngineScene(Layout(static_cast<int>(state.range(0))));
  TGlobal::RenderWorld();  // first uploads and bounds outside the timing
  glFinish();
  for (auto _ : state) {
    TGlobal::RenderWorld();
    glFinish();
  }
  state.counters["gl_errors"] = glGetError() != GL_NO_ERROR ? 1 : 0;
  TGlobal::ClearWorld(1, 0, 0);
}

void BM_ImmediateModeBaseline(benchmark::State& state) {
  if (!OpenOnce() || Textures().size() != kTextureCount) {
    state.SkipWithError("no OpenGL");
    return;
  }
  const ImmediateModeFrame frame(Layout(static_cast<int>(state.range(0))));
  frame.Draw();
  glFinish();
  for (auto _ : state) {
    frame.Draw();
    glFinish();
  }
  state.counters["gl_errors"] = glGetError() != GL_NO_ERROR ? 1 : 0;
}

// The timed frames as functions of their own, so that an instruction count can be limited to
// them: valgrind --tool=callgrind --toggle-collect='*TimedEngineFrame*'
// --toggle-collect='*TimedBaselineFrame*' counts the two without the first frame's uploads.
[[gnu::noinline]] double TimedEngineFrame() {
  const double start = bench::ThreadCpuSeconds();
  TGlobal::RenderWorld();
  glFinish();
  return bench::ThreadCpuSeconds() - start;
}

[[gnu::noinline]] double TimedBaselineFrame(const ImmediateModeFrame& frame) {
  const double start = bench::ThreadCpuSeconds();
  frame.Draw();
  glFinish();
  return bench::ThreadCpuSeconds() - start;
}

// The figure the engine is held to: main-thread CPU of one engine frame over that of the same
// frame in plain immediate-mode GL, the two drawn in turn within every iteration so that other
// work on the machine weighs on both alike. The rasteriser's threads do not count: wall time is
// theirs. Read cpu_ratio_median (per-iteration ratios) beside load_avg.
void BM_EngineOverBaselineCpu(benchmark::State& state) {
  if (!OpenOnce() || Textures().size() != kTextureCount) {
    state.SkipWithError("no OpenGL");
    return;
  }
  const std::vector<Card> cards = Layout(static_cast<int>(state.range(0)));
  const ImmediateModeFrame baseline(cards);
  TGlobal::EnableStates();
  BuildEngineScene(cards);
  TGlobal::RenderWorld();  // first uploads and bounds outside the timing
  baseline.Draw();
  glFinish();
  glEnable(GL_LIGHTING);  // the baseline switches it off; the engine draws with it on
  std::vector<double> ratios;
  double engine_seconds = 0.0, baseline_seconds = 0.0;
  bool engine_first = false;
  for (auto _ : state) {
    // Which goes first alternates, so that nothing about the order (caches, clocks) favours one.
    engine_first = !engine_first;
    double engine = engine_first ? TimedEngineFrame() : 0.0;
    const double plain = TimedBaselineFrame(baseline);
    glEnable(GL_LIGHTING);
    if (!engine_first) engine = TimedEngineFrame();
    engine_seconds += engine;
    baseline_seconds += plain;
    if (plain > 0.0) ratios.push_back(engine / plain);
  }
  std::sort(ratios.begin(), ratios.end());
  const double iterations = static_cast<double>(state.iterations());
  state.counters["cpu_ratio_median"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
  state.counters["cpu_ratio_of_sums"] = baseline_seconds > 0.0 ? engine_seconds / baseline_seconds : 0.0;
  state.counters["engine_cpu_ms"] = engine_seconds * 1e3 / iterations;
  state.counters["baseline_cpu_ms"] = baseline_seconds * 1e3 / iterations;
  state.counters["load_avg"] = bench::LoadAverage();
  state.counters["gl_errors"] = glGetError() != GL_NO_ERROR ? 1 : 0;
  TGlobal::ClearWorld(1, 0, 0);
}

// The same card counts for the engine and the baseline. On a shared machine run with
// --benchmark_repetitions=5: the "min" row is the figure least disturbed by other work.
void RegisterPairs(benchmark::internal::Benchmark* benchmark) {
  for (int cards : {100, 300, 1000}) benchmark->Arg(cards);
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
  benchmark->ComputeStatistics("min", [](const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
  });
}

// The baseline sets the textures' sampling itself, so the order of the two does not matter.
BENCHMARK(BM_ImmediateModeBaseline)->Apply(RegisterPairs);
BENCHMARK(BM_EngineRenderWorld)->Apply(RegisterPairs);
BENCHMARK(BM_EngineOverBaselineCpu)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(8.0);

}  // namespace
