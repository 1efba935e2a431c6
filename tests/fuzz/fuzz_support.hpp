#pragma once
// Shared by the fuzz targets: a property that does not hold is a crash libFuzzer records.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarvel::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void violated(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) {
    violated(what);
  }
}

}  // namespace tarvel::fuzz
