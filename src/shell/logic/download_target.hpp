#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

// Where a download the console starts is saved.
namespace tarvel::shell {

// `directory` joined with the last component of the suggested name ("download" when that is
// empty, "." or ".."); while `taken` says the name is in use, " (2)", " (3)"… goes before the
// extension, so nothing already there is overwritten.
std::filesystem::path download_target(
    const std::filesystem::path& directory, std::string_view suggested_name,
    const std::function<bool(const std::filesystem::path&)>& taken);

}  // namespace tarvel::shell
