/*
 * Maps HTTP requests onto the notification center, the notification preferences and the
 * browser-binaries manifest. The handlers are thin: they take parameters from the query, path or
 * body, call one method and turn its result into a response. The notification handlers act for the
 * user id in the request's principal, not for one sent by the client. The manifest handlers are
 * wrapped in a scope check that runs before the call.
 */
#include "simulator/platform/platform_routes.hpp"

#include <charconv>

namespace tarvel::sim {
namespace {

// A non-negative integer query parameter, or `fallback` when absent or not a number.
std::size_t count_param(const ApiRequest& request, std::string_view key, std::size_t fallback,
                        std::size_t max) {
  std::string text = request.query_value(key);
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "20x" leaves a rest, "-1" is not accepted for an unsigned
  // type and a value too large for size_t sets the error, so all three give the fallback.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return fallback;
  }
  // A valid number above the maximum is lowered rather than refused: limit=9999 becomes 500, while
  // limit=abc becomes the fallback of 50.
  return std::min(value, max);
}

// Wider than may_change_binaries: an account with only "shared:vm-ops:manage" can read the
// manifest and its history but gets 403 when it tries to change them.
bool may_read_binaries(const Principal& principal) {
  return principal.has_scope("shared:vm-ops:manage") || principal.has_scope("platform:admin");
}

// The manifest is one for every organisation: changing it is the platform's business, not
// that of one organisation's VM operators.
bool may_change_binaries(const Principal& principal) {
  return principal.has_scope("platform:admin");
}

}  // namespace

// The handlers keep references to center and preferences, so both must outlive the router. They
// also use r.principal without testing it, and so count on Access::Authenticated.
void register_notification_routes(ApiRouter& router, NotificationCenter& center,
                                  NotificationPreferences& preferences) {
  router.add("GET", "/notifications", Access::Authenticated, [&center](const ApiRequest& r) {
    NotificationQuery query;
    query.type = r.query_value("type");
    // Only the exact text "true" turns the filter on; "1" or "TRUE" lists read notifications too.
    query.unread_only = r.query_value("unread") == "true";
    query.limit = count_param(r, "limit", 50, 500);
    query.offset = count_param(r, "offset", 0, SIZE_MAX);
    return ApiResponse::json(center.list(r.principal->user_id, query));
  });
  router.add("GET", "/notifications/unread-count", Access::Authenticated,
             [&center](const ApiRequest& r) {
               return ApiResponse::json({{"count", center.unread_count(r.principal->user_id)}});
             });
  router.add("PATCH", "/notifications/{id}/read", Access::Authenticated,
             [&center](const ApiRequest& r) {
               // The lookup is tied to the caller's user id, so the id of another user's
               // notification is answered with 404 like one that does not exist.
               if (!center.mark_read(r.principal->user_id, r.params.at("id"))) {
                 return ApiResponse::error(404, "通知不存在", "NOT_FOUND");
               }
               return ApiResponse::json({{"id", r.params.at("id")}, {"isRead", true}});
             });
  router.add("POST", "/notifications/read-all", Access::Authenticated,
             [&center](const ApiRequest& r) {
               return ApiResponse::json({{"updated", center.mark_all_read(r.principal->user_id)}});
             });
  router.add("DELETE", "/notifications/{id}", Access::Authenticated,
             [&center](const ApiRequest& r) {
               if (!center.remove(r.principal->user_id, r.params.at("id"))) {
                 return ApiResponse::error(404, "通知不存在", "NOT_FOUND");
               }
               return ApiResponse::no_content();
             });
  router.add("GET", "/users/me/notifications", Access::Authenticated,
             [&preferences](const ApiRequest& r) {
               return ApiResponse::json(preferences.get(r.principal->user_id));
             });
  router.add("PATCH", "/users/me/notifications", Access::Authenticated,
             [&preferences](const ApiRequest& r) {
               // The body goes on unchecked because update itself refuses anything but an object
               // of booleans.
               return to_response(preferences.update(r.principal->user_id, r.body));
             });
}

void register_browser_binary_routes(ApiRouter& router, BrowserBinaries& binaries) {
  // Wraps a handler so that the scope is checked on each request, before the handler runs. The
  // returned lambda holds its own copy of the handler, because it is called long after this
  // function has returned; binaries is held by reference and must outlive the router.
  auto reading = [](auto handler) {
    return [handler](const ApiRequest& r) {
      return may_read_binaries(*r.principal)
                 ? handler(r)
                 : ApiResponse::error(403, "需要平台运维权限(shared:vm-ops:manage)", "FORBIDDEN");
    };
  };
  // Same pattern as reading, with the stricter check. A new route that alters the manifest belongs
  // in this wrapper, since Access::Authenticated alone asks for no particular scope.
  auto changing = [](auto handler) {
    return [handler](const ApiRequest& r) {
      return may_change_binaries(*r.principal)
                 ? handler(r)
                 : ApiResponse::error(
                       403, "需要平台管理员权限(platform:admin):浏览器二进制对所有组织生效",
                       "FORBIDDEN");
    };
  };
  router.add(
      "GET", "/platform/browser-binaries", Access::Authenticated,
      reading([&binaries](const ApiRequest&) { return ApiResponse::json(binaries.current()); }));
  router.add("POST", "/platform/browser-binaries", Access::Authenticated,
             changing([&binaries](const ApiRequest& r) {
               return to_response(binaries.publish(r.body), 201);
             }));
  router.add(
      "PATCH", "/platform/browser-binaries/{kind}/{platform}", Access::Authenticated,
      changing([&binaries](const ApiRequest& r) {
        return to_response(binaries.correct(r.params.at("kind"), r.params.at("platform"), r.body));
      }));
  router.add("GET", "/platform/browser-binaries/{kind}/{platform}/history", Access::Authenticated,
             reading([&binaries](const ApiRequest& r) {
               return to_response(binaries.history(r.params.at("kind"), r.params.at("platform")));
             }));
  router.add("POST", "/platform/browser-binaries/{kind}/{platform}/rollback/{id}",
             Access::Authenticated, changing([&binaries](const ApiRequest& r) {
               return to_response(binaries.rollback(r.params.at("kind"), r.params.at("platform"),
                                                    r.params.at("id")));
             }));
}

}  // namespace tarvel::sim
