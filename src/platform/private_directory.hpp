#pragma once
// A directory that holds secrets, opened once and checked on that open handle: it must belong
// to the current user, and neither its group nor anyone else may write to it. Every file
// operation goes through the handle by name, so nobody can swap the directory (or put a link
// in its place) between the check and the use.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.hpp"
#include "platform/private_file.hpp"

namespace tarvel::platform {

class PrivateDirectory {
 public:
  // Opens `dir` (refused when it is a symbolic link itself) and checks it; the error says
  // which rule it breaks.
  static std::expected<PrivateDirectory, std::string> open(const std::filesystem::path& dir);

  PrivateDirectory(PrivateDirectory&& other) noexcept;
  PrivateDirectory& operator=(PrivateDirectory&& other) noexcept;
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();

  // The path it was opened by, for messages only.
  const std::filesystem::path& path() const { return path_; }

  // Names are single entries of this directory, never paths.
  // The same rules as the functions of private_file.hpp, for a file of this directory: never
  // through a link at `name`, regular files only, new files owner-only.
  std::expected<std::string, ReadError> read_file(std::string_view name,
                                                  std::size_t max_bytes) const;
  std::expected<void, std::string> write_file(std::string_view name,
                                              std::string_view content) const;
  std::expected<void, std::string> append_file(std::string_view name,
                                               std::string_view content) const;
  // Moves `from` over `to` in one step and flushes the directory; `from` stays on failure.
  std::expected<void, std::string> replace_file(std::string_view from, std::string_view to) const;
  // A file that is not there counts as removed.
  std::expected<void, std::string> remove_file(std::string_view name) const;
  // Whether anything has that name (a link counts and is not followed).
  bool has_entry(std::string_view name) const;
  std::vector<std::string> entry_names() const;
  // FileLock::try_lock for a file of this directory.
  std::expected<FileLock, std::string> try_lock(std::string_view name) const;

 private:
#ifdef _WIN32
  // Windows keeps no directory handle: the checks and operations go by path there.
  explicit PrivateDirectory(std::filesystem::path path) : path_(std::move(path)) {}
#else
  PrivateDirectory(int handle, std::filesystem::path path)
      : handle_(handle), path_(std::move(path)) {}
  int handle_ = -1;
#endif
  std::filesystem::path path_;
};

}  // namespace tarvel::platform
