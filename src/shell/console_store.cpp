/*
 * Finds console files among the process's registered GResources by putting one fixed path before
 * the relative name. The existence check reads only the entry's info, while loading returns its
 * bytes; lookup errors are discarded.
 */
#include "console_store.hpp"

#include <gio/gio.h>

#include <string>

namespace tarvel::shell::console_store {
namespace {

std::string resource_path(std::string_view name) {
  return "/com/tarvel/buyer-cluster/console/" + std::string(name);
}

}  // namespace

bool contains(std::string_view name) {
  return g_resources_get_info(resource_path(name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr,
                              nullptr, nullptr) != FALSE;
}

GBytes* load(std::string_view name) {
  return g_resources_lookup_data(resource_path(name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                 nullptr);
}

}  // namespace tarvel::shell::console_store
