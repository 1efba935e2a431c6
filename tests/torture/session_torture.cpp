// Crash torture of the session store: writer processes write, write under a guard, clear
// and read through the real store in a loop while this process kills them at random with
// SIGKILL, often right between the temporary file and the rename, and starts them again.
//
//   session_torture [--seconds N] [--writers N] [--dir DIR]
//
// Checked all the time:
//  - every read of the session file finds a valid session or none, never a torn, empty or
//    mixed file;
//  - no two successful guarded writes expected the same session (the second would have
//    overwritten a change it did not see);
//  - after each kill the lock can be taken within its 5 s budget;
// and at the end, after one clean write, no temporary file is left in the directory.
// Prints one report line and exits 1 when any check failed.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/session/session.hpp"
#include "core/session/session_lock.hpp"
#include "core/session/session_paths.hpp"
#include "core/session/session_store.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvel::session::SessionStoreOptions;

constexpr auto kLockBudget = 5000ms;
constexpr std::size_t kMaxGuardedRecords = std::size_t{1} << 21U;

// One successful guarded write: the session it wrote and the one it expected.
struct GuardedRecord {
  std::uint64_t written;
  std::uint64_t expected;  // 0: the empty store
};

// Lives in memory shared by every process, so that counts survive killed writers.
struct Shared {
  std::atomic<std::uint64_t> next_id{1};
  std::atomic<std::uint64_t> writes{0};
  std::atomic<std::uint64_t> guarded_ok{0};
  std::atomic<std::uint64_t> guarded_changed{0};
  std::atomic<std::uint64_t> clears{0};
  std::atomic<std::uint64_t> reads{0};
  std::atomic<std::uint64_t> busy{0};
  std::atomic<std::uint64_t> io_errors{0};
  std::atomic<std::uint64_t> torn_reads{0};
  std::atomic<std::uint64_t> record_count{0};
  GuardedRecord records[kMaxGuardedRecords];
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

Shared* map_shared() {
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    std::perror("mmap");
    std::exit(2);
  }
  return new (memory) Shared();
}

SessionStoreOptions store_options(const fs::path& dir) {
  SessionStoreOptions options;
  options.runtime_dir = [dir] { return dir; };
  options.lock_budget = kLockBudget;
  return options;
}

// Each write carries one fresh id in every token and in its own user key, so a file that
// mixes two writes shows, and the freshness rule (which only compares sessions of one
// identity) never drops a write.
tarvel::session::SessionWriteRequest request_for(std::uint64_t id) {
  const std::string n = std::to_string(id);
  tarvel::session::SessionWriteRequest request;
  request.access_token = "access-" + n;
  request.refresh_token = "refresh-" + n;
  request.expires_at = 1'900'000'000'000;
  request.user_key = "user-" + n;
  request.scopes = {"buyer:cluster:read"};
  request.updated_by = "torture";
  return request;
}

std::uint64_t id_of(std::string_view token, std::string_view prefix) {
  if (!token.starts_with(prefix)) {
    return 0;
  }
  token.remove_prefix(prefix.size());
  std::uint64_t id = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), id);
  return ec == std::errc() && end == token.data() + token.size() ? id : 0;
}

// The session file as a reader without the store's help sees it: absent, or one whole
// session whose fields all come from the same write.
bool file_is_whole(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT;
  }
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (n < 0) {
    return false;
  }
  const auto session = tarvel::session::parse_session(text);
  if (!session) {
    return false;
  }
  const std::uint64_t id = id_of(session->access_token, "access-");
  return id != 0 && id_of(session->refresh_token, "refresh-") == id &&
         session->user_key == "user-" + std::to_string(id);
}

void report_torn(Shared& shared, const char* how) {
  if (shared.torn_reads.fetch_add(1) < 5) {
    std::fprintf(stderr, "torture: %s read found a torn or invalid session\n", how);
  }
}

void count_failure(Shared& shared, const std::string& error) {
  if (error == "session lock busy") {
    shared.busy.fetch_add(1);
  } else if (error == "session changed") {
    shared.guarded_changed.fetch_add(1);
  } else {
    shared.io_errors.fetch_add(1);
    std::fprintf(stderr, "torture: store error: %s\n", error.c_str());
  }
}

void guarded_write(Shared& shared, const SessionStoreOptions& options) {
  const auto view = tarvel::session::read_session_credential(options);
  tarvel::session::SessionWriteGuard guard;
  std::uint64_t expected = 0;
  if (view && *view && !(*view)->logged_out) {
    guard.access_token = (*view)->access_token;
    guard.refresh_token = (*view)->refresh_token;
    guard.user_key = (*view)->user_key;
    guard.updated_at = (*view)->updated_at;
    expected = id_of((*view)->access_token, "access-");
  }
  const std::uint64_t id = shared.next_id.fetch_add(1);
  auto request = request_for(id);
  request.expected_session = guard;
  const auto written = tarvel::session::write_session_credential(request, options);
  if (!written) {
    count_failure(shared, written.error());
    return;
  }
  shared.guarded_ok.fetch_add(1);
  const std::uint64_t slot = shared.record_count.fetch_add(1);
  if (slot < kMaxGuardedRecords) {
    shared.records[slot] = {id, expected};
  }
}

[[noreturn]] void writer_loop(Shared& shared, const fs::path& dir) {
  const SessionStoreOptions options = store_options(dir);
  const tarvel::session::SessionPaths paths(dir);
  std::mt19937_64 random(
      static_cast<std::uint64_t>(::getpid()) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  while (true) {
    const auto pick = random() % 100;
    if (pick < 30) {
      const auto written = tarvel::session::write_session_credential(
          request_for(shared.next_id.fetch_add(1)), options);
      written ? void(shared.writes.fetch_add(1)) : count_failure(shared, written.error());
    } else if (pick < 65) {
      guarded_write(shared, options);
    } else if (pick < 72) {
      const auto cleared = tarvel::session::clear_session_credential(options);
      cleared ? void(shared.clears.fetch_add(1)) : count_failure(shared, cleared.error());
    } else {
      shared.reads.fetch_add(1);
      if (!file_is_whole(paths.session_file)) {
        report_torn(shared, "a raw");
      }
      const auto view = tarvel::session::read_session_credential(options);
      if (!view ||
          (*view && !(*view)->logged_out &&
           id_of((*view)->access_token, "access-") != id_of((*view)->refresh_token, "refresh-"))) {
        report_torn(shared, "a store");
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
  }
}

pid_t start_writer(Shared& shared, const fs::path& dir) {
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    writer_loop(shared, dir);
  }
  return pid;
}

void kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// A writer that has written its temporary file and not yet renamed it.
std::optional<pid_t> writer_in_rename_window(const fs::path& dir,
                                             const std::vector<pid_t>& writers) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    constexpr std::string_view kTemp = "tarvel-session.tmp.";
    if (!name.starts_with(kTemp)) {
      continue;
    }
    pid_t pid = 0;
    const auto [end, parse_ec] =
        std::from_chars(name.data() + kTemp.size(), name.data() + name.size(), pid);
    if (parse_ec == std::errc() && std::ranges::find(writers, pid) != writers.end()) {
      return pid;
    }
  }
  return std::nullopt;
}

struct Options {
  int seconds = 10;
  int writers = 8;
  std::optional<fs::path> dir;
};

Options parse_options(int argc, char** argv) {
  Options options;
  // Every option takes a value: one flag and its value per round.
  for (int i = 1; i < argc; i += 2) {
    const std::string_view arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--seconds" && value) {
      options.seconds = std::atoi(value);
    } else if (arg == "--writers" && value) {
      options.writers = std::atoi(value);
    } else if (arg == "--dir" && value) {
      options.dir = value;
    } else {
      std::fprintf(stderr, "usage: session_torture [--seconds N] [--writers N] [--dir DIR]\n");
      std::exit(2);
    }
  }
  if (options.seconds < 1 || options.writers < 1) {
    std::fprintf(stderr, "session_torture: --seconds and --writers must be positive\n");
    std::exit(2);
  }
  return options;
}

std::uint64_t lost_guarded_updates(Shared& shared) {
  const std::size_t count = std::min<std::size_t>(shared.record_count.load(), kMaxGuardedRecords);
  std::vector<std::uint64_t> expected;
  for (std::size_t i = 0; i < count; ++i) {
    if (shared.records[i].expected != 0) {
      expected.push_back(shared.records[i].expected);
    }
  }
  std::ranges::sort(expected);
  std::uint64_t forks = 0;
  for (std::size_t i = 1; i < expected.size(); ++i) {
    if (expected[i] == expected[i - 1]) {
      ++forks;
      std::fprintf(stderr, "torture: two guarded writes both replaced session %llu\n",
                   static_cast<unsigned long long>(expected[i]));
    }
  }
  return forks;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  const fs::path dir = options.dir.value_or(fs::temp_directory_path() /
                                            ("tarvel-torture-" + std::to_string(::getpid())));
  fs::remove_all(dir);
  Shared& shared = *map_shared();

  std::vector<pid_t> writers;
  for (int i = 0; i < options.writers; ++i) {
    writers.push_back(start_writer(shared, dir));
  }

  std::mt19937_64 random(std::random_device{}());
  std::uint64_t kills = 0;
  std::uint64_t kills_in_window = 0;
  std::uint64_t lock_stuck = 0;
  auto longest_lock_wait = 0ms;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 20));
    // Aim at the temporary-file-to-rename window when a writer is in it; any writer else.
    pid_t victim = writers[random() % writers.size()];
    if (random() % 4 != 0) {
      if (const auto in_window = writer_in_rename_window(dir, writers)) {
        victim = *in_window;
        ++kills_in_window;
      }
    }
    kill_and_reap(victim);
    ++kills;
    const auto started = std::chrono::steady_clock::now();
    const auto lock = tarvel::session::acquire_session_lock(dir, kLockBudget, 5ms);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    longest_lock_wait = std::max(longest_lock_wait, waited);
    if (!lock) {
      ++lock_stuck;
      std::fprintf(stderr, "torture: lock still held %lld ms after its holder was killed\n",
                   static_cast<long long>(waited.count()));
    }
    *std::ranges::find(writers, victim) = start_writer(shared, dir);
  }
  for (const pid_t pid : writers) {
    kill_and_reap(pid);
  }

  // One clean write after the last kill: the store must tidy what killed writers left.
  const std::uint64_t final_id = shared.next_id.fetch_add(1);
  const auto final_write =
      tarvel::session::write_session_credential(request_for(final_id), store_options(dir));
  std::uint64_t leftovers = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().filename().string().starts_with("tarvel-session.tmp.")) {
      ++leftovers;
      std::fprintf(stderr, "torture: temporary file left behind: %s\n", entry.path().c_str());
    }
  }
  const auto after = tarvel::session::read_session_credential(store_options(dir));
  const bool final_ok = final_write && after && *after &&
                        (*after)->access_token == "access-" + std::to_string(final_id);
  if (!final_ok) {
    std::fprintf(stderr, "torture: the final clean write did not stick\n");
  }
  const std::uint64_t forks = lost_guarded_updates(shared);

  const std::uint64_t operations = shared.writes + shared.guarded_ok + shared.guarded_changed +
                                   shared.clears + shared.reads + shared.busy + shared.io_errors;
  const std::uint64_t violations =
      shared.torn_reads + forks + lock_stuck + leftovers + shared.io_errors + (final_ok ? 0 : 1);
  std::printf(
      "session torture: %d writers, %d s: %llu operations (%llu writes, %llu guarded writes, "
      "%llu refused as changed, %llu clears, %llu reads, %llu lock busy); %llu kills, %llu in "
      "the temp-to-rename window; lock free again within %lld ms at most; violations: %llu "
      "(torn reads %llu, lost guarded updates %llu, stuck lock %llu, temp files left %llu, "
      "store errors %llu)\n",
      options.writers, options.seconds, static_cast<unsigned long long>(operations),
      static_cast<unsigned long long>(shared.writes.load()),
      static_cast<unsigned long long>(shared.guarded_ok.load()),
      static_cast<unsigned long long>(shared.guarded_changed.load()),
      static_cast<unsigned long long>(shared.clears.load()),
      static_cast<unsigned long long>(shared.reads.load()),
      static_cast<unsigned long long>(shared.busy.load()), static_cast<unsigned long long>(kills),
      static_cast<unsigned long long>(kills_in_window),
      static_cast<long long>(longest_lock_wait.count()),
      static_cast<unsigned long long>(violations),
      static_cast<unsigned long long>(shared.torn_reads.load()),
      static_cast<unsigned long long>(forks), static_cast<unsigned long long>(lock_stuck),
      static_cast<unsigned long long>(leftovers),
      static_cast<unsigned long long>(shared.io_errors.load()));
  if (!options.dir) {
    fs::remove_all(dir, ec);
  }
  return violations == 0 ? 0 : 1;
}
