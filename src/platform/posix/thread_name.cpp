/*
 * Sets and reads the calling thread's name through pthreads, within a 15-byte limit.
 */
#include "platform/thread_name.hpp"

#include <pthread.h>

#include <array>

namespace tarvel::platform {
namespace {

constexpr std::size_t kMaxNameBytes = 15;  // plus the terminating NUL

}  // namespace

void set_current_thread_name(std::string_view name) {
  // Cut first because Linux rejects a longer name outright; the copy also supplies the terminating
  // NUL.
  const std::string cut(name.substr(0, kMaxNameBytes));
  (void)::pthread_setname_np(::pthread_self(), cut.c_str());
}

std::string current_thread_name() {
  std::array<char, kMaxNameBytes + 1> buffer{};
  if (::pthread_getname_np(::pthread_self(), buffer.data(), buffer.size()) != 0) {
    return {};
  }
  return std::string(buffer.data());
}

}  // namespace tarvel::platform
