// THardwareInfo: reads the GL's names, extensions and limits and writes the hardware report.
#include "engine/hardware_info.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "platform/files.h"
#include "platform/graphics.h"

namespace {

// A bare file name, so the report is created in the process's current folder. DisplayInfo also
// names it in the message it logs when creating the file fails.
constexpr const char* kReportFileName = "TesseraLog.txt";

// glGetString can return null, and a null char pointer must not be turned into a std::string, so
// null reads as an empty string.
std::string GlText(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The value starts at 0, so a query the GL rejects with an error leaves it unwritten and the limit
// reads 0.
int GlInteger(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

// Before these calls the old values stay, so every field is overwritten on both paths and no stale
// vendor or flag from an earlier context survives.
int THardwareInfo::GetInfo() {
  if (!platform::GraphicsOpen()) {
    // No context to ask: report nothing rather than call GL without one.
    hw_vendor.clear();
    hw_renderer.clear();
    hw_version.clear();
    hw_extensions.clear();
    // With an empty list HasExtension finds no name, so this clears every support flag to 0.
    SetExtensionFlags(hw_extensions);
    max_tex_units = max_tex_size = max_hw_lights = 0;
    return 0;
  }
  hw_vendor = GlText(GL_VENDOR);
  hw_renderer = GlText(GL_RENDERER);
  hw_version = GlText(GL_VERSION);
  hw_extensions = GlText(GL_EXTENSIONS);
  // The flags come from the string just read, so this must follow the GL_EXTENSIONS query.
  SetExtensionFlags(hw_extensions);
  max_tex_units = GlInteger(GL_MAX_TEXTURE_UNITS_ARB);
  max_tex_size = GlInteger(GL_MAX_TEXTURE_SIZE);
  max_hw_lights = GlInteger(GL_MAX_LIGHTS);
  return 0;
}

void THardwareInfo::SetExtensionFlags(const std::string& extensions) {
  const auto flag = [&extensions](const char* name) { return HasExtension(extensions, name) ? 1 : 0; };
  vbo_support = flag("GL_ARB_vertex_buffer_object");
  tex_compression_support = flag("GL_ARB_texture_compression");
  s3tc_support = flag("GL_EXT_texture_compression_s3tc");
  anisotropic_support = flag("GL_EXT_texture_filter_anisotropic");
  multitexture_support = flag("GL_ARB_multitexture");
  env_combine_support = flag("GL_EXT_texture_env_combine");
  cube_map_support = flag("GL_ARB_texture_cube_map");
  depth_texture_support = flag("GL_ARB_depth_texture");
  vertex_program_support = flag("GL_ARB_vertex_program");
  fragment_program_support = flag("GL_ARB_fragment_program");
  shader_objects_support = flag("GL_ARB_shader_objects");
  vertex_shader_support = flag("GL_ARB_vertex_shader");
  fragment_shader_support = flag("GL_ARB_fragment_shader");
  glsl_support = flag("GL_ARB_shading_language_100");
  // Shader objects are of no use without both kinds of shader.
  if (vertex_shader_support == 0 || fragment_shader_support == 0) shader_objects_support = 0;
}

// Walks the list token by token. For "A B" and "B": the token "A" differs, then start is 2, no
// space follows so end is 3, and "B" matches.
bool THardwareInfo::HasExtension(const std::string& extensions, const std::string& name) {
  // Whole names only: "GL_ARB_texture_compression" must not be found inside
  // "GL_ARB_texture_compression_rgtc".
  if (name.empty()) return false;
  size_t start = 0;
  // Letting start equal the size checks a final empty token after a trailing space; compare
  // accepts a position equal to the size but would throw past it.
  while (start <= extensions.size()) {
    size_t end = extensions.find(' ', start);
    if (end == std::string::npos) end = extensions.size();
    // Compares the whole token with the whole name, so the lengths must match as well and a prefix
    // of a longer name fails.
    if (extensions.compare(start, end - start, name) == 0) return true;
    // After the last token end equals the size, so start passes it and the loop stops.
    start = end + 1;
  }
  return false;
}

// Splits on single spaces. "A  B" gives "A", "", "B", and "A B " gives only "A", "B".
std::vector<std::string> THardwareInfo::ExtensionLines(const std::string& extensions) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t space = extensions.find(' '); space != std::string::npos;
       space = extensions.find(' ', start)) {
    lines.push_back(extensions.substr(start, space - start));
    start = space + 1;
  }
  // The list need not end in a space; its last name is an extension like the others.
  if (start < extensions.size()) lines.push_back(extensions.substr(start));
  return lines;
}

// Reads the fields GetInfo filled; before any GetInfo the names are empty and the limits 0.
std::vector<std::string> THardwareInfo::ReportLines() {
  // Labels padded so that the values line up: 16 characters, then 19.
  std::vector<std::string> lines = {
      "Tessera Hardwareinfo:",
      "",
      "Vendor:         " + hw_vendor,
      "Renderer:       " + hw_renderer,
      "OpenGL-Version: " + hw_version,
      "",
      "Max Texture Units: " + std::to_string(max_tex_units),
      "Max Texture Size:  " + std::to_string(max_tex_size),
      "Max Lights:        " + std::to_string(max_hw_lights),
      "",
      "OpenGL Extensions:",
  };
  // The range-for keeps the temporary vector alive for the whole loop, so moving its strings out
  // is allowed.
  for (std::string& extension : ExtensionLines(hw_extensions)) lines.push_back(std::move(extension));
  lines.push_back("");
  lines.push_back("- Ready -");
  return lines;
}

int THardwareInfo::DisplayInfo(int to_file) {
  const std::vector<std::string> lines = ReportLines();
  if (to_file != 0) {
    // Create can return null, which the code below handles.
    std::unique_ptr<platform::TextWriter> writer = platform::TextWriter::Create(kReportFileName);
    if (writer) {
      for (const std::string& line : lines) writer->WriteLine(line);  // each ends in CR LF
      // A written file ends the call here, so the report never goes to both places.
      return 0;
    }
    // Falls through to the console output below, so the report is still shown.
    platform::GraphicsLog(std::string("unable to create ") + kReportFileName +
                          ": hardware report goes to the console");
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  // Flushed so the report appears at once even when stdout is buffered.
  std::fflush(stdout);
  return 0;
}
