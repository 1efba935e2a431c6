#pragma once
// Helpers shared by the session store tests: a private runtime directory per test, file
// access, and child processes that work on the same store.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/session/session_paths.hpp"
#include "core/session/session_store.hpp"
#include "support/subprocess.hpp"

namespace tarvel::session::testing {

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);

// Store options on `dir` with a fixed clock.
SessionStoreOptions store_options(const std::filesystem::path& dir, std::int64_t now_ms = 1000);

// A minimal valid write of the given identity and tokens.
SessionWriteRequest write_request(std::string access, std::string refresh, std::int64_t expires,
                                  std::optional<std::string> user_key = std::nullopt);

// Starts the store's test child program (session_test_child.cpp) with these arguments.
std::unique_ptr<tarvel::testing::Subprocess> start_store_child(
    const std::vector<std::string>& args);

// A child process that takes the lock on `lock_file` and keeps it until release() or
// destruction; kill() ends the child without releasing, as a crash would.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& lock_file);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool holds() const { return holds_; }
  void release();
  void kill();

 private:
  std::unique_ptr<tarvel::testing::Subprocess> child_;
  bool holds_ = false;
};

}  // namespace tarvel::session::testing
