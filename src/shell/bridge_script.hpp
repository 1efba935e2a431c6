#pragma once

#include <string_view>

namespace tarvel::shell {

// What the page module sends the program for one command call: parameters (command, args JSON
// text); the answer carries the reply JSON text as its only parameter.
inline constexpr const char* bridge_call_message = "tarvel-shell-call";
inline constexpr const char* bridge_reply_message = "tarvel-shell-reply";

// Evaluated by the page module in the console's main frame before any page script runs. It is a
// function of `post(command, argsText, onReply)`, the native transport, which stays inside the
// closure: no page script can reach it except through the object defined here. See bridge.hpp
// for the shape.
inline constexpr std::string_view bridge_script = R"js(((post) => {
  'use strict';
  if (window.__TARVEL_SHELL__) {
    return;
  }
  const listeners = new Map();
  const asText = (failure) =>
    typeof failure === 'string' ? failure : String((failure && failure.message) || failure);

  const invoke = (command, args) => {
    let argsText;
    try {
      argsText = JSON.stringify(args === undefined || args === null ? {} : args);
    } catch (failure) {
      return Promise.reject(asText(failure));
    }
    return new Promise((resolve, reject) => {
      post(String(command), argsText, (replyText) => {
        let reply;
        try {
          reply = JSON.parse(replyText);
        } catch (failure) {
          reject(asText(failure));
          return;
        }
        if (reply.ok) {
          resolve(reply.value);
        } else {
          reject(reply.error);
        }
      });
    });
  };

  const listen = (event, handler) => {
    const name = String(event);
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
    }
    const entry = (payload) => handler(payload);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  };

  window.addEventListener('tarvel-shell-event', (domEvent) => {
    const detail = domEvent.detail || {};
    const set = listeners.get(detail.event);
    if (!set) {
      return;
    }
    for (const entry of [...set]) {
      try {
        entry(detail.payload);
      } catch (failure) {
        // One failing listener must not keep the event from the others.
        setTimeout(() => {
          throw failure;
        });
      }
    }
  });

  Object.defineProperty(window, '__TARVEL_SHELL__', {
    value: Object.freeze({ invoke, listen }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
}))js";

}  // namespace tarvel::shell
