/*
 * Carries a command call from the page module to the command handlers and sends the JSON reply
 * back. The message handler checks the message name, the view's address and the parameter types in
 * that order, then runs the command in place on the GUI thread or in a GTask worker. On the worker
 * path the reply is still sent from the main loop, by the task's completion callback. The
 * remaining functions locate the page module and build the script that delivers an event.
 */
#include "bridge.hpp"

#include "bridge_script.hpp"
#include "logic/app_identity.hpp"
#include "logic/navigation_policy.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace tarvel::shell {
namespace {

std::string json_string(std::string_view text) {
  // The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw.
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string encode_reply(const BridgeReply& reply) {
  if (reply.ok) {
    // On success the text is spliced in unquoted, so a handler must supply valid JSON: "null"
    // gives {"ok":true,"value":null}. Error text is plain and gets quoted below.
    return R"({"ok":true,"value":)" + reply.text + "}";
  }
  return R"({"ok":false,"error":)" + json_string(reply.text) + "}";
}

// One command call on its way through a worker thread and back. It owns a share of the
// handlers, so a call that outlives the window still finds the state it works on.
struct PendingCall {
  std::shared_ptr<const CommandHandlers> handlers;
  std::string command;
  std::string args;
  // A reference taken when the call is created and dropped in free_call; the reply needs the
  // message after the signal handler has returned.
  WebKitUserMessage* message;
  BridgeReply result;
};

void send_reply(PendingCall& call) {
  const auto text = encode_reply(call.result);
  webkit_user_message_send_reply(
      call.message,
      webkit_user_message_new(bridge_reply_message, g_variant_new_string(text.c_str())));
}

void free_call(gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  g_object_unref(call->message);
  delete call;
}

void refuse(WebKitUserMessage* message, std::string_view reason) {
  auto* call = new PendingCall{
      nullptr, {}, {}, WEBKIT_USER_MESSAGE(g_object_ref(message)), {false, std::string(reason)}};
  send_reply(*call);
  free_call(call);
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  if (std::string_view(webkit_user_message_get_name(message)) != bridge_call_message) {
    return FALSE;
  }
  const auto& handlers = *static_cast<std::shared_ptr<const CommandHandlers>*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || !is_app_origin_uri(uri)) {
    refuse(message, "the shell answers only its own pages");
    return TRUE;
  }
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
    refuse(message, "malformed shell call");
    return TRUE;
  }
  const char* command = nullptr;
  const char* args = nullptr;
  g_variant_get(parameters, "(&s&s)", &command, &args);
  // The "&s" formats only borrow from the message's parameters, so both strings are copied here
  // for the worker to use later.
  auto* call =
      new PendingCall{handlers, command, args, WEBKIT_USER_MESSAGE(g_object_ref(message)), {}};
  if (handlers->needs_gui_thread(call->command)) {
    call->result = handlers->run(call->command, call->args);
    send_reply(*call);
    free_call(call);
    return TRUE;
  }
  // The completion callback runs in the main context that was current here, not on the worker.
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject* /*source*/, GAsyncResult* result, gpointer /*data*/) {
        auto* done = static_cast<PendingCall*>(g_task_get_task_data(G_TASK(result)));
        send_reply(*done);
      },
      nullptr);
  // The task owns the call from here on and frees it with its own last reference, so the callback
  // can still read the result.
  g_task_set_task_data(task, call, free_call);
  g_task_run_in_thread(
      task, [](GTask* running, gpointer /*source*/, gpointer task_data, GCancellable* /*cancel*/) {
        auto* work = static_cast<PendingCall*>(task_data);
        work->result = work->handlers->run(work->command, work->args);
        // The boolean only marks completion; the reply itself travels in the PendingCall.
        g_task_return_boolean(running, TRUE);
      });
  // The running task holds its own reference, so this drops only the creator's.
  g_object_unref(task);
  return TRUE;
}

}  // namespace

std::filesystem::path page_module_directory(const std::filesystem::path& program) {
  // For example, /usr/bin/x gives /usr/lib/tarvel-buyer-cluster.
  return program.parent_path().parent_path() / "lib" / program_name;
}

std::filesystem::path page_module_file(const std::filesystem::path& directory) {
  return directory / "tarvel-page-bridge.so";
}

void load_page_module(WebKitWebContext* context, const std::filesystem::path& directory) {
  webkit_web_context_set_web_extensions_directory(context, directory.c_str());
}

void connect_bridge(WebKitWebView* view, std::shared_ptr<const CommandHandlers> handlers) {
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_user_message),
      new std::shared_ptr<const CommandHandlers>(std::move(handlers)),
      [](gpointer data, GClosure* /*closure*/) {
        delete static_cast<std::shared_ptr<const CommandHandlers>*>(data);
      },
      G_CONNECT_DEFAULT);
}

std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  // The payload goes in as a quoted string that the page parses, so its text cannot end the
  // expression early: {"a":1} becomes JSON.parse("{\"a\":1}").
  return "window.dispatchEvent(new CustomEvent('tarvel-shell-event', {detail: {event: " +
         json_string(event) + ", payload: JSON.parse(" + json_string(payload_json) + ")}}));";
}

}  // namespace tarvel::shell
