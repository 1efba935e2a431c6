#include "logic/download_target.hpp"

#include <string>

namespace tarvel::shell {

std::filesystem::path download_target(
    const std::filesystem::path& directory, std::string_view suggested_name,
    const std::function<bool(const std::filesystem::path&)>& taken) {
  // Only a name: a suggestion with directories in it must not lead out of `directory`.
  std::string name(suggested_name.substr(suggested_name.find_last_of("/\\") + 1));
  if (name.empty() || name == "." || name == "..") {
    name = "download";
  }
  const std::filesystem::path plain(name);
  auto target = directory / plain;
  // "logs.txt" becomes "logs (2).txt"; a leading dot is part of the stem (".profile (2)").
  const auto stem = plain.stem().string();
  const auto extension = plain.extension().string();
  for (int n = 2; taken(target); ++n) {
    target = directory / (stem + " (" + std::to_string(n) + ")" + extension);
  }
  return target;
}

}  // namespace tarvel::shell
