/*
 * Runs a program to its end with given input, and finds programs built beside the running test
 * from that test's own path, so the working directory doesn't matter.
 */
#include "support/subprocess.hpp"

#include <stdexcept>

#include "platform/process_info.hpp"

namespace tarvel::testing {

Finished run(const std::vector<std::string>& argv, const std::string& input,
             const std::vector<std::string>& env) {
  Subprocess process(argv, env);
  process.close_input(input);
  return process.wait();
}

std::filesystem::path sibling_program(const std::string& name) {
  const auto self = platform::executable_path();
  if (!self) {
    throw std::runtime_error("cannot tell where the running program is");
  }
#ifdef _WIN32
  return self->parent_path() / (name + ".exe");
#else
  return self->parent_path() / name;
#endif
}

}  // namespace tarvel::testing
