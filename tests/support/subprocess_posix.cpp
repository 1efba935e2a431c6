/*
 * Starts a child process with three pipes in place of its standard streams and talks to it through
 * the parent's ends. Line reads go through a buffer per stream, and wait() hands over what is left
 * there before reading the rest. A process id or descriptor of -1 means there is none, which lets
 * the closing and ending methods be called again without effect.
 */
#include "support/subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

extern char** environ;

namespace tarvel::testing {
namespace {

std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    // The equals sign stays in the name, so an extra PATH=/a replaces PATH but leaves PATH_X
    // alone.
    const auto name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extra) {
      replaced = replaced || x.rfind(name, 0) == 0;
    }
    if (!replaced) {
      env.push_back(entry);
    }
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn.
// The null pointer marks the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) {
    out.push_back(s.data());
  }
  out.push_back(nullptr);
  return out;
}

void drain(int fd, std::string& into) {
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
    into.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

Subprocess::Subprocess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int in[2];
  int out[2];
  int err[2];
  // The child should keep only the copies made by dup2, which don't carry the close-on-exec flag.
  // If it inherited the write end of its own input, it would never see the end of that input.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  auto args = argv;
  auto envs = merged_environment(env);
  auto arg_ptrs = c_strings(args);
  auto env_ptrs = c_strings(envs);
  pid_t pid = -1;
  const int rc =
      ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed the child's ends, so its reads reach end of stream once the child's side
  // is closed.
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  process_ = pid;
  if (rc != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
}

Subprocess::~Subprocess() {
  terminate();
  for (const Native fd : {in_, out_, err_}) {
    if (fd >= 0) {
      ::close(static_cast<int>(fd));
    }
  }
}

void Subprocess::close_input(const std::string& text) {
  if (in_ < 0) {
    return;
  }
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // A pipe may take only part of the text, so the loop goes on from where the last write
    // stopped.
    const ssize_t n = ::write(static_cast<int>(in_), data, left);
    if (n <= 0) {
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(static_cast<int>(in_));
  in_ = -1;
}

std::optional<std::string> Subprocess::read_line(Native stream, std::string& buffer,
                                                 std::chrono::milliseconds timeout) {
  const int fd = static_cast<int>(stream);
  // The deadline is fixed once, so output arriving in small pieces can't stretch the timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The buffer is searched before the clock is checked. If one read brings "ab\ncd\n", this call
    // returns ab and the next returns cd without reading, even with a timeout of zero.
    if (const auto nl = buffer.find('\n'); nl != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::nullopt;
    }
    pollfd p{fd, POLLIN, 0};
    // Polling first keeps the blocking read from outlasting the deadline. On a timeout, an
    // unfinished line stays in the buffer.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      return std::nullopt;
    }
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) {
      return std::nullopt;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> Subprocess::read_out_line(std::chrono::milliseconds timeout) {
  return read_line(out_, out_buffer_, timeout);
}

std::optional<std::string> Subprocess::read_err_line(std::chrono::milliseconds timeout) {
  return read_line(err_, err_buffer_, timeout);
}

std::optional<int> Subprocess::try_wait() {
  if (process_ < 0) {
    return std::nullopt;
  }
  int status = 0;
  if (::waitpid(static_cast<pid_t>(process_), &status, WNOHANG) != process_) {
    return std::nullopt;
  }
  // Once collected, the id may be given to another process, so it must not be signalled or waited
  // for again.
  process_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Finished Subprocess::wait() {
  // A program that reads to the end of its input would not finish while the pipe is open.
  close_input();
  Finished done;
  done.out = std::move(out_buffer_);
  done.err = std::move(err_buffer_);
  // Reading comes before waitpid because a program blocked on a full pipe can't exit.
  drain(static_cast<int>(out_), done.out);
  drain(static_cast<int>(err_), done.err);
  if (process_ > 0) {
    int status = 0;
    ::waitpid(static_cast<pid_t>(process_), &status, 0);
    process_ = -1;
    done.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return done;
}

void Subprocess::terminate() {
  // The check matters: kill with -1 would signal every process it may reach. Waiting after the
  // kill leaves no zombie behind.
  if (process_ > 0) {
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    int status = 0;
    ::waitpid(static_cast<pid_t>(process_), &status, 0);
    process_ = -1;
  }
}

}  // namespace tarvel::testing
