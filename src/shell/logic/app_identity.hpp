#pragma once

#include <string_view>

// The program's identity, fixed at build time and used wherever it shows or registers itself.
namespace tarvel::shell {

inline constexpr std::string_view product_name = "Tarvel Buyer Cluster";
inline constexpr std::string_view program_name = "tarvel-buyer-cluster";
inline constexpr std::string_view program_version = "0.1.1";
inline constexpr std::string_view application_id = "com.tarvel.buyer-cluster";
inline constexpr std::string_view deep_link_scheme = "tarvel-buyer-cluster";
inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view main_window_title =
    "Tarvel Buyer Cluster — 远端浏览器集群运维控制台";

// The console is served from this origin; the bridge answers only its pages.
inline constexpr std::string_view app_scheme = "tarvel-app";
inline constexpr std::string_view app_host = "localhost";
inline constexpr std::string_view app_origin = "tarvel-app://localhost";

inline constexpr int initial_width = 1440;
inline constexpr int initial_height = 900;
inline constexpr int declared_min_width = 1100;
inline constexpr int declared_min_height = 700;

}  // namespace tarvel::shell
