#pragma once
// Starts a program with pipes on its standard streams, for tests that drive a built tool.

#include <sys/types.h>

#include <chrono>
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
  // `env` entries ("NAME=value") are added to this process's environment, replacing
  // variables of the same name.
  Subprocess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  void close_input(const std::string& text = {});
  // One line of standard output or error (without its line feed), or nullopt on timeout or
  // end of stream.
  std::optional<std::string> read_out_line(std::chrono::milliseconds timeout);
  std::optional<std::string> read_err_line(std::chrono::milliseconds timeout);
  // Waits for the end and collects what is left on both streams.
  Finished wait();
  void terminate();

 private:
  std::optional<std::string> read_line(int fd, std::string& buffer,
                                       std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_buffer_;
  std::string err_buffer_;
};

// Runs the program to its end with `input` on standard input.
Finished run(const std::vector<std::string>& argv, const std::string& input = {},
             const std::vector<std::string>& env = {});

}  // namespace tarvel::testing
