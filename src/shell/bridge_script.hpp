#pragma once

#include <string_view>

namespace tarvel::shell {

// Injected at document start into pages of the app origin; see bridge.hpp for the shape.
inline constexpr std::string_view bridge_script = R"js((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tarvelShell;
  if (!channel || window.__TARVEL_SHELL__) {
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
    return channel.postMessage({ command: String(command), args: argsText }).then(
      (replyText) => {
        const reply = JSON.parse(replyText);
        if (reply.ok) {
          return reply.value;
        }
        throw reply.error;
      },
      (failure) => {
        throw asText(failure);
      },
    );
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
})();
)js";

}  // namespace tarvel::shell
