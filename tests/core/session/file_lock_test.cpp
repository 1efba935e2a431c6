// The session lock must behave like a per-handle lock: classic POSIX record locks would
// let two handles of one process share it and drop it when any descriptor closes.

#include "platform/file_lock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/session/session_test_support.hpp"

namespace tarvel::platform {
namespace {

using session::testing::LockHolder;
using session::testing::TempDir;

TEST(FileLock, TwoHandlesInOneProcessExcludeEachOther) {
  TempDir dir;
  const auto file = dir.path() / "x.lock";
  {
    auto first = FileLock::try_lock(file);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_FALSE(FileLock::try_lock(file).has_value());
    // Closing an unrelated descriptor of the same file must not drop the lock.
    std::ifstream(file).close();
    EXPECT_FALSE(FileLock::try_lock(file).has_value());
  }
  EXPECT_TRUE(FileLock::try_lock(file).has_value());
}

TEST(FileLock, MovedLockStaysHeldUntilItsLastOwnerGoes) {
  TempDir dir;
  const auto file = dir.path() / "x.lock";
  auto first = FileLock::try_lock(file);
  ASSERT_TRUE(first.has_value());
  {
    const FileLock moved = std::move(*first);
    EXPECT_FALSE(FileLock::try_lock(file).has_value());
  }
  EXPECT_TRUE(FileLock::try_lock(file).has_value());
}

TEST(FileLock, ExcludesOtherProcessesBothWays) {
  TempDir dir;
  const auto file = dir.path() / "x.lock";
  {
    LockHolder other(file);
    ASSERT_TRUE(other.holds());
    EXPECT_FALSE(FileLock::try_lock(file).has_value());
    other.release();
    EXPECT_TRUE(FileLock::try_lock(file).has_value());
  }
  auto mine = FileLock::try_lock(file);
  ASSERT_TRUE(mine.has_value());
  LockHolder other(file);
  EXPECT_FALSE(other.holds());
}

TEST(FileLock, DiesWithTheProcessThatHeldIt) {
  TempDir dir;
  const auto file = dir.path() / "x.lock";
  LockHolder other(file);
  ASSERT_TRUE(other.holds());
  other.kill();
#ifdef _WIN32
  // Windows frees the locks of a terminated process "eventually", as resources allow; Wine
  // frees them at once. Either way it must happen within the store's 5 s lock budget.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!FileLock::try_lock(file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
#endif
  EXPECT_TRUE(FileLock::try_lock(file).has_value());
}

TEST(FileLock, NeverTruncatesTheFile) {
  TempDir dir;
  const auto file = dir.path() / "x.lock";
  session::testing::write_text(file, "keep");
  ASSERT_TRUE(FileLock::try_lock(file).has_value());
  EXPECT_EQ(session::testing::read_text(file), "keep");
}

}  // namespace
}  // namespace tarvel::platform
