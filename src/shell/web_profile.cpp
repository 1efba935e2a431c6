#include "web_profile.hpp"

#include "app_scheme.hpp"
#include "downloads.hpp"
#include "logic/app_identity.hpp"

#include <glib/gstdio.h>

#include <string>

namespace tarvel::shell {
namespace {

std::string private_directory(const char* base) {
  gchar* path = g_build_filename(base, std::string(program_name).c_str(), nullptr);
  std::string result(path);
  g_free(path);
  // The store holds the console's tokens: keep it to the user.
  g_mkdir_with_parents(result.c_str(), 0700);
  g_chmod(result.c_str(), 0700);
  return result;
}

}  // namespace

WebKitWebContext* create_web_context() {
  const auto data_dir = private_directory(g_get_user_data_dir());
  const auto cache_dir = private_directory(g_get_user_cache_dir());
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);

  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data_manager);
  gchar* cookie_file = g_build_filename(data_dir.c_str(), "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(cookies, cookie_file,
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_free(cookie_file);
  // The control plane is another site than the app origin; its sign-in cookies must still be
  // kept. Only the app origin is ever loaded, so no foreign page can use this.
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);

  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_app_scheme(context);
  handle_downloads(context);
  return context;
}

}  // namespace tarvel::shell
