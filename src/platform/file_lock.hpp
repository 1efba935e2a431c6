#pragma once
// Whole-file exclusive lock, owned by one open handle. Two handles exclude each other even
// inside one process, and the system frees the lock when its process ends.

#include <expected>
#include <filesystem>
#include <string>

namespace tarvel::platform {

class FileLock {
 public:
  // Opens `file` for reading and writing (created if missing, never truncated) and locks
  // the whole of it without waiting. Fails at once if another handle holds the lock, and
  // when `file` is a symbolic link or not a regular file.
  static std::expected<FileLock, std::string> try_lock(const std::filesystem::path& file);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Unlocks and closes; the file stays.
  ~FileLock();

 private:
  friend class PrivateDirectory;
#ifdef _WIN32
  using NativeHandle = void*;
#else
  using NativeHandle = int;
  // try_lock for `name` relative to the directory descriptor `dir_fd`.
  static std::expected<FileLock, std::string> try_lock_at(int dir_fd, const char* name,
                                                          const std::filesystem::path& shown);
#endif
  explicit FileLock(NativeHandle handle) : handle_(handle) {}
  void release() noexcept;

  NativeHandle handle_;
  bool held_ = true;
};

}  // namespace tarvel::platform
