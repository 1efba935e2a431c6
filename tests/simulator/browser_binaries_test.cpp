#include "simulator/platform/browser_binaries.hpp"

#include <gtest/gtest.h>

namespace tarvel::sim {
namespace {

class BrowserBinariesTest : public ::testing::Test {
 protected:
  std::int64_t now_ms = 1'800'000'000'000;
  BrowserBinaries binaries{[this] { return now_ms++; }};

  nlohmann::json release(const std::string& version) {
    return {{"kind", "kvbrowser"},
            {"platform", "win"},
            {"version", version},
            {"downloadUrl", "https://cdn.test/kv-" + version + ".zip"}};
  }
  std::vector<std::pair<std::string, bool>> history() {
    std::vector<std::pair<std::string, bool>> out;
    auto entries = binaries.history("kvbrowser", "win");
    for (const auto& h : *entries) {
      out.emplace_back(h["version"], h["isCurrent"]);
    }
    return out;
  }
};

TEST_F(BrowserBinariesTest, PublishMakesTheNewVersionCurrentAndKeepsTheOldAsHistory) {
  ASSERT_TRUE(binaries.publish(release("1.0")));
  ASSERT_TRUE(binaries.publish(release("1.1")));
  ASSERT_TRUE(binaries.publish({{"kind", "kvbrowser"},
                                {"platform", "ubuntu"},
                                {"version", "1.0"},
                                {"downloadUrl", "/static/kv.zip"}}));
  auto current = binaries.current();
  ASSERT_EQ(current.size(), 2U);
  EXPECT_EQ(current[0]["version"], "1.1");
  EXPECT_EQ(history(), (std::vector<std::pair<std::string, bool>>{{"1.1", true}, {"1.0", false}}));

  auto duplicate = binaries.publish(release("1.0"));
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().status, 409);
  EXPECT_EQ(history().size(), 2U);
}

TEST_F(BrowserBinariesTest, RollbackSwapsCurrentAndRefusesForeignOrCurrentIds) {
  ASSERT_TRUE(binaries.publish(release("1.0")));
  ASSERT_TRUE(binaries.publish(release("1.1")));
  std::string old_id = (*binaries.history("kvbrowser", "win"))[1]["id"];
  std::string new_id = (*binaries.history("kvbrowser", "win"))[0]["id"];

  EXPECT_EQ(binaries.rollback("kvbrowser", "ubuntu", old_id).error().status, 404);
  EXPECT_EQ(binaries.rollback("kvbrowser", "win", new_id).error().status, 409);
  auto rolled = binaries.rollback("kvbrowser", "win", old_id);
  ASSERT_TRUE(rolled);
  EXPECT_EQ((*rolled)["version"], "1.0");
  EXPECT_EQ(history(), (std::vector<std::pair<std::string, bool>>{{"1.1", false}, {"1.0", true}}));
  EXPECT_EQ(binaries.current().size(), 1U);
  EXPECT_TRUE(binaries.rollback("kvbrowser", "win", new_id)) << "and forward again";
}

TEST_F(BrowserBinariesTest, CorrectionChangesDetailsButNeverTheVersion) {
  ASSERT_TRUE(binaries.publish(release("1.0")));
  auto corrected = binaries.correct("kvbrowser", "win",
                                    {{"downloadUrl", "https://mirror.test/kv.zip"},
                                     {"sha256", std::string(64, 'F')},
                                     {"sizeBytes", 1536},
                                     {"version", "9.9"}});
  ASSERT_TRUE(corrected);
  EXPECT_EQ((*corrected)["version"], "1.0");
  EXPECT_EQ((*corrected)["sha256"], std::string(64, 'f'));
  auto cleared = binaries.correct(
      "kvbrowser", "win", {{"downloadUrl", "https://mirror.test/kv.zip"}, {"sha256", nullptr}});
  EXPECT_TRUE((*cleared)["sha256"].is_null());
  EXPECT_EQ((*cleared)["sizeBytes"], 1536) << "absent fields stay";
  EXPECT_EQ(binaries.correct("kvbrowser", "mac_arm", {{"downloadUrl", "https://x.test/a"}})
                .error()
                .status,
            404);
  EXPECT_EQ(
      binaries
          .correct("kvbrowser", "win", {{"downloadUrl", "https://x.test/a"}, {"sizeBytes", "12"}})
          .error()
          .status,
      400);
  EXPECT_EQ(binaries.current()[0]["sizeBytes"], 1536) << "a refused correction changes nothing";
}

TEST_F(BrowserBinariesTest, RefusesInvalidReleases) {
  const std::vector<nlohmann::json> cases = {
      {{"kind", "chrome"},
       {"platform", "win"},
       {"version", "1"},
       {"downloadUrl", "https://x.test/a"}},
      {{"kind", "kvbrowser"},
       {"platform", "beos"},
       {"version", "1"},
       {"downloadUrl", "https://x.test/a"}},
      {{"kind", "kvbrowser"},
       {"platform", "win"},
       {"version", " "},
       {"downloadUrl", "https://x.test/a"}},
      {{"kind", "kvbrowser"}, {"platform", "win"}, {"version", "1"}, {"downloadUrl", "cdn/x.zip"}},
      {{"kind", "kvbrowser"},
       {"platform", "win"},
       {"version", "1"},
       {"downloadUrl", "//cdn.test/x.zip"}},
      {{"kind", "kvbrowser"}, {"platform", "win"}, {"version", "1"}, {"downloadUrl", "https://"}},
      {{"kind", "kvbrowser"},
       {"platform", "win"},
       {"version", 1},
       {"downloadUrl", "https://x.test/a"}},
      {{"kind", "kvbrowser"},
       {"platform", "win"},
       {"version", "1"},
       {"downloadUrl", "https://x.test/a"},
       {"sha256", std::string(63, 'a')}},
      {{"kind", "kvbrowser"},
       {"platform", "win"},
       {"version", "1"},
       {"downloadUrl", "https://x.test/a"},
       {"sizeBytes", 1.5}},
      nlohmann::json::array(),
  };
  for (const auto& body : cases) {
    auto result = binaries.publish(body);
    ASSERT_FALSE(result) << body;
    EXPECT_EQ(result.error().status, 400) << body;
    EXPECT_FALSE(result.error().message.empty());
  }
  EXPECT_TRUE(binaries.current().empty());
}

}  // namespace
}  // namespace tarvel::sim
