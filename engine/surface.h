// TSurface: one array of vertices, one of triangles and a brush, kept in OpenGL's layout and
// optionally uploaded to vertex buffer objects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/brush.h"

// Layout: every z of a position and a normal is stored negated and every triangle's corners are
// stored in reverse order, so drawing hands the arrays to OpenGL as they are. The accessors convert
// back: callers see scene coordinates and the corner order they gave.
//
// Vertex and triangle numbers count from 0. Accessors given a number outside the vertices or
// triangles in use, or one past the end of the array they touch, read 0 and write nothing.
class TSurface {
 public:
  // Bits of reset_vbo: which buffers UpdateVBO uploads again.
  static constexpr int kResetCoords = 1;
  static constexpr int kResetTexCoords = 2;
  static constexpr int kResetNormals = 4;
  static constexpr int kResetColors = 8;
  static constexpr int kResetTriangles = 16;
  static constexpr int kResetAll = -1;

  TSurface() = default;
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;
  ~TSurface();  // releases the GL buffers

  int no_verts = 0;
  int no_tris = 0;
  std::vector<uint16_t> tris;              // 3 per triangle: corner 2, corner 1, corner 0
  std::vector<float> vert_coords;          // 3 per vertex: x, y, -z
  std::vector<float> vert_tex_coords0;     // 2 per vertex
  std::vector<float> vert_tex_coords1;     // 2 per vertex
  std::vector<float> vert_norm;            // 3 per vertex: nx, ny, -nz
  std::vector<float> vert_col;             // 4 per vertex: red, green, blue, alpha, 0 .. 1
  std::vector<int> vert_bone1_no, vert_bone2_no, vert_bone3_no, vert_bone4_no;  // skinning
  std::vector<float> vert_weight1, vert_weight2, vert_weight3, vert_weight4;
  TBrush brush;
  std::array<unsigned int, 7> vbo_id{};  // GL buffer names; entries 0 .. 5 used
  int vert_array_size = 1;  // capacity in vertices
  int tri_array_size = 1;   // capacity in triangles
  int vmin = 1000000;       // lowest vertex the triangles use, as the model reader records it
  int vmax = 0;
  int reset_vbo = kResetAll;
  int alpha_enable = 0;  // 1 when the surface is drawn with blending
  // Vertex count of the last upload: a surface that grew or shrank since needs every vertex
  // buffer again, whatever reset_vbo says.
  int vbo_verts = 0;

  // For sorting a mesh's surfaces: 1, -1 or 0 by alpha_enable; 0 for null.
  int Compare(const TSurface* other) const;
  // A deep copy with its own arrays, a copy of the brush, no GL buffers and reset_vbo -1.
  std::shared_ptr<TSurface> Copy() const;
  // Copies the brush's settings and texture references (not its frame) into the own brush.
  int PaintSurface(const TBrush* paint);
  int ClearSurface(int clear_verts, int clear_tris);

  // Returns the new vertex's number. w is accepted and ignored.
  int AddVertex(float x, float y, float z, float u, float v, float w);
  // Corners are kept as their low 16 bits. Returns the triangle count after adding.
  int AddTriangle(int v0, int v1, int v2);
  int CountVertices() const { return no_verts; }
  int CountTriangles() const { return no_tris; }

  int VertexCoords(int vertex, float x, float y, float z);
  int VertexColor(int vertex, float red, float green, float blue, float alpha);  // 0 .. 255, alpha 0 .. 1
  int VertexNormal(int vertex, float nx, float ny, float nz);
  // Set 0 or 1; any other set writes nothing but still marks the texture coordinates changed.
  int VertexTexCoords(int vertex, float u, float v, float w, int coord_set);
  float VertexX(int vertex) const;
  float VertexY(int vertex) const;
  float VertexZ(int vertex) const;
  float VertexRed(int vertex) const;  // 0 .. 255
  float VertexGreen(int vertex) const;
  float VertexBlue(int vertex) const;
  float VertexAlpha(int vertex) const;  // 0 .. 1
  float VertexNX(int vertex) const;
  float VertexNY(int vertex) const;
  float VertexNZ(int vertex) const;
  float VertexU(int vertex, int coord_set) const;
  float VertexV(int vertex, int coord_set) const;
  float VertexW(int /*vertex*/, int /*coord_set*/) const { return 0.0f; }  // w is never stored
  // Corner 0, 1 or 2 as given to AddTriangle; 0 for a bad triangle or corner.
  int TriangleVertex(int triangle, int corner) const;
  // Mesh normals are made by the mesh; a surface on its own does nothing here.
  int UpdateNormals() { return 0; }
  // The unnormalised face normal (p1 - p0) x (p2 - p1) in scene coordinates.
  float TriangleNX(int triangle) const;
  float TriangleNY(int triangle) const;
  float TriangleNZ(int triangle) const;

  // Uploads the buffers named by reset_vbo (making them on first use). Needs a current GL
  // context with vertex buffer objects.
  int UpdateVBO();
  // Deletes the buffers; the next UpdateVBO makes new ones and uploads everything.
  int FreeVBO();

  // Removes triangle t (others keep their order); vertices are untouched.
  static int RemoveTri(TSurface* surface, int t);
  // Drops the vertices no triangle uses, renumbering the rest in order. Vertex alpha becomes 1 and
  // bone data is dropped. Triangles that name a vertex the surface does not hold are dropped too.
  static int RemoveVerts(TSurface* surface);

 private:
  bool ValidVertex(int vertex) const { return vertex >= 0 && vertex < no_verts; }
  // A vertex in use whose stride-wide row the array really holds: arrays filled by hand (the
  // animated copies hold positions only) may be shorter than no_verts says.
  bool HasVertex(const std::vector<float>& array, int stride, int vertex) const {
    return ValidVertex(vertex) && static_cast<size_t>(vertex + 1) * stride <= array.size();
  }
  // Component `offset` of a vertex's row, 0 when the vertex or its row is missing.
  float Element(const std::vector<float>& array, int stride, int vertex, int offset) const {
    return HasVertex(array, stride, vertex) ? array[static_cast<size_t>(vertex) * stride + offset] : 0.0f;
  }
  bool ValidTriangle(int triangle) const {
    return triangle >= 0 && triangle < no_tris && static_cast<size_t>(triangle + 1) * 3 <= tris.size();
  }
  void TriangleNormal(int triangle, float& nx, float& ny, float& nz) const;
};
