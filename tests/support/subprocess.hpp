#pragma once
// Starts a program with pipes on its standard streams, for tests that drive a built tool or
// need a second process (posix_spawn on Linux, CreateProcessW on Windows).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvel::testing {

struct Finished {
  int status = -1;  // exit code, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

class Subprocess {
 public:
  // `argv[0]` is the program's path. `env` entries ("NAME=value") are added to this process's
  // environment, replacing variables of the same name. Arguments and values are UTF-8.
  Subprocess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  void close_input(const std::string& text = {});
  // One line of standard output or error (without its line feed), or nullopt on timeout or
  // end of stream.
  std::optional<std::string> read_out_line(std::chrono::milliseconds timeout);
  std::optional<std::string> read_err_line(std::chrono::milliseconds timeout);
  // The exit status once the program has ended, without waiting; nullopt while it runs.
  std::optional<int> try_wait();
  // Waits for the end and collects what is left on both streams (the status stays -1 when
  // try_wait() has already taken it).
  Finished wait();
  // Ends the program at once, as a crash would: nothing of it runs any more.
  void terminate();

 private:
  // A process id or descriptor on Linux, a HANDLE on Windows; -1 when there is none.
  using Native = std::intptr_t;

  std::optional<std::string> read_line(Native stream, std::string& buffer,
                                       std::chrono::milliseconds timeout);

  Native process_ = -1;
  Native in_ = -1;
  Native out_ = -1;
  Native err_ = -1;
  std::string out_buffer_;
  std::string err_buffer_;
};

// Runs the program to its end with `input` on standard input.
Finished run(const std::vector<std::string>& argv, const std::string& input = {},
             const std::vector<std::string>& env = {});

// A program built into the same folder as the running test program.
std::filesystem::path sibling_program(const std::string& name);

}  // namespace tarvel::testing
