#pragma once

#include <functional>
#include <string>
#include <string_view>

// Maps a request path of the app origin onto a stored console file. The console routes with
// real URL paths, so anything that is not a stored file is answered with the entry document.
namespace tarvel::shell {

inline constexpr std::string_view entry_document = "index.html";

// `path` is the URL path as the web view sends it (percent-encoded, starting with "/").
// `is_stored` tells whether a relative file name exists in the embedded store.
// Returns the relative name of the file to serve.
std::string resolve_asset(std::string_view path,
                          const std::function<bool(std::string_view)>& is_stored);

}  // namespace tarvel::shell
