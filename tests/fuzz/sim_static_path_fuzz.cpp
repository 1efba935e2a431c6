// Static-file path resolution of the simulator on any request path: whatever it serves lies
// inside the console directory, whatever the dots, escapes, slashes or links in the path.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fuzz_support.hpp"
#include "simulator/http/static_files.hpp"

namespace {

namespace fs = std::filesystem;

// A console directory with a page, a script and a link leading out of it, beside a file
// that must never be served.
struct Site {
  fs::path base = fs::temp_directory_path() / ("tarvel-static-fuzz-" + std::to_string(::getpid()));
  fs::path root = base / "console";

  Site() {
    fs::create_directories(root / "assets");
    std::ofstream(root / "index.html") << "<!doctype html>";
    std::ofstream(root / "assets" / "app.js") << "1";
    std::ofstream(base / "secret.txt") << "secret";
    fs::create_symlink(base / "secret.txt", root / "assets" / "leak.js");
  }
  ~Site() {
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Site site;
  static const tarvel::sim::StaticFiles files(site.root);
  const auto lookup = files.resolve(tarvel::fuzz::as_text(data, size));
  if (const auto* file = std::get_if<tarvel::sim::StaticFile>(&lookup)) {
    std::error_code ec;
    const fs::path real = fs::canonical(file->path, ec);
    tarvel::fuzz::require(!ec, "a served file exists");
    const auto [root_end, _] =
        std::mismatch(files.root().begin(), files.root().end(), real.begin(), real.end());
    tarvel::fuzz::require(root_end == files.root().end(),
                          "a served file lies inside the console directory");
  }
  return 0;
}
