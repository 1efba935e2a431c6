// The page side of the bridge, loaded by WebKit into its web process. It gives the command
// transport to exactly one kind of document: the main frame of a window that shows the app
// origin, with that origin (not a sandboxed, opaque one). Child frames, whatever their address
// (about:srcdoc and about:blank included), never get it, and every call checks again that it
// still comes from that main frame before it leaves for the program.

#include "bridge_script.hpp"
#include "logic/app_identity.hpp"
#include "logic/navigation_policy.hpp"

#include <webkit2/webkit-web-extension.h>
#include <nlohmann/json.hpp>

#include <string>

namespace tarvel::shell {
namespace {

// What a transport function was made for: the page and its main frame at that time.
struct Binding {
  WebKitWebExtension* extension;
  guint64 page_id;
  GWeakRef frame;
};

void free_binding(gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  g_weak_ref_clear(&binding->frame);
  delete binding;
}

// A call on its way to the program, waiting for the answer.
struct PendingReply {
  JSCValue* on_reply;
};

bool is_console_main_frame(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  return webkit_frame_is_main_frame(frame) != FALSE && uri != nullptr && is_app_origin_uri(uri);
}

std::string failure_reply(std::string_view text) {
  return nlohmann::json{{"ok", false}, {"error", std::string(text)}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void answer(JSCValue* on_reply, const std::string& reply_text) {
  JSCValue* result =
      jsc_value_function_call(on_reply, G_TYPE_STRING, reply_text.c_str(), G_TYPE_NONE);
  if (result != nullptr) {
    g_object_unref(result);
  }
}

void on_program_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingReply*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  std::string text;
  if (reply == nullptr) {
    text = failure_reply(error != nullptr ? error->message : "the program did not answer");
    g_clear_error(&error);
  } else {
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    text = parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)
               ? g_variant_get_string(parameters, nullptr)
               : failure_reply("malformed answer from the program");
    g_object_unref(reply);
  }
  answer(pending->on_reply, text);
  g_object_unref(pending->on_reply);
  delete pending;
}

// The transport: post(command, argsText, onReply). Whoever holds it, the call goes out only
// while the frame it was made for is still the page's main frame on the app origin.
void post_call(const char* command, const char* args, JSCValue* on_reply, gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  if (on_reply == nullptr || jsc_value_is_function(on_reply) == FALSE) {
    return;
  }
  WebKitWebPage* page = webkit_web_extension_get_page(binding->extension, binding->page_id);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
  const char* page_uri = page != nullptr ? webkit_web_page_get_uri(page) : nullptr;
  const bool from_console = frame != nullptr && is_console_main_frame(frame) &&
                            page_uri != nullptr && is_app_origin_uri(page_uri);
  if (frame != nullptr) {
    g_object_unref(frame);
  }
  if (!from_console) {
    answer(on_reply, failure_reply("the shell answers only its own pages"));
    return;
  }
  const char* command_text = command != nullptr ? command : "";
  const char* args_text = args != nullptr ? args : "{}";
  // A lone surrogate in a page string does not survive the trip as UTF-8.
  if (g_utf8_validate(command_text, -1, nullptr) == FALSE ||
      g_utf8_validate(args_text, -1, nullptr) == FALSE) {
    answer(on_reply, failure_reply("malformed shell call"));
    return;
  }
  auto* pending = new PendingReply{JSC_VALUE(g_object_ref(on_reply))};
  WebKitUserMessage* message =
      webkit_user_message_new(bridge_call_message, g_variant_new("(ss)", command_text, args_text));
  webkit_web_page_send_message_to_view(page, message, nullptr, on_program_reply, pending);
}

bool has_app_origin(JSCContext* context) {
  // Read before any script of the document has run, so the page cannot have replaced it.
  JSCValue* origin = jsc_context_evaluate(context, "self.origin", -1);
  bool matches = false;
  if (origin != nullptr && jsc_value_is_string(origin) != FALSE) {
    gchar* text = jsc_value_to_string(origin);
    matches = std::string_view(text) == app_origin;
    g_free(text);
  }
  if (origin != nullptr) {
    g_object_unref(origin);
  }
  return matches;
}

void install_bridge(JSCContext* context, WebKitWebExtension* extension, WebKitWebPage* page,
                    WebKitFrame* frame) {
  const std::string source(bridge_script);
  JSCValue* factory = jsc_context_evaluate(context, source.c_str(), -1);
  auto* binding = new Binding{extension, webkit_web_page_get_id(page), {}};
  g_weak_ref_init(&binding->frame, frame);
  JSCValue* post =
      jsc_value_new_function(context, nullptr, G_CALLBACK(post_call), binding, free_binding,
                             G_TYPE_NONE, 3, G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE);
  JSCValue* done = jsc_value_function_call(factory, JSC_TYPE_VALUE, post, G_TYPE_NONE);
  if (done != nullptr) {
    g_object_unref(done);
  }
  g_object_unref(post);
  g_object_unref(factory);
  if (JSCException* failure = jsc_context_get_exception(context); failure != nullptr) {
    g_warning("the shell bridge could not be installed: %s", jsc_exception_get_message(failure));
    jsc_context_clear_exception(context);
  }
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer extension) {
  if (!is_console_main_frame(frame)) {
    return;
  }
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (has_app_origin(context)) {
    install_bridge(context, static_cast<WebKitWebExtension*>(extension), page, frame);
  }
  g_object_unref(context);
}

}  // namespace
}  // namespace tarvel::shell

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(tarvel::shell::on_window_object_cleared), extension);
}
