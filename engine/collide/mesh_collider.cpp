// Mesh collider: building the triangle tree and the swept-sphere and mesh-against-mesh queries.
#include "engine/collide/mesh_collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/collide/record_math.h"
#include "engine/collide/swept_tests.h"

using collide::Cross;
using collide::Dot;
using collide::Sub;
using collide::TransformPoint;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A default Box is empty, min at +infinity and max at −infinity: the first Grow sets both ends of
// every axis, and an empty box overlaps nothing because AxisOverlaps then compares +infinity with
// −infinity.
struct Box {
  Vector min{kInfinity, kInfinity, kInfinity};
  Vector max{-kInfinity, -kInfinity, -kInfinity};

  // NaN coordinates fail both comparisons and so never widen a box.
  void Grow(const Vector& p) {
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
  }
};

Box NodeBox(const MeshColliderNode& node) {
  return {{node.box[0], node.box[1], node.box[2]}, {node.box[3], node.box[4], node.box[5]}};
}

bool AxisOverlaps(float min_a, float max_a, float min_b, float max_b) {
  const float lo = min_a > min_b ? min_a : min_b;
  const float hi = max_a < max_b ? max_a : max_b;
  return lo <= hi;
}

// Boxes that only touch overlap.
bool Overlaps(const Box& a, const Box& b) {
  return AxisOverlaps(a.min.x, a.max.x, b.min.x, b.max.x) && AxisOverlaps(a.min.y, a.max.y, b.min.y, b.max.y) &&
         AxisOverlaps(a.min.z, a.max.z, b.min.z, b.max.z);
}

// The corner is multiplied in size_t rather than 32 bits; there is no bounds check, which is why
// CreateMeshCollider keeps only triangles whose corners lie below the vertex count.
Vector Vertex(const std::vector<float>& vertices, uint32_t corner) {
  const size_t at = static_cast<size_t>(corner) * 3;
  return {vertices[at], vertices[at + 1], vertices[at + 2]};
}

// Corner k of a box: max x when bit 1 is set, max y when bit 2, max z when bit 4.
Vector BoxCorner(const Box& box, int k) {
  return {(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y, (k & 4) ? box.max.z : box.min.z};
}

// All eight corners are mapped and boxed again, which encloses the mapped box under an affine
// transform; seeding with the first mapped corner keeps a NaN there in the result, and
// MeshColliderCollide rejects non-finite boxes with IsFiniteBox.
Box MappedBox(const Box& box, const Transform& transform) {
  Box mapped;
  const Vector first = TransformPoint(transform, BoxCorner(box, 0));
  mapped.min = first;
  mapped.max = first;
  for (int k = 1; k < 8; ++k) mapped.Grow(TransformPoint(transform, BoxCorner(box, k)));
  return mapped;
}

bool IsFiniteBox(const Box& box) { return collide::IsFinite(box.min) && collide::IsFinite(box.max); }

// Builds a binary tree by sorting triangle centres along the longest axis and cutting the list in
// half, appending each leaf to collider.leaves as it is made.
class TreeBuilder {
 public:
  explicit TreeBuilder(MeshCollider& collider) : collider_(collider) {}

  // Triangles are named by their position in collider.triangles, and centres are computed once for
  // every level's sort. With no triangles the root is a single empty leaf with an empty box, which
  // every query rejects.
  std::unique_ptr<MeshColliderNode> Build() {
    const size_t count = collider_.triangles.size();
    centres_.reserve(count);
    std::vector<int> all(count);
    for (size_t i = 0; i < count; ++i) {
      const MeshTriangle& tri = collider_.triangles[i];
      const Vector a = Vertex(collider_.vertices, tri.corner0);
      const Vector b = Vertex(collider_.vertices, tri.corner1);
      const Vector c = Vertex(collider_.vertices, tri.corner2);
      centres_.push_back({((a.x + b.x) + c.x) / 3.0f, ((a.y + b.y) + c.y) / 3.0f, ((a.z + b.z) + c.z) / 3.0f});
      all[i] = static_cast<int>(i);
    }
    return BuildNode(std::move(all));
  }

 private:
  Box Bounds(const std::vector<int>& list) const {
    Box box;
    for (int position : list) {
      const MeshTriangle& tri = collider_.triangles[position];
      box.Grow(Vertex(collider_.vertices, tri.corner0));
      box.Grow(Vertex(collider_.vertices, tri.corner1));
      box.Grow(Vertex(collider_.vertices, tri.corner2));
    }
    return box;
  }

  // Only leaves get a non-empty triangle_list (apart from that empty root), which is how VisitNode
  // tells them apart; they reach collider.leaves in left-to-right order because the left child is
  // built first.
  std::unique_ptr<MeshColliderNode> BuildNode(std::vector<int> list) {
    auto node = std::make_unique<MeshColliderNode>();
    const Box box = Bounds(list);
    node->box[0] = box.min.x;
    node->box[1] = box.min.y;
    node->box[2] = box.min.z;
    node->box[3] = box.max.x;
    node->box[4] = box.max.y;
    node->box[5] = box.max.z;
    if (list.size() <= static_cast<size_t>(kLeafTriangles)) {
      node->triangle_list = std::move(list);
      collider_.leaves.push_back(node.get());
      return node;
    }

    const float ex = box.max.x - box.min.x;
    const float ey = box.max.y - box.min.y;
    const float ez = box.max.z - box.min.z;
    float largest = ex;
    if (ey > largest) largest = ey;
    if (ez > largest) largest = ez;
    // Ties go to y, then z: extents (4, 4, 2) split on y, and a box of a single point, all extents
    // 0, also splits on y.
    const int axis = ey == largest ? 1 : (ez == largest ? 2 : 0);

    // A stable sort keeps equal centres in list order, as an ordered multimap would. NaN centres
    // (from NaN vertices) sort last instead of breaking the ordering.
    auto key = [this, axis](int position) {
      const Vector& c = centres_[position];
      return axis == 0 ? c.x : (axis == 1 ? c.y : c.z);
    };
    std::stable_sort(list.begin(), list.end(), [&key](int a, int b) {
      const float ka = key(a);
      const float kb = key(b);
      if (std::isnan(ka)) return false;
      if (std::isnan(kb)) return true;
      return ka < kb;
    });

    // The left child gets floor(n / 2) of the sorted triangles and the right the rest, so 9
    // triangles split 4 and 5 and each child is smaller than its parent.
    const size_t half = list.size() / 2;
    std::vector<int> right(list.begin() + static_cast<std::ptrdiff_t>(half), list.end());
    list.resize(half);
    node->left = BuildNode(std::move(list));
    node->right = BuildNode(std::move(right));
    return node;
  }

  MeshCollider& collider_;
  std::vector<Vector> centres_;
};

struct Query {
  const MeshCollider& collider;
  const Line& line;
  float radius;
  const Transform& transform;
  Collision& collision;
  Box local_box;
};

// Boxes are compared in the collider's own coordinates, but each surviving triangle is moved into
// scene space before the swept test, so the test and its contact time use the segment as given.
bool VisitNode(const MeshColliderNode& node, Query& query) {
  if (!Overlaps(NodeBox(node), query.local_box)) return false;
  if (node.triangle_list.empty()) {
    bool hit = false;
    // The recursive call stands before || so it always runs: written the other way, a hit on the
    // left would skip the right subtree, which can still hold an earlier contact.
    if (node.left) hit = VisitNode(*node.left, query) || hit;
    if (node.right) hit = VisitNode(*node.right, query) || hit;
    return hit;
  }
  bool hit = false;
  for (int position : node.triangle_list) {
    const MeshTriangle& tri = query.collider.triangles[position];
    const Vector a = Vertex(query.collider.vertices, tri.corner0);
    const Vector b = Vertex(query.collider.vertices, tri.corner1);
    const Vector c = Vertex(query.collider.vertices, tri.corner2);
    Box triangle_box;
    triangle_box.Grow(a);
    triangle_box.Grow(b);
    triangle_box.Grow(c);
    if (!Overlaps(triangle_box, query.local_box)) continue;
    if (SweptTriangleTest(query.collision, query.line, query.radius, TransformPoint(query.transform, a),
                          TransformPoint(query.transform, b), TransformPoint(query.transform, c))) {
      // These are set only when the test accepts a contact; with the record taking only contacts
      // at or before its time, they name the nearest triangle found so far.
      query.collision.surface = tri.surface;
      query.collision.triangle = tri.triangle;
      hit = true;
    }
  }
  return hit;
}

// Inverse of the transform (adjugate over determinant). False for a singular or non-finite 3x3 part.
bool InverseTransform(const Transform& transform, Transform& inverse) {
  const Matrix& m = transform.matrix;
  const float det = Dot(m.i, Cross(m.j, m.k));
  if (det == 0.0f || !std::isfinite(det)) return false;
  // Each element divided by det: multiplying by 1 / det rounds differently and moved the query
  // box's faces off triangles that the segment only touches.
  const auto divided = [det](const Vector& v) { return Vector{v.x / det, v.y / det, v.z / det}; };
  const Vector r0 = divided(Cross(m.j, m.k));
  const Vector r1 = divided(Cross(m.k, m.i));
  const Vector r2 = divided(Cross(m.i, m.j));
  inverse.matrix = {{r0.x, r1.x, r2.x}, {r0.y, r1.y, r2.y}, {r0.z, r1.z, r2.z}};
  // Zeroed first so that TransformPoint below applies only the inverse matrix, which gives the
  // inverse translation −M⁻¹p.
  inverse.position = {0.0f, 0.0f, 0.0f};
  const Vector& p = transform.position;
  inverse.position = TransformPoint(inverse, {-p.x, -p.y, -p.z});
  return collide::IsFinite(r0) && collide::IsFinite(r1) && collide::IsFinite(r2) &&
         collide::IsFinite(inverse.position);
}

// Does any edge of triangle b pass through triangle a? Edge planes are inclusive.
bool TriangleCrossesTriangle(const Vector a[3], const Vector b[3]) {
  Vector n;
  // A zero-area triangle a has no normal and never counts as crossed.
  if (!collide::Normalized(Cross(Sub(a[1], a[0]), Sub(a[2], a[0])), n)) return false;
  const float d = -Dot(n, a[0]);
  Vector edge_normal[3];
  float edge_constant[3];
  bool edge_ok[3];
  // Each edge plane passes through the edge and a point one unit along n, its normal facing
  // inwards: for a = (0,0,0), (1,0,0), (0,1,0), n is (0, 0, 1) and the first edge normal (0, 1,
  // 0), so only points with y >= 0 pass it.
  for (int k = 0; k < 3; ++k) {
    const Vector p = collide::Add(a[k], n);
    edge_ok[k] = collide::Normalized(Cross(Sub(a[(k + 1) % 3], p), Sub(a[k], p)), edge_normal[k]);
    edge_constant[k] = edge_ok[k] ? -Dot(edge_normal[k], p) : 0.0f;
  }
  for (int i = 0; i < 3; ++i) {
    const Vector& p = b[i];
    const Vector pq = Sub(b[(i + 1) % 3], p);
    // An edge parallel to a's plane divides by zero and gives an infinity or NaN; the negated test
    // rejects both, so edges lying in the plane are never counted.
    const float t = -(Dot(n, p) + d) / Dot(n, pq);
    if (!(t >= 0.0f && t <= 1.0f)) continue;
    const Vector x = collide::Add(p, collide::Scale(pq, t));
    bool inside = true;
    for (int k = 0; k < 3 && inside; ++k) inside = edge_ok[k] && Dot(edge_normal[k], x) + edge_constant[k] >= 0.0f;
    if (inside) return true;
  }
  return false;
}

// out needs a row per triangle of the leaf; leaves hold at most kLeafTriangles, the size
// MeshMeshCollide passes. A null transform copies the vertices unmoved.
void LeafTriangles(const MeshCollider& collider, const MeshColliderNode& leaf, const Transform* transform,
                   Vector out[][3]) {
  int slot = 0;
  for (int position : leaf.triangle_list) {
    const MeshTriangle& tri = collider.triangles[position];
    const uint32_t corners[3] = {tri.corner0, tri.corner1, tri.corner2};
    for (int k = 0; k < 3; ++k) {
      const Vector v = Vertex(collider.vertices, corners[k]);
      out[slot][k] = transform ? TransformPoint(*transform, v) : v;
    }
    ++slot;
  }
}

}  // namespace

MeshInfo* CreateMeshInfo() { return new MeshInfo; }

void FreeMeshInfo(MeshInfo* info) { delete info; }

void MeshInfoAddSurface(MeshInfo& info, int triangle_count, int vertex_count, const uint16_t* corners,
                        const float* coordinates, int surface) {
  // A rejected call adds nothing, not even vertices, so later surfaces' offsets are unaffected.
  if (triangle_count <= 0 || vertex_count <= 0 || corners == nullptr || coordinates == nullptr) return;
  // The offset is the number of vertices already held, kept in 32 bits: surfaces of up to 65,536
  // vertices each may follow one another without wrapping.
  const uint32_t offset = static_cast<uint32_t>(info.vertices.size() / 3);
  const uint32_t limit = static_cast<uint32_t>(vertex_count);
  for (int j = 0; j < triangle_count; ++j) {
    const uint32_t c0 = corners[3 * j];
    const uint32_t c1 = corners[3 * j + 1];
    const uint32_t c2 = corners[3 * j + 2];
    // A triangle with a corner outside this surface's own vertices is dropped, but the triangles
    // after it keep their position j as their number.
    if (c0 >= limit || c1 >= limit || c2 >= limit) continue;
    // After a first surface of 4 vertices the offset is 4, so a corner 2 here is stored as 6.
    info.triangles.push_back({surface, offset + c0, offset + c1, offset + c2, j});
  }
  info.vertices.insert(info.vertices.end(), coordinates, coordinates + static_cast<size_t>(vertex_count) * 3);
}

MeshCollider* CreateMeshCollider(const MeshInfo& info) {
  auto* collider = new MeshCollider;
  collider->vertices = info.vertices;
  // The info is a plain struct that callers may fill by hand; a corner past the vertex array would
  // be read out of bounds by every query, so such triangles are left out here as well.
  const uint64_t vertex_count = info.vertices.size() / 3;
  collider->triangles.reserve(info.triangles.size());
  for (const MeshTriangle& tri : info.triangles) {
    if (tri.corner0 < vertex_count && tri.corner1 < vertex_count && tri.corner2 < vertex_count) {
      collider->triangles.push_back(tri);
    }
  }
  // Built after filtering, so the tree's positions index the kept triangles; the pointers in
  // collider.leaves point into nodes owned by root and live as long as the collider.
  collider->root = TreeBuilder(*collider).Build();
  return collider;
}

void FreeMeshCollider(MeshCollider* collider) { delete collider; }

// The segment's box, widened by the radius, is mapped into the collider's coordinates so the tree
// is pruned without transforming its boxes: origin (0, 0, 0), direction (10, 0, 0) and radius 1
// give (−1, −1, −1) to (11, 1, 1) before mapping.
bool MeshColliderCollide(const MeshCollider& collider, const Line& line, float radius, const Transform& transform,
                         Collision& collision) {
  if (!collider.root) return false;

  Box world;
  world.Grow(collide::Origin(line));
  world.Grow(collide::Add(collide::Origin(line), collide::Direction(line)));
  world.min = {world.min.x - radius, world.min.y - radius, world.min.z - radius};
  world.max = {world.max.x + radius, world.max.y + radius, world.max.z + radius};

  Matrix& inverse_matrix = NextPoolMatrix();
  Transform& inverse = NextPoolTransform();
  // A transform whose determinant is zero or not finite, such as one scaling an axis to 0, reports
  // no hit.
  if (!InverseTransform(transform, inverse)) return false;
  inverse_matrix = inverse.matrix;

  Query query{collider, line, radius, transform, collision, MappedBox(world, inverse)};
  if (!IsFiniteBox(query.local_box)) return false;
  return VisitNode(*collider.root, query);
}

// Tests a, placed in b's space by a_to_b, against b; true at the first pair of crossing triangles.
bool MeshMeshCollide(const MeshCollider& a, const MeshCollider& b, const Transform& a_to_b) {
  if (!a.root || !b.root || a.triangles.empty() || b.triangles.empty()) return false;
  if (!Overlaps(MappedBox(NodeBox(*a.root), a_to_b), NodeBox(*b.root))) return false;

  Vector placed_a[kLeafTriangles][3];
  Vector triangle_b[3];
  for (const MeshColliderNode* leaf_a : a.leaves) {
    const Box mapped = MappedBox(NodeBox(*leaf_a), a_to_b);
    bool placed = false;
    for (const MeshColliderNode* leaf_b : b.leaves) {
      if (!Overlaps(mapped, NodeBox(*leaf_b))) continue;
      // a's leaf triangles are transformed once, the first time any of b's leaves overlaps it, and
      // reused for every later b leaf.
      if (!placed) {
        LeafTriangles(a, *leaf_a, &a_to_b, placed_a);
        placed = true;
      }
      const size_t count_a = leaf_a->triangle_list.size();
      for (int position : leaf_b->triangle_list) {
        const MeshTriangle& tri = b.triangles[position];
        triangle_b[0] = Vertex(b.vertices, tri.corner0);
        triangle_b[1] = Vertex(b.vertices, tri.corner1);
        triangle_b[2] = Vertex(b.vertices, tri.corner2);
        for (size_t k = 0; k < count_a; ++k) {
          // An edge of either triangle may be the one that pierces the other, so both orders are
          // tried.
          if (TriangleCrossesTriangle(placed_a[k], triangle_b) ||
              TriangleCrossesTriangle(triangle_b, placed_a[k])) {
            return true;
          }
        }
      }
    }
  }
  return false;
}
