#include "core/session/session_test_support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/file_lock.hpp"

namespace tarvel::session::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-session-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

void write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

SessionStoreOptions store_options(const std::filesystem::path& dir, std::int64_t now_ms) {
  SessionStoreOptions options;
  options.runtime_dir = [dir] { return dir; };
  options.now_ms = [now_ms] { return now_ms; };
  return options;
}

SessionWriteRequest write_request(std::string access, std::string refresh, std::int64_t expires,
                                  std::optional<std::string> user_key) {
  SessionWriteRequest request;
  request.access_token = std::move(access);
  request.refresh_token = std::move(refresh);
  request.expires_at = expires;
  request.user_key = std::move(user_key);
  request.updated_by = "test";
  return request;
}

LockHolder::LockHolder(const std::filesystem::path& lock_file) {
  int ready[2];
  int release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  child_ = ::fork();
  if (child_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    auto lock = platform::FileLock::try_lock(lock_file);
    const char status = lock ? '1' : '0';
    (void)!::write(ready[1], &status, 1);
    char ignored = 0;
    (void)!::read(release[0], &ignored, 1);  // returns at EOF: the parent let go
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_fd_ = release[1];
  char status = '0';
  holds_ = ::read(ready[0], &status, 1) == 1 && status == '1';
  ::close(ready[0]);
}

LockHolder::~LockHolder() {
  release();
}

void LockHolder::release() {
  if (release_fd_ >= 0) {
    ::close(release_fd_);
    release_fd_ = -1;
  }
  reap();
}

void LockHolder::kill() {
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
  }
  release();
}

void LockHolder::reap() {
  if (child_ > 0) {
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
  }
}

}  // namespace tarvel::session::testing
