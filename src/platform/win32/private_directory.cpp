/*
 * Ties a set of file operations to one folder. open hands out an object only once
 * check_private_directory has accepted the folder, and that path is the only state the object
 * holds. The operations do not repeat the check: they join the entry name to path_ and pass the
 * result to the free functions of the platform layer, whose errors come back unchanged.
 */
#include "platform/private_directory.hpp"

#include <system_error>
#include <utility>

#include "platform/file_replace.hpp"
#include "platform/program_environment.hpp"

// Windows keeps the path-based checks and operations: the access-list check looks at the
// folder by path, and each file operation names the file under that folder.
namespace tarvel::platform {
namespace {

// name has to be a plain entry name: the path operator / drops dir when its right side is an
// absolute path.
std::filesystem::path entry(const std::filesystem::path& dir, std::string_view name) {
  return dir / path_from_utf8(std::string(name));
}

}  // namespace

std::expected<PrivateDirectory, std::string> PrivateDirectory::open(
    const std::filesystem::path& dir) {
  if (auto trusted = check_private_directory(dir); !trusted) {
    return std::unexpected(trusted.error());
  }
  return PrivateDirectory(dir);
}

PrivateDirectory::PrivateDirectory(PrivateDirectory&& other) noexcept
    : path_(std::move(other.path_)) {}

PrivateDirectory& PrivateDirectory::operator=(PrivateDirectory&& other) noexcept {
  path_ = std::move(other.path_);
  return *this;
}

PrivateDirectory::~PrivateDirectory() = default;

std::expected<std::string, ReadError> PrivateDirectory::read_file(std::string_view name,
                                                                  std::size_t max_bytes) const {
  return read_regular_file(entry(path_, name), max_bytes);
}

std::expected<void, std::string> PrivateDirectory::write_file(std::string_view name,
                                                              std::string_view content) const {
  return write_private_file(entry(path_, name), content);
}

std::expected<void, std::string> PrivateDirectory::append_file(std::string_view name,
                                                               std::string_view content) const {
  return append_private_file(entry(path_, name), content);
}

std::expected<void, std::string> PrivateDirectory::replace_file(std::string_view from,
                                                                std::string_view to) const {
  // The qualifier is needed: inside the class the bare name finds this member, not the free
  // function. remove_file below does the same.
  return platform::replace_file(entry(path_, from), entry(path_, to));
}

std::expected<void, std::string> PrivateDirectory::remove_file(std::string_view name) const {
  return platform::remove_file(entry(path_, name));
}

bool PrivateDirectory::has_entry(std::string_view name) const {
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as
  // present. An error gives false.
  const auto status = std::filesystem::symlink_status(entry(path_, name), ec);
  return !ec && std::filesystem::exists(status);
}

std::vector<std::string> PrivateDirectory::entry_names() const {
  std::vector<std::string> names;
  std::error_code ec;
  // Errors end the loop without being reported: a folder that cannot be opened gives an empty
  // list, a failure midway the names gathered so far.
  for (std::filesystem::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(path_to_utf8(it->path().filename()));
  }
  return names;
}

std::expected<FileLock, std::string> PrivateDirectory::try_lock(std::string_view name) const {
  return FileLock::try_lock(entry(path_, name));
}

}  // namespace tarvel::platform
