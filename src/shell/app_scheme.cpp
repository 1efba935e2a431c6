/*
 * Answers requests for the program's own URI scheme from the console files held in console_store.
 * register_app_scheme sets the scheme's security properties and installs serve_app_request, which
 * WebKit then calls for each request. That handler checks the origin, resolves the path to a
 * stored asset, and finishes the request with either a 200 response or an error.
 */
#include "app_scheme.hpp"

#include "console_store.hpp"
#include "core/media_type/media_type.hpp"
#include "logic/app_identity.hpp"
#include "logic/asset_paths.hpp"
#include "logic/console_policy.hpp"
#include "logic/navigation_policy.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tarvel::shell {
namespace {

void fail_request(WebKitURISchemeRequest* request, const char* message) {
  // Every failure is reported as "not found", with only the message differing. The error stays
  // ours after the call and is freed here.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The console's control-plane base URL, as the console was built with it (see CMakeLists.txt).
const std::vector<std::pair<std::string, std::string>>& security_headers() {
  // Built on the first served asset and kept for the rest of the process, so the returned
  // reference stays valid.
  static const auto headers = console_security_headers(TARVEL_CONSOLE_API_BASE);
  return headers;
}

void serve_app_request(WebKitURISchemeRequest* request, gpointer /*user_data*/) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Checked before the path is looked at, so a foreign host under this scheme gets no asset.
  if (uri == nullptr || !is_app_origin_uri(uri)) {
    fail_request(request, "unknown host");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A missing path counts as "/". The callback lets resolve_asset ask which names the store holds
  // without knowing the store itself.
  const auto name = resolve_asset(path != nullptr ? path : "/", [](std::string_view candidate) {
    return console_store::contains(candidate);
  });
  GBytes* bytes = console_store::load(name);
  // A null result means the store has nothing under the resolved name; the request still has to be
  // finished, or the page would go on waiting.
  if (bytes == nullptr) {
    fail_request(request, "the console is missing from this build");
    return;
  }
  // The stream takes its own reference to bytes, so ours remains to be released at the end.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  // Copied into a string because the C calls below need a terminated one.
  const std::string content_type(media::content_type_for(name));
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // Page scripts read these like any server's (fetch exposes only what is set here).
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Length",
                              std::to_string(g_bytes_get_size(bytes)).c_str());
  // no-cache allows storing but asks for a fresh check before each reuse.
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  for (const auto& [header, value] : security_headers()) {
    soup_message_headers_append(headers, header.c_str(), value.c_str());
  }
  // The response takes over headers, which is why they are not released below, unlike the
  // response, stream and bytes.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
  const std::string scheme(app_scheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The two null arguments are the handler's user data and its destroy function; the handler needs
  // no state of its own.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_app_request, nullptr,
                                         nullptr);
}

}  // namespace tarvel::shell
