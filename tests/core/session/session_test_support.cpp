/*
 * Sets up what the store tests run on: throwaway directories, store options with a frozen clock,
 * ready-made write requests and child processes working in the same directory. LockHolder drives
 * such a child through its standard streams: it reads one line to learn whether the lock was taken
 * and ends the child's input to have it dropped.
 */
#include "core/session/session_test_support.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/subprocess.hpp"

namespace tarvel::session::testing {

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-session-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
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

std::unique_ptr<tarvel::testing::Subprocess> start_store_child(
    const std::vector<std::string>& args) {
  std::vector<std::string> argv{tarvel::testing::sibling_program("session_test_child").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<tarvel::testing::Subprocess>(argv);
}

LockHolder::LockHolder(const std::filesystem::path& lock_file)
    : child_(start_store_child({"hold-lock", lock_file.string()})) {
  // A slow start under Wine or a loaded machine takes seconds, not minutes.
  holds_ = child_->read_out_line(std::chrono::minutes(1)) == "held";
}

LockHolder::~LockHolder() {
  release();
}

void LockHolder::release() {
  // Resetting child_ makes later calls do nothing, so the destructor may follow release() or
  // kill().
  if (child_) {
    child_->wait();  // closing its input tells it to let go
    child_.reset();
  }
}

void LockHolder::kill() {
  if (child_) {
    child_->terminate();
    child_.reset();
  }
}

}  // namespace tarvel::session::testing
