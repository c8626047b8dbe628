// The user-folder module: the user's standard folders and the machine's volumes behind one volume
// driver. The Home asks it only for the user's home folder, where the folder requester starts.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/user_folders.h"

class TVolume;

// Disk space of one path, in bytes.
class TVolSpace {
 public:
  std::string vol;  // the path asked about
  int64_t fbc = 0;  // free bytes available to the caller
  int64_t tb = 0;   // total bytes
  int64_t fb = 0;   // total free bytes

  // A new record for the path, read at once (all 0 when it cannot be read).
  static std::shared_ptr<TVolSpace> GetDiskSpace(const std::string& path);
  // Reads the figures again for vol; false (figures kept) when they cannot be read.
  bool refresh();
};

// One volume, and the operations of the volume driver.
class TVolume {
 public:
  int available = 0;         // 1 when the volume's information could be read
  std::string volumeName;    // its label, or what it is mounted from when it has none
  std::string volumeDevice;  // the path the volume was asked for
  std::string volumeType;    // the file system's name
  int64_t volumeSize = 0;    // total bytes
  int64_t volumeFree = 0;    // free bytes

  virtual ~TVolume() = default;
  // Reads size and free space again. Returns available.
  virtual int Refresh() = 0;
  // Every mounted volume that holds storage, by mount path; empty when there is none.
  virtual std::list<std::shared_ptr<TVolume>> ListVolumes() = 0;
  virtual int64_t GetVolumeFreeSpace(const std::string& path) = 0;
  virtual int64_t GetVolumeSize(const std::string& path) = 0;
  // A new volume for the path, with available 0 when it cannot be read.
  virtual std::shared_ptr<TVolume> GetVolumeInfo(const std::string& path) = 0;
  // The folders answer "" when they cannot be told.
  virtual std::string GetUserHomeDir() = 0;
  virtual std::string GetUserDesktopDir() = 0;
  virtual std::string GetUserAppDir() = 0;
  virtual std::string GetUserDocumentsDir() = 0;
  // 2 the pictures folder, 3 music, 4 videos; any other kind "".
  virtual std::string GetCustomDir(int kind) = 0;
};

// The driver of this system: the home folder it was made with, the other folders from
// "<home>/.config/user-dirs.dirs" (with the usual folders under the home when the file does not
// name them), volumes from the mount table, named by the system's label links.
class TLinuxVolume : public TVolume {
 public:
  std::shared_ptr<TVolSpace> vs;  // the space record of this volume
  std::string home;               // the user's home folder that the folder questions start from
  std::string labelFolder;        // the folder of label links that names the volumes

  // A driver for the user in the password database.
  static std::shared_ptr<TLinuxVolume> Create();
  // A driver for the given home folder, naming volumes from the label folder given (the system's
  // when none is).
  static std::shared_ptr<TLinuxVolume> Create(const std::string& home, const std::string& labelFolder = "");

  int Refresh() override;
  std::list<std::shared_ptr<TVolume>> ListVolumes() override;
  int64_t GetVolumeFreeSpace(const std::string& path) override;
  int64_t GetVolumeSize(const std::string& path) override;
  std::shared_ptr<TVolume> GetVolumeInfo(const std::string& path) override;
  std::string GetUserHomeDir() override;
  std::string GetUserDesktopDir() override;
  std::string GetUserAppDir() override;
  std::string GetUserDocumentsDir() override;
  std::string GetCustomDir(int kind) override;

 private:
  // A volume for the path with its space read; its name and type are the caller's to fill.
  std::shared_ptr<TLinuxVolume> VolumeAt(const std::string& path) const;
  // The mount's label, or its source when it has none.
  static std::string VolumeNameOf(const platform::MountEntry& mount, const std::vector<platform::VolumeLabel>& labels);
  // The user-dirs file's folder for the key, else fallback under the home; "" without a home.
  std::string UserDir(const std::string& key, const std::string& fallback) const;
};

// The module's driver, made by InitUserFolderModule; tests may put another in its place.
extern std::shared_ptr<TVolume> VolumeDriver;

// Makes VolumeDriver for the user running the program, once. Returns 0.
int InitUserFolderModule();

// The module's procedures forward to VolumeDriver (without one they answer "", 0 or nothing).
std::string GetUserHomeDir();
std::string GetUserDesktopDir();
std::string GetUserAppDir();
std::string GetUserDocumentsDir();
std::string GetCustomDir(int kind);
std::list<std::shared_ptr<TVolume>> ListVolumes();
std::shared_ptr<TVolume> GetVolumeInfo(const std::string& path);
int64_t GetVolumeSize(const std::string& path);
int64_t GetVolumeFreeSpace(const std::string& path);
