// TMesh's mesh-wide geometry edits: adding, flipping, painting, fitting, scaling, rotating,
// moving, transforming and smoothing the normals of every surface.
#include "engine/mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/collide/smooth_normals.h"
#include "engine/surface.h"

namespace {

// Triangle corners are 16-bit, so a surface can address this many vertices and no more.
constexpr int kMaxSurfaceVertices = 65536;
// Extents below this count as flat.
constexpr float kFlatExtent = 0.0001f;

int StoredVertices(const TSurface& surface) {
  return std::min<int>(surface.no_verts, static_cast<int>(surface.vert_coords.size() / 3));
}

int StoredNormals(const TSurface& surface) {
  return std::min<int>(surface.no_verts, static_cast<int>(surface.vert_norm.size() / 3));
}

// Appends vertex_count vertices and triangle_count triangles of source to target, each corner
// raised by offset. The counts are taken by the caller so that a surface may append to itself.
void AppendSurface(const TSurface& source, int vertex_count, int triangle_count, TSurface& target, int offset) {
  for (int v = 0; v < vertex_count; ++v) {
    const int added = target.AddVertex(source.VertexX(v), source.VertexY(v), source.VertexZ(v), 0, 0, 0);
    target.VertexColor(added, source.VertexRed(v), source.VertexGreen(v), source.VertexBlue(v),
                       source.VertexAlpha(v));
    target.VertexNormal(added, source.VertexNX(v), source.VertexNY(v), source.VertexNZ(v));
    for (int set = 0; set < 2; ++set) {
      target.VertexTexCoords(added, source.VertexU(v, set), source.VertexV(v, set), 0, set);
    }
  }
  for (int t = 0; t < triangle_count; ++t) {
    target.AddTriangle(source.TriangleVertex(t, 0) + offset, source.TriangleVertex(t, 1) + offset,
                       source.TriangleVertex(t, 2) + offset);
  }
}

// Mesh extent per wanted extent for a uniform fit. A wanted extent of (nearly) 0 cannot hold any
// real extent: its ratio is infinite, which fits the mesh into a point.
float FitRatio(float mesh_extent, float wanted) {
  if (std::fabs(wanted) >= kFlatExtent) return mesh_extent / wanted;
  return std::fabs(mesh_extent) < kFlatExtent ? 0.0f : std::numeric_limits<float>::infinity();
}

// The factor a normal component takes when an extent goes from old_extent to new_extent. A flat
// extent on either side carries no direction to rescale: the factor is 1 rather than 0/0 or x/0.
float NormalFactor(float old_extent, float new_extent) {
  if (std::fabs(old_extent) < kFlatExtent || std::fabs(new_extent) < kFlatExtent) return 1.0f;
  return old_extent / new_extent;
}

float Fraction(float value, float low, float high) {
  return std::fabs(high - low) < kFlatExtent ? 0.0f : (value - low) / (high - low);
}

// Row vector (x, y, z, w) times the first three columns of m, in place.
void TransformTriple(const TMatrix& m, float* v, float w) {
  const float x = v[0], y = v[1], z = v[2];
  for (int c = 0; c < 3; ++c) v[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + w * m[3][c];
}

}  // namespace

int TMesh::AddMesh(TMesh* target) {
  if (target == nullptr) return 0;
  // Counts first: adding a mesh to itself must copy only what was there before.
  for (const auto& source : CountedSurfaces()) {
    const int vertex_count = source->no_verts;
    const int triangle_count = source->no_tris;
    if (vertex_count == 0 && triangle_count == 0) continue;

    TSurface* destination = nullptr;
    for (const auto& candidate : *target->surf_list) {
      if (TBrush::CompareBrushes(&candidate->brush, &source->brush) != 1) continue;
      // An equal surface that cannot address the new vertices would get wrapped corners; the
      // next equal surface, or a new one, takes them instead.
      if (candidate->no_verts + vertex_count > kMaxSurfaceVertices) continue;
      destination = candidate.get();
      break;
    }
    if (destination != nullptr) {
      AppendSurface(*source, vertex_count, triangle_count, *destination, destination->no_verts);
    } else {
      destination = target->CreateSurface(nullptr);
      AppendSurface(*source, vertex_count, triangle_count, *destination, 0);
      destination->brush = source->brush;
    }
    destination->reset_vbo = TSurface::kResetAll;
  }
  target->MarkGeometryChanged();
  return 0;
}

int TMesh::FlipMesh() {
  for (const auto& surface : *surf_list) {
    const int triangles = std::min<int>(surface->no_tris, static_cast<int>(surface->tris.size() / 3));
    for (int t = 0; t < triangles; ++t) std::swap(surface->tris[3 * t], surface->tris[3 * t + 2]);
    const int normals = StoredNormals(*surface);
    for (int i = 0; i < 3 * normals; ++i) surface->vert_norm[i] = -surface->vert_norm[i];
    surface->reset_vbo |= TSurface::kResetNormals | TSurface::kResetTriangles;
  }
  col_tree->reset_col_tree = 1;
  return 0;
}

int TMesh::PaintMesh(const TBrush* paint) {
  for (const auto& surface : *surf_list) surface->PaintSurface(paint);
  return 0;
}

int TMesh::FitMesh(float x, float y, float z, float width, float height, float depth, int uniform) {
  if (uniform == 1) {
    const float mesh_width = MeshWidth(), mesh_height = MeshHeight(), mesh_depth = MeshDepth();
    const float wr = FitRatio(mesh_width, width);
    const float hr = FitRatio(mesh_height, height);
    const float dr = FitRatio(mesh_depth, depth);
    // A mesh that is a single point has nothing to scale by.
    const auto divisor = [](float ratio) { return ratio == 0.0f ? 1.0f : ratio; };
    if (wr >= hr && wr >= dr) {
      const float r = divisor(wr);
      y += (height - mesh_height / r) / 2.0f;
      z += (depth - mesh_depth / r) / 2.0f;
      height = mesh_height / r;
      depth = mesh_depth / r;
    } else if (hr > dr) {
      const float r = divisor(hr);
      x += (width - mesh_width / r) / 2.0f;
      z += (depth - mesh_depth / r) / 2.0f;
      width = mesh_width / r;
      depth = mesh_depth / r;
    } else {
      const float r = divisor(dr);
      x += (width - mesh_width / r) / 2.0f;
      y += (height - mesh_height / r) / 2.0f;
      width = mesh_width / r;
      height = mesh_height / r;
    }
  }

  const float w0 = MeshWidth(), h0 = MeshHeight(), d0 = MeshDepth();
  float low[3] = {1410065408.0f, 1410065408.0f, 1410065408.0f};
  float high[3] = {-1410065408.0f, -1410065408.0f, -1410065408.0f};
  for (const auto& surface : *surf_list) {
    for (int v = 0; v < surface->no_verts; ++v) {
      const float point[3] = {surface->VertexX(v), surface->VertexY(v), surface->VertexZ(v)};
      for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], point[axis]);
        high[axis] = std::max(high[axis], point[axis]);
      }
    }
  }

  const float normal_x = NormalFactor(w0, width);
  const float normal_y = NormalFactor(h0, height);
  const float normal_z = NormalFactor(d0, depth);
  for (const auto& surface : *surf_list) {
    for (int v = 0; v < surface->no_verts; ++v) {
      const float fx = Fraction(surface->VertexX(v), low[0], high[0]);
      const float fy = Fraction(surface->VertexY(v), low[1], high[1]);
      const float fz = Fraction(surface->VertexZ(v), low[2], high[2]);
      surface->VertexCoords(v, x + width * fx, y + height * fy, z + depth * fz);
      surface->VertexNormal(v, surface->VertexNX(v) * normal_x, surface->VertexNY(v) * normal_y,
                            surface->VertexNZ(v) * normal_z);
    }
    surface->reset_vbo |= TSurface::kResetCoords | TSurface::kResetNormals;
  }
  MarkGeometryChanged();
  return 0;
}

int TMesh::ScaleMesh(float scale_x, float scale_y, float scale_z) {
  for (const auto& surface : *surf_list) {
    const int vertices = StoredVertices(*surface);
    for (int v = 0; v < vertices; ++v) {
      surface->vert_coords[3 * v] *= scale_x;
      surface->vert_coords[3 * v + 1] *= scale_y;
      surface->vert_coords[3 * v + 2] *= scale_z;
    }
    surface->reset_vbo |= TSurface::kResetCoords;
  }
  MarkGeometryChanged();
  return 0;
}

int TMesh::RotateMesh(float pitch, float yaw, float roll) {
  TMatrix rotation;
  rotation.LoadIdentity();
  // Stored z is negated, so the pitch turns the other way in stored space.
  rotation.Rotate(-pitch, yaw, roll);
  for (const auto& surface : *surf_list) {
    const int vertices = StoredVertices(*surface);
    for (int v = 0; v < vertices; ++v) TransformTriple(rotation, &surface->vert_coords[3 * v], 1.0f);
    const int normals = StoredNormals(*surface);
    for (int v = 0; v < normals; ++v) TransformTriple(rotation, &surface->vert_norm[3 * v], 1.0f);
    surface->reset_vbo |= TSurface::kResetCoords | TSurface::kResetNormals;
  }
  MarkGeometryChanged();
  return 0;
}

int TMesh::PositionMesh(float offset_x, float offset_y, float offset_z) {
  for (const auto& surface : *surf_list) {
    const int vertices = StoredVertices(*surface);
    for (int v = 0; v < vertices; ++v) {
      surface->vert_coords[3 * v] += offset_x;
      surface->vert_coords[3 * v + 1] += offset_y;
      surface->vert_coords[3 * v + 2] -= offset_z;  // stored z is negated
    }
    surface->reset_vbo |= TSurface::kResetCoords;
  }
  MarkGeometryChanged();
  return 0;
}

int TMesh::TransformMesh(const TMatrix& matrix) {
  for (const auto& surface : *surf_list) {
    const int vertices = StoredVertices(*surface);
    for (int v = 0; v < vertices; ++v) TransformTriple(matrix, &surface->vert_coords[3 * v], 1.0f);
    const int normals = StoredNormals(*surface);
    for (int v = 0; v < normals; ++v) TransformTriple(matrix, &surface->vert_norm[3 * v], 0.0f);
  }
  return 0;
}

int TMesh::UpdateNormals() {
  for (const auto& surface : CountedSurfaces()) {
    const int triangles = std::min<int>(surface->no_tris, static_cast<int>(surface->tris.size() / 3));
    const int vertices = std::min(StoredVertices(*surface), StoredNormals(*surface));
    if (vertices > 0) {
      SmoothNormals(triangles, vertices, surface->tris.data(), surface->vert_coords.data(),
                    surface->vert_norm.data());
    }
    surface->reset_vbo |= TSurface::kResetNormals;
  }
  return 0;
}
