#pragma once

#include <string>
#include <string_view>

// The hidden temporary entries writers make beside their targets: a file `.brevik-XXXXXXXXXX`
// while a file is written, a folder `.NAME.brevik-tmp-XXXXXXXXXX` while a new folder NAME is
// built. A run that is killed cannot remove its own; the next run that writes into the same
// folder removes them, never those of a run still going on.
namespace brevik {

// A temporary file's name (without its folder); `attempt` makes another after a clash.
std::string TempFileName(unsigned attempt);
// The name of a folder built before it takes the name `name`.
std::string TempFolderName(const std::string& name, unsigned attempt);
bool IsTempFileName(std::string_view name);
bool IsTempFolderName(std::string_view name);

// A run's claim on a folder while its temporary entries are in it: a cleanup of the folder
// waits, or passes it over, while any run holds one. (On Linux a shared lock on the folder; on
// Windows the entries themselves are held open, see EntryHold.)
class FolderInUse {
  public:
    FolderInUse() = default;
    explicit FolderInUse(const std::string& folder);
    ~FolderInUse();
    FolderInUse(FolderInUse&& other) noexcept;
    FolderInUse& operator=(FolderInUse&& other) noexcept;
    FolderInUse(const FolderInUse&) = delete;
    FolderInUse& operator=(const FolderInUse&) = delete;

  private:
    int fd_ = -1;
};

// Keeps one temporary entry open so no other process can remove it, until Release (Windows: an
// entry held open without sharing deletion cannot be removed; elsewhere nothing, FolderInUse
// covers it).
class EntryHold {
  public:
    EntryHold() = default;
    ~EntryHold() { Release(); }
    EntryHold(const EntryHold&) = delete;
    EntryHold& operator=(const EntryHold&) = delete;
    void Hold(const std::string& path);
    // Takes over a handle of the platform's that already holds the entry.
    void Adopt(void* handle);
    void Release();

  private:
    void* handle_ = nullptr;
};

// Removes the temporary entries that crashed runs left in `folder` (not below it, but a
// temporary folder goes whole): only names of ours, and only while no live run holds them.
void RemoveStaleTempEntries(const std::string& folder);

}  // namespace brevik
