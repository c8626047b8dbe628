// The user-folder module over the platform's password database, user-dirs file, mount table, label
// links and statvfs.
#include "home/user_folders.h"

#include <map>
#include <string_view>
#include <vector>

#include "platform/files.h"

// Each forwarding procedure at the end checks this for null on every call, so a driver put in its
// place takes effect at the next call.
std::shared_ptr<TVolume> VolumeDriver;

namespace {

// The user-dirs keys of GetCustomDir's kinds, with the folder to use when the file names none.
struct CustomFolder {
  int kind;
  const char* key;
  const char* fallback;
};
// Only kinds 2, 3 and 4 have entries; for example kind 3 becomes UserDir("MUSIC", "Music"), which
// gives "<home>/Music" when user-dirs names no MUSIC folder.
constexpr CustomFolder kCustomFolders[] = {{2, "PICTURES", "Pictures"}, {3, "MUSIC", "Music"}, {4, "VIDEOS", "Videos"}};

}  // namespace

std::shared_ptr<TVolSpace> TVolSpace::GetDiskSpace(const std::string& path) {
  auto space = std::make_shared<TVolSpace>();
  space->vol = path;
  // The result of refresh is dropped: on failure the figures keep their zero defaults.
  space->refresh();
  return space;
}

bool TVolSpace::refresh() {
  const std::optional<platform::DiskSpace> space = platform::QueryDiskSpace(vol);
  if (!space) return false;
  fbc = space->freeToCaller;
  tb = space->total;
  fb = space->free;
  return true;
}

std::shared_ptr<TLinuxVolume> TLinuxVolume::Create() { return Create(platform::PasswordDatabaseHome()); }

std::shared_ptr<TLinuxVolume> TLinuxVolume::Create(const std::string& home, const std::string& labelFolder) {
  auto volume = std::make_shared<TLinuxVolume>();
  volume->home = home;
  // An empty label folder selects the platform's own folder of label links.
  volume->labelFolder = labelFolder.empty() ? platform::kVolumeLabelFolder : labelFolder;
  return volume;
}

int TLinuxVolume::Refresh() {
  // With no space record or a failed read, only available drops to 0; volumeSize and volumeFree
  // keep their earlier values.
  if (vs && vs->refresh()) {
    volumeSize = vs->tb;
    volumeFree = vs->fb;
    available = 1;
  } else {
    available = 0;
  }
  return available;
}

std::list<std::shared_ptr<TVolume>> TLinuxVolume::ListVolumes() {
  // Keyed by mount path, so the list comes out sorted. A path mounted over is the mount made last:
  // that one's files and space are what the path shows.
  const std::vector<platform::MountEntry> mounts = platform::ReadMountTable();
  std::map<std::string, const platform::MountEntry*> visible;
  // A later entry for the same mount point replaces an earlier one. The stored pointers point into
  // mounts, which lives until the function returns.
  for (const platform::MountEntry& mount : mounts) visible[mount.mountPoint] = &mount;
  const std::vector<platform::VolumeLabel> labels = platform::ReadVolumeLabels(labelFolder);
  std::list<std::shared_ptr<TVolume>> list;
  for (const auto& [point, mount] : visible) {
    std::shared_ptr<TLinuxVolume> volume = VolumeAt(point);
    // Kernel tables (proc, sysfs, cgroups) report no blocks at all: they are not storage.
    if (volume->available && volume->volumeSize == 0) continue;
    volume->volumeName = VolumeNameOf(*mount, labels);
    volume->volumeType = mount->fileSystem;
    list.push_back(volume);
  }
  return list;
}

// Builds a new space record on each call, so an unreadable path gives 0.
int64_t TLinuxVolume::GetVolumeFreeSpace(const std::string& path) { return TVolSpace::GetDiskSpace(path)->fb; }

int64_t TLinuxVolume::GetVolumeSize(const std::string& path) { return TVolSpace::GetDiskSpace(path)->tb; }

std::shared_ptr<TVolume> TLinuxVolume::GetVolumeInfo(const std::string& path) {
  std::shared_ptr<TLinuxVolume> volume = VolumeAt(path);
  // An unreadable path comes back without a name or type.
  if (!volume->available) return volume;
  // The mount that holds the path: the longest mount point that is a folder prefix of it.
  size_t best = 0;
  const platform::MountEntry* holder = nullptr;
  const std::vector<platform::MountEntry> mounts = platform::ReadMountTable();
  for (const platform::MountEntry& mount : mounts) {
    const std::string& point = mount.mountPoint;
    // The character after the prefix must be a separator: "/home" holds "/home/a" but not
    // "/homework". "/" is the exception, since the path goes straight on after it.
    const bool holds =
        path.starts_with(point) && (point == "/" || path.size() == point.size() || path[point.size()] == '/');
    // With >=, a later mount at the same point wins, as in ListVolumes.
    if (holds && point.size() >= best) {
      best = point.size();
      holder = &mount;
    }
  }
  if (holder) {
    // The label links are read again on each call; nothing is cached.
    volume->volumeName = VolumeNameOf(*holder, platform::ReadVolumeLabels(labelFolder));
    volume->volumeType = holder->fileSystem;
  }
  return volume;
}

std::shared_ptr<TLinuxVolume> TLinuxVolume::VolumeAt(const std::string& path) const {
  auto volume = std::make_shared<TLinuxVolume>();
  volume->home = home;
  volume->labelFolder = labelFolder;
  // This holds the path that was asked about, which may be a mount point or any folder inside one.
  volume->volumeDevice = path;
  volume->vs = TVolSpace::GetDiskSpace(path);
  volume->Refresh();
  return volume;
}

std::string TLinuxVolume::VolumeNameOf(const platform::MountEntry& mount,
                                       const std::vector<platform::VolumeLabel>& labels) {
  const std::string label = platform::MountLabel(mount, labels);
  // Example: a mount with no label link gets its source as its name.
  return label.empty() ? mount.source : label;
}

std::string TLinuxVolume::UserDir(const std::string& key, const std::string& fallback) const {
  // With no home, the user-dirs file is not read at all.
  if (home.empty()) return "";
  std::vector<uint8_t> bytes;
  if (platform::ReadFileBytes(home + "/.config/user-dirs.dirs", bytes)) {
    const std::map<std::string, std::string> folders =
        platform::ParseUserDirs(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), home);
    const auto found = folders.find(key);
    if (found != folders.end()) return found->second;
  }
  // An empty fallback gives the home itself. Example: home "/home/u" with no DESKTOP entry gives
  // "/home/u/Desktop".
  return fallback.empty() ? home : home + "/" + fallback;
}

std::string TLinuxVolume::GetUserHomeDir() { return home; }

std::string TLinuxVolume::GetUserDesktopDir() { return UserDir("DESKTOP", "Desktop"); }

// This folder comes straight from the home; the user-dirs file has no say in it.
std::string TLinuxVolume::GetUserAppDir() { return home.empty() ? "" : home + "/.local/share"; }

std::string TLinuxVolume::GetUserDocumentsDir() { return UserDir("DOCUMENTS", "Documents"); }

std::string TLinuxVolume::GetCustomDir(int kind) {
  for (const CustomFolder& folder : kCustomFolders) {
    if (folder.kind == kind) return UserDir(folder.key, folder.fallback);
  }
  return "";
}

int InitUserFolderModule() {
  // Only the first call makes a driver. A driver placed in VolumeDriver before that call is
  // overwritten; one placed after it is kept by later calls.
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  VolumeDriver = TLinuxVolume::Create();
  return 0;
}

// Each of these procedures answers "", 0, an empty list or null until InitUserFolderModule has
// run.
std::string GetUserHomeDir() { return VolumeDriver ? VolumeDriver->GetUserHomeDir() : ""; }
std::string GetUserDesktopDir() { return VolumeDriver ? VolumeDriver->GetUserDesktopDir() : ""; }
std::string GetUserAppDir() { return VolumeDriver ? VolumeDriver->GetUserAppDir() : ""; }
std::string GetUserDocumentsDir() { return VolumeDriver ? VolumeDriver->GetUserDocumentsDir() : ""; }
std::string GetCustomDir(int kind) { return VolumeDriver ? VolumeDriver->GetCustomDir(kind) : ""; }
std::list<std::shared_ptr<TVolume>> ListVolumes() {
  return VolumeDriver ? VolumeDriver->ListVolumes() : std::list<std::shared_ptr<TVolume>>{};
}
std::shared_ptr<TVolume> GetVolumeInfo(const std::string& path) {
  return VolumeDriver ? VolumeDriver->GetVolumeInfo(path) : nullptr;
}
int64_t GetVolumeSize(const std::string& path) { return VolumeDriver ? VolumeDriver->GetVolumeSize(path) : 0; }
int64_t GetVolumeFreeSpace(const std::string& path) {
  return VolumeDriver ? VolumeDriver->GetVolumeFreeSpace(path) : 0;
}
