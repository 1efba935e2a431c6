#pragma once

#include <glib.h>

#include <string_view>

// The console's files, packed compressed into the executable at build time.
namespace tarvel::shell::console_store {

bool contains(std::string_view name);

// The uncompressed content of a stored file, or nullptr when there is none. Caller unrefs.
GBytes* load(std::string_view name);

}  // namespace tarvel::shell::console_store
