// Loading models from files: the reader's file handling, the mesh loaders and appending another
// file's animation as a sequence.
#include "engine/model/model.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/anim/bone.h"
#include "engine/mesh.h"
#include "engine/primitives.h"
#include "platform/files.h"

namespace {

// Works in the folder of a model file for as long as it lives, so that texture names inside the
// model are found beside it; changes back on every way out.
class ModelFolder {
 public:
  explicit ModelFolder(const std::string& file) {
    std::string path = file;
    if (path.rfind(platform::LittleEndianStream::kPrefix, 0) == 0) path.erase(0, platform::LittleEndianStream::kPrefix.size());
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return;
    saved_ = platform::CurrentFolder();
    changed_ = platform::ChangeFolder(cut == 0 ? path.substr(0, 1) : path.substr(0, cut));
  }
  ~ModelFolder() {
    if (changed_) platform::ChangeFolder(saved_);
  }
  ModelFolder(const ModelFolder&) = delete;
  ModelFolder& operator=(const ModelFolder&) = delete;

 private:
  std::string saved_;
  bool changed_ = false;
};

// A bone of the mesh's loaded sequence for every name, as FindChild would find it: the first entity
// of that name in depth-first order, when that is a bone.
std::unordered_map<std::string, TBone*> BonesByName(const TEntity& root) {
  std::unordered_map<std::string, TEntity*> first;
  std::vector<const TEntity*> pending = {&root};
  while (!pending.empty()) {
    const TEntity* entity = pending.back();
    pending.pop_back();
    // Children pushed in reverse come off the stack in order: a depth-first, pre-order walk.
    for (auto it = entity->child_list.rbegin(); it != entity->child_list.rend(); ++it) {
      first.emplace((*it)->name, it->get());
      pending.push_back(it->get());
    }
  }
  std::unordered_map<std::string, TBone*> bones;
  for (const auto& [name, entity] : first) {
    if (auto* bone = dynamic_cast<TBone*>(entity)) bones.emplace(name, bone);
  }
  return bones;
}

// Keeps the first `keep` entries (padding with no key), then appends from `from` (when given) up to
// `total` entries, and pads to `total`.
template <class T>
void SpliceFrames(std::vector<T>& to, const std::vector<T>* from, size_t keep, size_t total) {
  to.resize(keep, T{});
  if (from != nullptr) {
    to.insert(to.end(), from->begin(), from->begin() + static_cast<std::ptrdiff_t>(std::min(from->size(), total - keep)));
  }
  to.resize(total, T{});
}

}  // namespace

std::shared_ptr<TMesh> TModel::LoadAnimB3D(const std::string& file, TEntity* parent) {
  std::unique_ptr<platform::LittleEndianStream> stream = platform::LittleEndianStream::Open(file);
  if (!stream) throw std::runtime_error(kFileNotFound);
  const ModelFolder folder(file);
  return ReadB3D(*stream, parent);
}

std::shared_ptr<TMesh> TMesh::LoadAnimMesh(const std::string& file, TEntity* parent) {
  std::string name = file;
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".3ds") == 0) {
    for (size_t at = name.find(".3ds"); at != std::string::npos; at = name.find(".3ds", at + 4)) {
      name.replace(at, 4, ".b3d");
    }
  }
  if (platform::FileType(name) == platform::FileKind::None) return CreateCube(nullptr);
  return TModel::LoadAnimB3D(name, parent);
}

std::shared_ptr<TMesh> TMesh::LoadMesh(const std::string& file, TEntity* parent) {
  std::shared_ptr<TMesh> loaded = LoadAnimMesh(file, nullptr);
  if (!loaded) return nullptr;
  loaded->HideEntity();
  std::shared_ptr<TMesh> mesh = loaded->CollapseAnimMesh(nullptr);
  loaded->FreeEntity();
  mesh->class_name = "Mesh";
  mesh->AttachNewEntity(parent);
  return mesh;
}

int TEntity::LoadAnimSeq(const std::string& file) {
  if (platform::FileType(file) == platform::FileKind::None) return 0;
  std::shared_ptr<TMesh> sequence = TModel::LoadAnimB3D(file, nullptr);
  if (!sequence) return 0;
  auto* mesh = dynamic_cast<TMesh*>(this);
  const int64_t start = anim_seqs_last.empty() ? 0 : anim_seqs_last[0];
  const int64_t more = sequence->anim_seqs_last.empty() ? 0 : sequence->anim_seqs_last[0];
  // The new frames of every bone may take what the sequence file's own budget allows, no more.
  const int64_t bones = mesh != nullptr ? static_cast<int64_t>(mesh->bones.size()) : 0;
  const int64_t budget_frames = TModel::MemoryBudget(platform::FileSize(file)) / static_cast<int64_t>(TAnimationKeys::BytesPerFrame());
  if (mesh == nullptr || anim == 0 || sequence->anim == 0 || start < 0 || more < 0 ||
      start + more >= std::numeric_limits<int>::max() || bones * (more + 1) > budget_frames) {
    sequence->FreeEntity();
    return 0;
  }

  ++no_seqs;
  anim_seqs_first.resize(static_cast<size_t>(no_seqs) + 1, 0);
  anim_seqs_last.resize(static_cast<size_t>(no_seqs) + 1, 0);
  anim_seqs_first[static_cast<size_t>(no_seqs)] = static_cast<int>(start);
  anim_seqs_last[static_cast<size_t>(no_seqs)] = static_cast<int>(start + more);
  anim_seqs_last[0] = static_cast<int>(start + more);

  const std::unordered_map<std::string, TBone*> loaded = BonesByName(*sequence);
  const auto total = static_cast<size_t>(start + more) + 1;
  for (const auto& bone : mesh->bones) {
    if (!bone) continue;
    if (!bone->keys) bone->keys = std::make_shared<TAnimationKeys>();
    TAnimationKeys& keys = *bone->keys;
    const auto found = loaded.find(bone->name);
    const TAnimationKeys* from = found != loaded.end() ? found->second->keys.get() : nullptr;
    // The loaded keys start at the old last frame, replacing its key; a bone the file lacks keeps
    // its keys and has none in the new frames.
    const size_t keep = static_cast<size_t>(start) + (from != nullptr ? 0 : 1);
    SpliceFrames(keys.flags, from != nullptr ? &from->flags : nullptr, keep, total);
    const std::pair<std::vector<float>*, const std::vector<float>*> channels[] = {
        {&keys.px, from ? &from->px : nullptr}, {&keys.py, from ? &from->py : nullptr},
        {&keys.pz, from ? &from->pz : nullptr}, {&keys.sx, from ? &from->sx : nullptr},
        {&keys.sy, from ? &from->sy : nullptr}, {&keys.sz, from ? &from->sz : nullptr},
        {&keys.qw, from ? &from->qw : nullptr}, {&keys.qx, from ? &from->qx : nullptr},
        {&keys.qy, from ? &from->qy : nullptr}, {&keys.qz, from ? &from->qz : nullptr}};
    for (const auto& [to, source] : channels) SpliceFrames(*to, source, keep, total);
    keys.frames = static_cast<int>(start + more);
  }
  sequence->FreeEntity();
  return no_seqs;
}
