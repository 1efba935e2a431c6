#include "bridge.hpp"

#include "bridge_script.hpp"
#include "logic/app_identity.hpp"
#include "logic/navigation_policy.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace tarvel::shell {
namespace {

constexpr const char* message_handler_name = "tarvelShell";
constexpr const char* bound_view_key = "tarvel-bridge-view";

std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string encode_reply(const BridgeReply& reply) {
  if (reply.ok) {
    return R"({"ok":true,"value":)" + reply.text + "}";
  }
  return R"({"ok":false,"error":)" + json_string(reply.text) + "}";
}

// One command call on its way through a worker thread and back.
struct PendingCall {
  const CommandHandlers* handlers;
  std::string command;
  std::string args;
  WebKitScriptMessageReply* reply;
  JSCContext* js_context;
  BridgeReply result;
};

void send_reply(PendingCall& call) {
  const auto text = encode_reply(call.result);
  JSCValue* value = jsc_value_new_string(call.js_context, text.c_str());
  webkit_script_message_reply_return_value(call.reply, value);
  g_object_unref(value);
}

void free_call(gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  webkit_script_message_reply_unref(call->reply);
  g_object_unref(call->js_context);
  delete call;
}

std::string string_property(JSCValue* object, const char* name) {
  JSCValue* property = jsc_value_object_get_property(object, name);
  std::string text;
  if (property != nullptr && jsc_value_is_string(property)) {
    gchar* chars = jsc_value_to_string(property);
    text = chars;
    g_free(chars);
  }
  if (property != nullptr) {
    g_object_unref(property);
  }
  return text;
}

gboolean on_message(WebKitUserContentManager* content, JSCValue* message,
                    WebKitScriptMessageReply* reply, gpointer user_data) {
  const auto* handlers = static_cast<const CommandHandlers*>(user_data);
  auto* view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(content), bound_view_key));
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  if (uri == nullptr || !is_app_origin_uri(uri)) {
    webkit_script_message_reply_return_error_message(reply, "the shell answers only its own pages");
    return TRUE;
  }
  if (!jsc_value_is_object(message)) {
    webkit_script_message_reply_return_error_message(reply, "malformed shell call");
    return TRUE;
  }
  auto* call = new PendingCall{handlers,
                               string_property(message, "command"),
                               string_property(message, "args"),
                               webkit_script_message_reply_ref(reply),
                               JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))),
                               {}};
  if (handlers->needs_gui_thread(call->command)) {
    call->result = handlers->run(call->command, call->args);
    send_reply(*call);
    free_call(call);
    return TRUE;
  }
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject* /*source*/, GAsyncResult* result, gpointer /*data*/) {
        auto* done = static_cast<PendingCall*>(g_task_get_task_data(G_TASK(result)));
        send_reply(*done);
      },
      nullptr);
  g_task_set_task_data(task, call, free_call);
  g_task_run_in_thread(
      task, [](GTask* running, gpointer /*source*/, gpointer data, GCancellable* /*cancel*/) {
        auto* work = static_cast<PendingCall*>(data);
        work->result = work->handlers->run(work->command, work->args);
        g_task_return_boolean(running, TRUE);
      });
  g_object_unref(task);
  return TRUE;
}

}  // namespace

WebKitUserContentManager* create_bridge_content(const CommandHandlers& handlers) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string allowed_pattern = std::string(app_origin) + "/*";
  const char* const allow_list[] = {allowed_pattern.c_str(), nullptr};
  const std::string source(bridge_script);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, message_handler_name, nullptr);
  g_signal_connect(
      content, (std::string("script-message-with-reply-received::") + message_handler_name).c_str(),
      G_CALLBACK(on_message),
      const_cast<CommandHandlers*>(&handlers));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  return content;
}

void bind_bridge_to_view(WebKitUserContentManager* content, WebKitWebView* view) {
  g_object_set_data(G_OBJECT(content), bound_view_key, view);
}

std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  return "window.dispatchEvent(new CustomEvent('tarvel-shell-event', {detail: {event: " +
         json_string(event) + ", payload: JSON.parse(" + json_string(payload_json) + ")}}));";
}

}  // namespace tarvel::shell
