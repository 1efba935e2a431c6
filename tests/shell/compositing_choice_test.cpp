/*
 * Checks how the compositing mode is chosen from a switch, an environment variable and facts about
 * the machine, and which variables follow from that mode. The inputs are passed in as plain
 * values, so the results don't depend on the graphics hardware or environment of the machine
 * running the tests. The mode is one input of the second step, which also looks at the machine
 * facts again.
 */
#include "logic/compositing_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::shell {
namespace {

struct CompositingCase {
  const char* name;
  CompositingRequest request;
  // Unset and empty differ: with a GPU, nullopt leaves the choice to WebKit, while "" counts as
  // set and turns compositing off.
  std::optional<std::string_view> env_disable;
  RenderingFacts facts;
  CompositingMode expected;
};

constexpr RenderingFacts gpu{.render_node = true, .software_forced = false};
constexpr RenderingFacts no_gpu{.render_node = false, .software_forced = false};
// It has a render node, so a result of never can come only from the forced software flag.
constexpr RenderingFacts forced_software{.render_node = true, .software_forced = true};

TEST(CompositingChoice, SwitchThenVariableThenMachine) {
  // The cases set the sources against each other to fix their order. With the switch on, the
  // variable at "1" and no GPU, both lower sources speak against compositing and the result is
  // still always; with the switch automatic, "0" outranks the missing render node.
  const CompositingCase cases[] = {
      {"no render node: painted in software", CompositingRequest::automatic, std::nullopt, no_gpu,
       CompositingMode::never},
      {"render node: WebKit decides", CompositingRequest::automatic, std::nullopt, gpu,
       CompositingMode::webkit_default},
      {"render node but software GL forced", CompositingRequest::automatic, std::nullopt,
       forced_software, CompositingMode::never},
      {"variable disables on a GPU", CompositingRequest::automatic, "1", gpu,
       CompositingMode::never},
      {"variable set to any other text disables, as WebKit reads it", CompositingRequest::automatic,
       "", gpu, CompositingMode::never},
      {"variable 0 keeps WebKit's policy even without a GPU", CompositingRequest::automatic, "0",
       no_gpu, CompositingMode::webkit_default},
      {"switch on beats no GPU", CompositingRequest::on, std::nullopt, no_gpu,
       CompositingMode::always},
      {"switch on beats the variable", CompositingRequest::on, "1", no_gpu,
       CompositingMode::always},
      {"switch off beats a GPU", CompositingRequest::off, std::nullopt, gpu,
       CompositingMode::never},
      {"switch off beats variable 0", CompositingRequest::off, "0", gpu, CompositingMode::never},
  };
  for (const auto& c : cases) {
    const auto choice = choose_compositing(c.request, c.env_disable, c.facts);
    EXPECT_EQ(choice.mode, c.expected) << c.name;
    // A reason is required for every outcome, but its wording is left free.
    EXPECT_FALSE(choice.reason.empty()) << c.name;
  }
}

// Painting in software starts no GL driver in this process; a GPU keeps every GL path.
TEST(CompositingChoice, SoftwarePaintingVariables) {
  // Flattens each variable to NAME=value so that a whole result compares at once. Vector
  // comparison also fixes the order and catches an extra variable.
  const auto names = [](CompositingMode mode, const RenderingFacts& facts) {
    std::vector<std::string> result;
    for (const auto& variable : software_painting_variables(mode, facts)) {
      result.push_back(std::string(variable.name) + "=" + std::string(variable.value));
    }
    return result;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(CompositingMode::never, no_gpu),
            (Names{"GDK_GL=disable", "WEBKIT_DISABLE_DMABUF_RENDERER=1",
                   "WEBKIT_WEB_RENDER_DEVICE_FILE=" + std::string(no_render_device)}));
  // The device is still WebKit's to find where one exists (WebGL, canvas).
  EXPECT_EQ(names(CompositingMode::never, gpu),
            (Names{"GDK_GL=disable", "WEBKIT_DISABLE_DMABUF_RENDERER=1"}));
  // Same list as with a GPU: the third variable depends on the render node being absent, not on
  // software being forced.
  EXPECT_EQ(names(CompositingMode::never, forced_software),
            (Names{"GDK_GL=disable", "WEBKIT_DISABLE_DMABUF_RENDERER=1"}));
  // Without a render node but in a mode other than never, nothing is set: the mode decides first,
  // and the facts only add to never.
  EXPECT_TRUE(names(CompositingMode::webkit_default, no_gpu).empty());
  EXPECT_TRUE(names(CompositingMode::always, no_gpu).empty());
  EXPECT_TRUE(names(CompositingMode::webkit_default, gpu).empty());
}

TEST(CompositingChoice, ReadsTheSwitchAndSoftwareDrivers) {
  EXPECT_EQ(parse_compositing_request("auto"), CompositingRequest::automatic);
  EXPECT_EQ(parse_compositing_request("on"), CompositingRequest::on);
  EXPECT_EQ(parse_compositing_request("off"), CompositingRequest::off);
  // Matching is case-sensitive, and an empty value is rejected rather than read as automatic.
  EXPECT_EQ(parse_compositing_request("ON"), std::nullopt);
  EXPECT_EQ(parse_compositing_request(""), std::nullopt);

  // Both kinds of driver are tested, since a check that accepted every name would pass on the
  // software ones alone.
  EXPECT_TRUE(is_software_gallium_driver("llvmpipe"));
  EXPECT_TRUE(is_software_gallium_driver("softpipe"));
  EXPECT_FALSE(is_software_gallium_driver("radeonsi"));
  EXPECT_FALSE(is_software_gallium_driver("iris"));
}

}  // namespace
}  // namespace tarvel::shell
