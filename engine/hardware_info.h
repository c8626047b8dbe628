// THardwareInfo: what the open OpenGL offers (names, extensions, limits) and its printable report.
#pragma once

#include <string>
#include <vector>

class THardwareInfo {
 public:
  static inline std::string hw_vendor;
  static inline std::string hw_renderer;
  static inline std::string hw_version;
  static inline std::string hw_extensions;  // space-separated extension names

  // 1 when the extension is in hw_extensions, else 0.
  static inline int vbo_support = 0;                // GL_ARB_vertex_buffer_object
  static inline int tex_compression_support = 0;    // GL_ARB_texture_compression
  static inline int s3tc_support = 0;               // GL_EXT_texture_compression_s3tc
  static inline int anisotropic_support = 0;        // GL_EXT_texture_filter_anisotropic
  static inline int multitexture_support = 0;       // GL_ARB_multitexture
  static inline int env_combine_support = 0;        // GL_EXT_texture_env_combine
  static inline int cube_map_support = 0;           // GL_ARB_texture_cube_map
  static inline int depth_texture_support = 0;      // GL_ARB_depth_texture
  static inline int vertex_program_support = 0;     // GL_ARB_vertex_program
  static inline int fragment_program_support = 0;   // GL_ARB_fragment_program
  static inline int shader_objects_support = 0;     // GL_ARB_shader_objects, with both shader kinds
  static inline int vertex_shader_support = 0;      // GL_ARB_vertex_shader
  static inline int fragment_shader_support = 0;    // GL_ARB_fragment_shader
  static inline int glsl_support = 0;               // GL_ARB_shading_language_100

  static inline int max_tex_units = 0;
  static inline int max_tex_size = 0;
  static inline int max_hw_lights = 0;

  // Fills everything above from the current GL context; without open graphics everything reads
  // empty or 0. Returns 0.
  static int GetInfo();
  // The report to "TesseraLog.txt" in the current folder when to_file is non-zero, else to the
  // console. A log file that cannot be created sends the report to the console. Returns 0.
  static int DisplayInfo(int to_file);

  // Sets the extension flags from a space-separated extension list (what GetInfo does with
  // GL_EXTENSIONS).
  static void SetExtensionFlags(const std::string& extensions);
  // Whether the list holds exactly this name as one of its space-separated entries.
  static bool HasExtension(const std::string& extensions, const std::string& name);
  // The report's extension lines: one per space-separated entry of the list.
  static std::vector<std::string> ExtensionLines(const std::string& extensions);
  // The report, one string per line, without line ends.
  static std::vector<std::string> ReportLines();
};
