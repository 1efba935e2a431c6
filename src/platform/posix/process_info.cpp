#include "platform/process_info.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace tarvel::platform {

std::uint32_t process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

bool process_exists(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) {
    return false;
  }
  // Signal 0 only asks; EPERM means the process is there but not ours.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) {
    return std::nullopt;
  }
  // Once the program's file has been removed or replaced (an upgrade does that), the link
  // names it with " (deleted)" appended; the program is still the one of that name. Only a
  // file really called so, and being this very program, keeps the suffix.
  constexpr std::string_view deleted = " (deleted)";
  if (std::string text = path.native(); text.ends_with(deleted)) {
    struct stat running {};
    struct stat named {};
    const bool really_named_so = ::stat("/proc/self/exe", &running) == 0 &&
                                 ::stat(path.c_str(), &named) == 0 &&
                                 running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    if (!really_named_so) {
      text.resize(text.size() - deleted.size());
      path = std::move(text);
    }
  }
  return path;
}

}  // namespace tarvel::platform
