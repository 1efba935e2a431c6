/*
 * Filters a context's downloads by request address and chooses a destination file for those it
 * accepts. The handlers for destination and failure are connected only after the address check
 * passes, so a refused download is cancelled with just the refusal logged.
 */
#include "downloads.hpp"

#include "logic/download_target.hpp"
#include "logic/navigation_policy.hpp"

#include <glib/gstdio.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace tarvel::shell {
namespace {

std::filesystem::path download_directory() {
  if (const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); xdg != nullptr) {
    return xdg;
  }
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested_filename,
                               gpointer /*data*/) {
  const auto directory = download_directory();
  // Exports may hold what only the user should read: a folder made here is the user's alone.
  g_mkdir_with_parents(directory.c_str(), 0700);
  const auto target = download_target(
      directory, suggested_filename != nullptr ? suggested_filename : "",
      [](const std::filesystem::path& candidate) {
        // symlink_status does not follow links, so a dangling link still counts as a taken name.
        // The error_code form keeps a failed lookup from throwing through WebKit's C code.
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(candidate, ec));
      });
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  // The conversion fails for a path that is not absolute; without a destination the download is
  // cancelled.
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // Covers the gap between the name check and the write: a file that appears meanwhile makes the
  // download fail instead of being replaced.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer /*data*/) {
  // Null when the download failed before a destination was set.
  const char* destination = webkit_download_get_destination(download);
  std::cerr << "[download] " << (destination != nullptr ? destination : "(no destination)")
            << " failed: " << error->message << '\n';
}

void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download,
                         gpointer /*data*/) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (uri == nullptr || !is_console_download_uri(uri)) {
    std::cerr << "[download] refused: " << (uri != nullptr ? uri : "(no address)") << '\n';
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void handle_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace tarvel::shell
