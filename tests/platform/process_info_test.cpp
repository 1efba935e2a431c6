#include "platform/process_info.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using tarvel::platform::executable_path;

constexpr const char* kProbeVariable = "TARVEL_EXECUTABLE_NAME_PROBE";

// Started as the probe (below), this program says it runs, waits for a line on standard input,
// then writes the file name it finds for itself and ends before any test runs.
const bool probe_mode = [] {
  if (std::getenv(kProbeVariable) == nullptr) {
    return false;
  }
  (void)!::write(STDOUT_FILENO, "+", 1);
  char go = 0;
  (void)!::read(STDIN_FILENO, &go, 1);
  const auto exe = executable_path();
  const std::string name = exe ? exe->filename().string() : "(none)";
  (void)!::write(STDOUT_FILENO, name.data(), name.size());
  std::_Exit(0);
}();

TEST(ExecutablePath, KeepsTheProgramNameAfterItsFileIsReplaced) {
  ASSERT_FALSE(probe_mode);
  const fs::path dir = fs::temp_directory_path() / ("exe-probe-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto copy = dir / "probe-program";
  fs::copy_file("/proc/self/exe", copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all);

  int to_child[2];
  int from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(to_child[0], STDIN_FILENO);
    ::dup2(from_child[1], STDOUT_FILENO);
    ::close(to_child[1]);
    ::close(from_child[0]);
    ::setenv(kProbeVariable, "1", 1);
    ::execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);

  // Once it runs, an upgrade puts a new file under its name.
  char started = 0;
  ASSERT_EQ(::read(from_child[0], &started, 1), 1);
  ASSERT_EQ(started, '+');
  fs::remove(copy);
  fs::copy_file("/proc/self/exe", copy);
  ASSERT_EQ(::write(to_child[1], "\n", 1), 1);
  ::close(to_child[1]);
  std::string reported;
  char buffer[256];
  for (ssize_t n = 0; (n = ::read(from_child[0], buffer, sizeof buffer)) > 0;) {
    reported.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(from_child[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  fs::remove_all(dir);

  EXPECT_EQ(reported, "probe-program");
}

}  // namespace
