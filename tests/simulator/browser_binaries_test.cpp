/*
 * Exercises the register of browser releases, in which each pair of kind and platform has its own
 * history and one current entry. Publishing adds an entry and makes it current, rollback moves the
 * current mark to an older entry, and correct edits the current one in place. The tests read the
 * outcome back through current() and history(), also after refusals, to see that a refused call
 * left nothing behind.
 */
#include "simulator/platform/browser_binaries.hpp"

#include <gtest/gtest.h>

namespace tarvel::sim {
namespace {

class BrowserBinariesTest : public ::testing::Test {
 protected:
  std::int64_t now_ms = 1'800'000'000'000;
  // The clock moves on by a millisecond at every reading, so releases published one after the
  // other do not share a time. now_ms has to be declared first, as the callback reads it.
  BrowserBinaries binaries{[this] { return now_ms++; }};

  static inline const std::string kDigest = std::string(64, 'a');

  // A body that is accepted as it stands; the refusal tests spoil one field at a time, so the
  // field they touch is the cause.
  nlohmann::json release(const std::string& version) {
    return {{"kind", "kvbrowser"},
            {"platform", "win"},
            {"version", version},
            {"downloadUrl", "https://cdn.test/kv-" + version + ".zip"},
            {"sha256", kDigest}};
  }
  std::vector<std::pair<std::string, bool>> history() {
    std::vector<std::pair<std::string, bool>> out;
    // Kept in a variable because looping over the dereferenced call itself could leave the loop
    // reading a destroyed temporary.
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
                                {"downloadUrl", "/static/kv.zip"},
                                {"sha256", kDigest}}));
  auto current = binaries.current();
  // Three releases but two platforms: 1.1 has taken the place of 1.0 for win, and ubuntu has its
  // own entry.
  ASSERT_EQ(current.size(), 2U);
  EXPECT_EQ(current[0]["version"], "1.1");
  EXPECT_EQ(history(), (std::vector<std::pair<std::string, bool>>{{"1.1", true}, {"1.0", false}}));

  // 1.0 is no longer current but still in the history, and that is enough for a conflict.
  auto duplicate = binaries.publish(release("1.0"));
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().status, 409);
  EXPECT_EQ(history().size(), 2U);
}

TEST_F(BrowserBinariesTest, RollbackSwapsCurrentAndRefusesForeignOrCurrentIds) {
  ASSERT_TRUE(binaries.publish(release("1.0")));
  ASSERT_TRUE(binaries.publish(release("1.1")));
  // History runs from newest to oldest, so index 1 is 1.0. Rollback moves the mark without
  // reordering the list.
  std::string old_id = (*binaries.history("kvbrowser", "win"))[1]["id"];
  std::string new_id = (*binaries.history("kvbrowser", "win"))[0]["id"];

  // The id exists, but under win, so for ubuntu it counts as not found; rolling back to the entry
  // that is already current is a conflict instead.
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
  // The version in the body is ignored without an error, and the digest is stored in lower case.
  auto corrected = binaries.correct("kvbrowser", "win",
                                    {{"downloadUrl", "https://mirror.test/kv.zip"},
                                     {"sha256", std::string(64, 'F')},
                                     {"sizeBytes", 1536},
                                     {"version", "9.9"}});
  ASSERT_TRUE(corrected);
  EXPECT_EQ((*corrected)["version"], "1.0");
  EXPECT_EQ((*corrected)["sha256"], std::string(64, 'f'));
  // An explicit null clears the size, whereas a field left out, like the digest here, keeps its
  // value.
  auto cleared = binaries.correct(
      "kvbrowser", "win", {{"downloadUrl", "https://mirror.test/kv.zip"}, {"sizeBytes", nullptr}});
  EXPECT_TRUE((*cleared)["sizeBytes"].is_null());
  EXPECT_EQ((*cleared)["sha256"], std::string(64, 'f')) << "absent fields stay";
  // Puts a size back so that the last check has something to compare with after the refused
  // correction.
  ASSERT_TRUE(binaries.correct(
      "kvbrowser", "win", {{"downloadUrl", "https://mirror.test/kv.zip"}, {"sizeBytes", 1536}}));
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
  const std::vector<nlohmann::json> changes = {
      {{"kind", "chrome"}},
      {{"platform", "beos"}},
      {{"version", " "}},
      {{"version", 1}},
      {{"downloadUrl", "cdn/x.zip"}},
      {{"downloadUrl", "//cdn.test/x.zip"}},
      {{"downloadUrl", "https://"}},
      {{"sha256", std::string(63, 'a')}},
      {{"sha256", std::string(63, 'a') + "g"}},
      {{"sizeBytes", 1.5}},
  };
  for (const auto& change : changes) {
    nlohmann::json body = release("1");
    // merge_patch replaces just the fields named in the change and leaves the rest of the valid
    // body alone.
    body.merge_patch(change);
    auto result = binaries.publish(body);
    ASSERT_FALSE(result) << body;
    EXPECT_EQ(result.error().status, 400) << body;
    EXPECT_FALSE(result.error().message.empty());
  }
  EXPECT_EQ(binaries.publish(nlohmann::json::array()).error().status, 400);
  EXPECT_TRUE(binaries.current().empty());
}

// What nodes download is checked against the digest, so a release never goes without one,
// whether its address is https, plain http or a path on the control plane.
TEST_F(BrowserBinariesTest, EveryReleaseCarriesADigest) {
  for (const char* url : {"https://cdn.test/a.zip", "http://cdn.test/a.zip", "/static/a.zip"}) {
    nlohmann::json body = release("1");
    body["downloadUrl"] = url;
    body.erase("sha256");
    auto refused = binaries.publish(body);
    ASSERT_FALSE(refused) << url;
    EXPECT_EQ(refused.error().code, "SHA256_REQUIRED") << url;
    // A null digest gets the same error code as a missing one.
    body["sha256"] = nullptr;
    EXPECT_EQ(binaries.publish(body).error().code, "SHA256_REQUIRED") << url;
  }
  EXPECT_TRUE(binaries.current().empty());

  nlohmann::json plain = release("1");
  plain["downloadUrl"] = "http://cdn.test/a.zip";
  ASSERT_TRUE(binaries.publish(plain)) << "plain http is fine once the digest is there";
  // Null clears a size but not a digest. The new address in the same body is dropped with it, so a
  // correction is applied whole or not at all.
  auto cleared = binaries.correct("kvbrowser", "win",
                                  {{"downloadUrl", "http://x.test/b"}, {"sha256", nullptr}});
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().code, "SHA256_REQUIRED");
  EXPECT_EQ(binaries.current()[0]["downloadUrl"], "http://cdn.test/a.zip");

  BrowserBinaries seeded{[this] { return now_ms; }};
  seeded.seed_demo("http://127.0.0.1:4200");
  auto manifest = seeded.current();
  // An empty manifest would let the loop below pass without checking anything.
  ASSERT_FALSE(manifest.empty());
  for (const auto& entry : manifest) {
    // A SHA-256 digest has 32 bytes, which makes 64 hexadecimal digits.
    EXPECT_EQ(entry["sha256"].get<std::string>().size(), 64U) << entry;
  }
}

}  // namespace
}  // namespace tarvel::sim
