#pragma once

#include <optional>
#include <string_view>
#include <vector>

// How the web view composites its pages. Accelerated compositing pays off on a GPU; rendered in
// software (no GPU, llvmpipe) it makes the first paint several times slower and costs memory,
// so the program decides from what the machine offers unless the user has said otherwise.
namespace tarvel::shell {

// What the command line asks for (`--compositing=`).
enum class CompositingRequest { automatic, on, off };

// What the web view is told.
enum class CompositingMode {
  webkit_default,  // WebKit's own hardware-acceleration policy
  always,          // accelerated compositing, even where WebKit would not use it
  never,           // no accelerated compositing: pages are painted in software directly
};

// Facts about the machine's rendering, gathered before the web view exists.
struct RenderingFacts {
  // A DRI render node the program may open (/dev/dri/renderD*).
  bool render_node = false;
  // LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming a software rasteriser.
  bool software_forced = false;
};

struct CompositingChoice {
  CompositingMode mode = CompositingMode::webkit_default;
  // Why, for the debug log.
  std::string_view reason;
};

// `--compositing=VALUE` → the request, or nothing for an unknown value.
std::optional<CompositingRequest> parse_compositing_request(std::string_view value);

// The switch wins over WebKit's own variable (WEBKIT_DISABLE_COMPOSITING_MODE, `env_disable`
// holding its value when set), which wins over what the machine offers.
CompositingChoice choose_compositing(CompositingRequest request,
                                     std::optional<std::string_view> env_disable,
                                     const RenderingFacts& facts);

// An environment variable the program sets for GTK and WebKit (unless the user has set it
// already).
struct EngineVariable {
  std::string_view name;
  std::string_view value;
};

// Stands for "no render device" in WEBKIT_WEB_RENDER_DEVICE_FILE: a path that cannot exist, since
// WebKit takes an empty value as unset and would then ask EGL for a device.
inline constexpr std::string_view no_render_device = "/nonexistent/no-render-device";

// What goes with painting pages in software, so that nothing starts a GL driver it will not use:
// GTK probes GLX visuals when the display opens, and WebKit opens an EGL display in this process
// to find the render device and the DMA-BUF renderer's formats. With Mesa each loads the software
// GL driver and LLVM (about 25 MiB and 100–150 ms before the web process starts). The web process
// keeps its own EGL display; it cannot run without one.
std::vector<EngineVariable> software_painting_variables(CompositingMode mode,
                                                        const RenderingFacts& facts);

// "webkit-default", "always" or "never".
std::string_view compositing_mode_name(CompositingMode mode);

// Whether a GALLIUM_DRIVER value names a software rasteriser.
bool is_software_gallium_driver(std::string_view driver);

}  // namespace tarvel::shell
