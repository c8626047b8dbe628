// Tests of THardwareInfo: extension flags and lines from a list, the report's lines, its file and
// console forms, and what GetInfo reads from a live GL.
#include "engine/hardware_info.h"

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/graphics.h"
#include "tests/support/gl_test_window.h"

namespace {

namespace fs = std::filesystem;

// Every flag, in one place, so that a table can name the flag it expects.
struct FlagRef {
  const char* extension;
  int* flag;
};

std::vector<FlagRef> AllFlags() {
  return {
      {"GL_ARB_vertex_buffer_object", &THardwareInfo::vbo_support},
      {"GL_ARB_texture_compression", &THardwareInfo::tex_compression_support},
      {"GL_EXT_texture_compression_s3tc", &THardwareInfo::s3tc_support},
      {"GL_EXT_texture_filter_anisotropic", &THardwareInfo::anisotropic_support},
      {"GL_ARB_multitexture", &THardwareInfo::multitexture_support},
      {"GL_EXT_texture_env_combine", &THardwareInfo::env_combine_support},
      {"GL_ARB_texture_cube_map", &THardwareInfo::cube_map_support},
      {"GL_ARB_depth_texture", &THardwareInfo::depth_texture_support},
      {"GL_ARB_vertex_program", &THardwareInfo::vertex_program_support},
      {"GL_ARB_fragment_program", &THardwareInfo::fragment_program_support},
      {"GL_ARB_shader_objects", &THardwareInfo::shader_objects_support},
      {"GL_ARB_vertex_shader", &THardwareInfo::vertex_shader_support},
      {"GL_ARB_fragment_shader", &THardwareInfo::fragment_shader_support},
      {"GL_ARB_shading_language_100", &THardwareInfo::glsl_support},
  };
}

// Sets every flag to a value no parse produces, so a flag the parse forgets to write shows up.
void PoisonFlags() {
  for (const FlagRef& ref : AllFlags()) *ref.flag = -7;
}

TEST(HardwareInfoFlags, EachExtensionSetsExactlyItsOwnFlag) {
  for (const FlagRef& wanted : AllFlags()) {
    // The shader-objects flag needs both shader kinds as well.
    std::string list = std::string(wanted.extension) + " ";
    if (std::string(wanted.extension) == "GL_ARB_shader_objects") {
      list += "GL_ARB_vertex_shader GL_ARB_fragment_shader ";
    }
    PoisonFlags();
    THardwareInfo::SetExtensionFlags(list);
    for (const FlagRef& ref : AllFlags()) {
      const bool expected = ref.flag == wanted.flag || list.find(std::string(ref.extension) + " ") != std::string::npos;
      EXPECT_EQ(*ref.flag, expected ? 1 : 0) << "list '" << list << "', flag of " << ref.extension;
    }
  }
}

TEST(HardwareInfoFlags, ExtensionListCases) {
  struct Case {
    const char* list;
    int multitexture, vbo, shader_objects, vertex_shader, fragment_shader, compression;
  };
  const Case cases[] = {
      // The two named in the report example, each followed by a space.
      {"GL_ARB_multitexture GL_ARB_vertex_buffer_object ", 1, 1, 0, 0, 0, 0},
      // The last name of a list without a trailing space counts as well.
      {"GL_ARB_multitexture GL_ARB_vertex_buffer_object", 1, 1, 0, 0, 0, 0},
      {"GL_ARB_vertex_buffer_object", 0, 1, 0, 0, 0, 0},
      // Shader objects need both shader kinds.
      {"GL_ARB_shader_objects GL_ARB_vertex_shader ", 0, 0, 0, 1, 0, 0},
      {"GL_ARB_shader_objects GL_ARB_fragment_shader ", 0, 0, 0, 0, 1, 0},
      {"GL_ARB_fragment_shader GL_ARB_vertex_shader GL_ARB_shader_objects", 0, 0, 1, 1, 1, 0},
      // A longer name that begins with a wanted one is a different extension.
      {"GL_ARB_texture_compression_rgtc GL_ARB_texture_compression_bptc ", 0, 0, 0, 0, 0, 0},
      {"GL_ARB_texture_compression_rgtc GL_ARB_texture_compression ", 0, 0, 0, 0, 0, 1},
      {"XGL_ARB_multitexture GL_ARB_vertex_buffer_objects", 0, 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0, 0},
      {"   ", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PoisonFlags();
    THardwareInfo::SetExtensionFlags(c.list);
    EXPECT_EQ(THardwareInfo::multitexture_support, c.multitexture) << "'" << c.list << "'";
    EXPECT_EQ(THardwareInfo::vbo_support, c.vbo) << "'" << c.list << "'";
    EXPECT_EQ(THardwareInfo::shader_objects_support, c.shader_objects) << "'" << c.list << "'";
    EXPECT_EQ(THardwareInfo::vertex_shader_support, c.vertex_shader) << "'" << c.list << "'";
    EXPECT_EQ(THardwareInfo::fragment_shader_support, c.fragment_shader) << "'" << c.list << "'";
    EXPECT_EQ(THardwareInfo::tex_compression_support, c.compression) << "'" << c.list << "'";
  }
}

TEST(HardwareInfoReport, ExtensionLinesSplitAtSpaces) {
  struct Case {
    const char* list;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"GL_ARB_multitexture GL_ARB_vertex_buffer_object ",
       {"GL_ARB_multitexture", "GL_ARB_vertex_buffer_object"}},
      // Without a trailing space the last name is still listed.
      {"GL_ARB_multitexture GL_ARB_vertex_buffer_object", {"GL_ARB_multitexture", "GL_ARB_vertex_buffer_object"}},
      {"GL_A", {"GL_A"}},
      {"", {}},
      {" ", {""}},
      {"GL_A  GL_B ", {"GL_A", "", "GL_B"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(THardwareInfo::ExtensionLines(c.list), c.lines) << "'" << c.list << "'";
  }
}

// Fills the report's globals with known values.
void SetReportFixture() {
  THardwareInfo::hw_vendor = "Acme";
  THardwareInfo::hw_renderer = "Pixel Mill 3";
  THardwareInfo::hw_version = "1.5 Build 7";
  THardwareInfo::hw_extensions = "GL_ARB_multitexture GL_ARB_vertex_buffer_object GL_EXT_last";
  THardwareInfo::max_tex_units = 4;
  THardwareInfo::max_tex_size = 8192;
  THardwareInfo::max_hw_lights = 8;
}

const std::vector<std::string> kFixtureReport = {
    "Tessera Hardwareinfo:",
    "",
    "Vendor:         Acme",
    "Renderer:       Pixel Mill 3",
    "OpenGL-Version: 1.5 Build 7",
    "",
    "Max Texture Units: 4",
    "Max Texture Size:  8192",
    "Max Lights:        8",
    "",
    "OpenGL Extensions:",
    "GL_ARB_multitexture",
    "GL_ARB_vertex_buffer_object",
    "GL_EXT_last",
    "",
    "- Ready -",
};

TEST(HardwareInfoReport, LinesHaveLabelsPaddedToLineUpValues) {
  SetReportFixture();
  const std::vector<std::string> lines = THardwareInfo::ReportLines();
  EXPECT_EQ(lines, kFixtureReport);
  // The values start in one column per group: 16 for the names, 19 for the limits.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[2].find("Acme"), 16u);
  EXPECT_EQ(lines[3].find("Pixel"), 16u);
  EXPECT_EQ(lines[4].find("1.5"), 16u);
  EXPECT_EQ(lines[6].find('4'), 19u);
  EXPECT_EQ(lines[7].find('8'), 19u);
  EXPECT_EQ(lines[8].find('8'), 19u);
}

// Runs a test body in a fresh temporary folder as the current folder.
class HardwareInfoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("qv_hwinfo_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  static std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
  }

  fs::path previous_;
  fs::path folder_;
};

TEST_F(HardwareInfoFile, FileReportIsTheLinesEndingInCrLf) {
  SetReportFixture();
  // An old report is replaced, not appended to.
  auto old = platform::TextWriter::Create("TesseraLog.txt");
  ASSERT_TRUE(old);
  old->WriteLine("stale line that must go");
  old.reset();

  testing::internal::CaptureStdout();
  EXPECT_EQ(THardwareInfo::DisplayInfo(1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::ReadFileBytes("TesseraLog.txt", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Joined(kFixtureReport, "\r\n"));
}

TEST_F(HardwareInfoFile, ConsoleReportPrintsTheLines) {
  SetReportFixture();
  testing::internal::CaptureStdout();
  EXPECT_EQ(THardwareInfo::DisplayInfo(0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), Joined(kFixtureReport, "\n"));
  EXPECT_FALSE(fs::exists("TesseraLog.txt"));
}

TEST_F(HardwareInfoFile, UncreatableFileSendsTheReportToTheConsole) {
  SetReportFixture();
  // A folder of that name cannot be opened as a file.
  fs::create_directory("TesseraLog.txt");
  testing::internal::CaptureStdout();
  EXPECT_EQ(THardwareInfo::DisplayInfo(1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), Joined(kFixtureReport, "\n"));
  EXPECT_TRUE(fs::is_directory("TesseraLog.txt"));
}

TEST(HardwareInfoGl, WithoutGraphicsEverythingReadsEmpty) {
  platform::CloseGraphics();
  SetReportFixture();
  THardwareInfo::vbo_support = 1;
  EXPECT_EQ(THardwareInfo::GetInfo(), 0);
  EXPECT_EQ(THardwareInfo::hw_vendor, "");
  EXPECT_EQ(THardwareInfo::hw_extensions, "");
  EXPECT_EQ(THardwareInfo::vbo_support, 0);
  EXPECT_EQ(THardwareInfo::max_tex_size, 0);
  EXPECT_EQ(THardwareInfo::max_hw_lights, 0);
}

TEST(HardwareInfoGl, GetInfoReadsTheOpenContext) {
  QV_REQUIRE_GL();
  PoisonFlags();
  EXPECT_EQ(THardwareInfo::GetInfo(), 0);
  EXPECT_EQ(THardwareInfo::hw_vendor, reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
  EXPECT_EQ(THardwareInfo::hw_renderer, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  EXPECT_EQ(THardwareInfo::hw_version, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  EXPECT_GE(THardwareInfo::max_tex_units, 1);
  EXPECT_GE(THardwareInfo::max_tex_size, 64);  // the least any GL must offer
  EXPECT_GE(THardwareInfo::max_hw_lights, 8);
  for (const FlagRef& ref : AllFlags()) EXPECT_TRUE(*ref.flag == 0 || *ref.flag == 1) << ref.extension;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The report lists exactly the extensions the context names one by one, the last one included.
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  ASSERT_GT(count, 0);
  std::vector<std::string> listed;
  for (const std::string& line : THardwareInfo::ExtensionLines(THardwareInfo::hw_extensions)) {
    if (!line.empty()) listed.push_back(line);
  }
  ASSERT_EQ(listed.size(), static_cast<size_t>(count));
  for (GLint i = 0; i < count; ++i) {
    const std::string name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    EXPECT_TRUE(THardwareInfo::HasExtension(THardwareInfo::hw_extensions, name)) << name;
  }
  EXPECT_EQ(THardwareInfo::vbo_support,
            THardwareInfo::HasExtension(THardwareInfo::hw_extensions, "GL_ARB_vertex_buffer_object") ? 1 : 0);
}

}  // namespace
