/*
 * Keeps browser releases in one in-memory vector and serves them as JSON. Input is checked on
 * local copies first; then the mutex is held while the list is searched and changed, so a refused
 * request leaves the stored releases as they were. publish() appends a release and moves the
 * current flag to it, rollback() moves the flag back to an older one, and correct() edits the
 * flagged one in place. Superseded releases stay in the vector, which is what history() reads and
 * rollback() chooses from.
 */
#include "simulator/platform/browser_binaries.hpp"

#include <algorithm>
#include <array>

#include <openssl/evp.h>

namespace tarvel::sim {
namespace {

// Matching is exact and case-sensitive, so "Win" is an unknown platform.
constexpr std::array<std::string_view, 3> kKinds = {"tarvel_browser", "kvbrowser", "lightpanda"};
constexpr std::array<std::string_view, 4> kPlatforms = {"mac_arm", "mac_intel", "win", "ubuntu"};
constexpr std::array<std::string_view, 3> kArchives = {"zip", "tar.gz", "dmg"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, std::string_view value) {
  return std::ranges::find(values, value) != values.end();
}

std::string trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return "";
  }
  // The length runs from the first to the last non-blank character: for " 5.1 " that is 3 - 1 + 1
  // = 3. The last one exists because the first was found.
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// Absent, null and blank values all come back as an empty string, and only a value of another type
// is an error. Callers decide whether empty is allowed, and must look at the body themselves to
// tell "not sent" from "sent empty".
ServiceResult<std::string> text(const nlohmann::json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) {
    return std::string();
  }
  if (!it->is_string()) {
    return std::unexpected(bad_request(std::string(key) + " 必须是字符串"));
  }
  return trimmed(it->get<std::string>());
}

// Status 0 stands for "no problem", so callers test the status and not the presence of an error.
ServiceError check_kind_platform(const std::string& kind, const std::string& platform) {
  if (!one_of(kKinds, kind)) {
    return {400, "未知内核: " + kind, "UNKNOWN_KIND"};
  }
  if (!one_of(kPlatforms, platform)) {
    return {400, "未知平台: " + platform, "UNKNOWN_PLATFORM"};
  }
  return {0, "", ""};
}

bool valid_download_url(std::string_view url) {
  auto lower = std::string(url.substr(0, 8));
  std::ranges::transform(lower, lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  });
  // The index where the host begins, or 0 when there is no http(s) scheme.
  std::size_t host_at = lower.starts_with("https://") ? 8 : lower.starts_with("http://") ? 7 : 0;
  if (host_at == 0) {
    // A path on the server itself passes; "//host/a" does not, since browsers read it as another
    // host.
    return url.starts_with("/") && !url.starts_with("//");
  }
  return url.size() > host_at && url[host_at] != '/' &&
         url.find_first_of(" \t\r\n") == std::string_view::npos;
}

// Nodes check what they download against the digest, so no release goes without one,
// whatever the address's scheme.
ServiceError missing_digest() {
  return {400, "sha256 必填:64 位十六进制,节点下载后据此校验", "SHA256_REQUIRED"};
}

// Reads the digest, size and notes of a publish or a correction into `release`; a digest not
// sent keeps the one the release has.
std::optional<ServiceError> read_details(const nlohmann::json& body, BinaryRelease& release) {
  if (auto it = body.find("sha256"); it != body.end()) {
    // An explicit null would mean removing the digest, which is refused even when the release
    // already has one.
    if (it->is_null()) {
      return missing_digest();
    }
    auto digest = text(body, "sha256");
    if (!digest) {
      return digest.error();
    }
    std::string hex = *digest;
    // Lowered before the check, so both cases are accepted and one form is stored. An empty string
    // then fails the length test.
    std::ranges::transform(hex, hex.begin(), [](char c) {
      return c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c;
    });
    bool ok = hex.size() == 64 && std::ranges::all_of(hex, [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
              });
    if (!ok) {
      return bad_request("sha256 必须是 64 位十六进制");
    }
    release.sha256 = hex;
  }
  // Three cases: not sent keeps the old size, null clears it, and a number replaces it. 1.0 is
  // refused because it is not a JSON integer, and 2^63 because it turns negative as an int64.
  if (auto it = body.find("sizeBytes"); it != body.end()) {
    if (it->is_null()) {
      release.size_bytes.reset();
    } else if (!it->is_number_integer() || it->get<std::int64_t>() < 0) {
      return bad_request("sizeBytes 必须是非负整数");
    } else {
      release.size_bytes = it->get<std::int64_t>();
    }
  }
  auto notes = text(body, "notes");
  if (!notes) {
    return notes.error();
  }
  // text() gives an empty string for both absent and null, so this test is what lets null clear
  // the notes while leaving them out keeps them.
  if (body.contains("notes")) {
    release.notes = *notes;
  }
  // Reached without a digest when the body sent none and the release had none, as in a publish
  // that omits it.
  if (!release.sha256) {
    return missing_digest();
  }
  return std::nullopt;
}

// The demo's files are not real; their digest is that of the file name, so that the seeded
// manifest looks like one a node could check.
std::string demo_digest(const std::string& file_name) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(file_name.data(), file_name.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Each byte gives two digits, high half first, so the 32 bytes of SHA-256 become the 64
  // lowercase digits that read_details() accepts.
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

}  // namespace

// An unset digest or size appears as null instead of being left out, so the keys are the same for
// every release.
nlohmann::json BinaryRelease::manifest_entry() const {
  return {{"id", id},
          {"kind", kind},
          {"platform", platform},
          {"version", version},
          {"downloadUrl", download_url},
          {"sha256", sha256 ? nlohmann::json(*sha256) : nlohmann::json(nullptr)},
          {"sizeBytes", size_bytes ? nlohmann::json(*size_bytes) : nlohmann::json(nullptr)},
          {"archiveType", archive_type},
          {"notes", notes},
          {"updatedAt", iso8601_utc(updated_at_ms)}};
}

nlohmann::json BinaryRelease::history_entry() const {
  nlohmann::json entry = manifest_entry();
  entry["isCurrent"] = current;
  entry["createdAt"] = iso8601_utc(created_at_ms);
  return entry;
}

BrowserBinaries::BrowserBinaries(Clock clock) : clock_(std::move(clock)) {}

// Goes through publish(), so the seeds obey the same checks as real requests. Call it while
// nothing else publishes, because the dates are set under a second lock.
void BrowserBinaries::seed_demo(const std::string& public_base_url) {
  struct Seed {
    const char* kind;
    const char* platform;
    const char* version;
    std::int64_t size;
  };
  // Order matters: 141 for win comes before 142, so publishing 142 turns 141 into the one history
  // entry.
  constexpr std::array<Seed, 8> kSeeds = {{
      {"tarvel_browser", "win", "141.0.7390.122", 455208960},
      {"tarvel_browser", "mac_arm", "142.0.7444.175", 481306838},
      {"tarvel_browser", "mac_intel", "142.0.7444.175", 492830720},
      {"tarvel_browser", "win", "142.0.7444.175", 468713472},
      {"tarvel_browser", "ubuntu", "142.0.7444.175", 401604608},
      {"kvbrowser", "win", "5.1.0", 213909504},
      {"kvbrowser", "ubuntu", "5.1.0", 198180864},
      {"lightpanda", "ubuntu", "0.3.0", 31457280},
  }};
  // Seven days back in milliseconds, 604,800,000. Each accepted seed is then dated one hour after
  // the one before.
  std::int64_t base = clock_() - 7LL * 24 * 3600 * 1000;
  for (const auto& seed : kSeeds) {
    std::string file = std::string(seed.kind) + "-" + seed.platform + "-" + seed.version + ".zip";
    nlohmann::json body = {{"kind", seed.kind},
                           {"platform", seed.platform},
                           {"version", seed.version},
                           {"downloadUrl", public_base_url + "/static/browser-binaries/" + file},
                           {"sha256", demo_digest(file)},
                           {"sizeBytes", seed.size},
                           {"notes", "初始版本"}};
    // A seed that exists already is refused as a duplicate and skipped, so a second call adds
    // nothing.
    if (publish(body)) {
      // publish() has released the mutex by now; it is not recursive, so this block could not
      // enclose that call. publish() appends, which makes back() the new release.
      std::lock_guard lock(mutex_);
      releases_.back().created_at_ms = releases_.back().updated_at_ms = base;
      base += 3'600'000;
    }
  }
}

// The caller must hold mutex_. The pointer leads into releases_ and is invalid once the vector
// grows, so use it before any push_back. Null means nothing is published for the pair.
BinaryRelease* BrowserBinaries::current_of(const std::string& kind, const std::string& platform) {
  auto it = std::ranges::find_if(releases_, [&](const BinaryRelease& r) {
    return r.current && r.kind == kind && r.platform == platform;
  });
  return it == releases_.end() ? nullptr : &*it;
}

nlohmann::json BrowserBinaries::current() const {
  std::lock_guard lock(mutex_);
  // Built as an array explicitly, so that no releases gives [] and not null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& release : releases_) {
    if (release.current) {
      list.push_back(release.manifest_entry());
    }
  }
  return list;
}

ServiceResult<nlohmann::json> BrowserBinaries::publish(const nlohmann::json& body) {
  if (!body.is_object()) {
    return std::unexpected(bad_request("请求体必须是 JSON 对象"));
  }
  BinaryRelease release;
  // One loop reads the string fields, each trimmed and still unchecked; the first one of a wrong
  // type ends the request.
  for (auto [key, field] :
       {std::pair{"kind", &release.kind}, std::pair{"platform", &release.platform},
        std::pair{"version", &release.version}, std::pair{"downloadUrl", &release.download_url},
        std::pair{"archiveType", &release.archive_type}}) {
    auto value = text(body, key);
    if (!value) {
      return std::unexpected(value.error());
    }
    *field = *value;
  }
  if (release.archive_type.empty()) {
    release.archive_type = "zip";
  }
  if (auto problem = check_kind_platform(release.kind, release.platform); problem.status != 0) {
    return std::unexpected(problem);
  }
  if (release.version.empty() || release.download_url.empty()) {
    return std::unexpected(bad_request("version 和 downloadUrl 必填"));
  }
  if (release.version.size() > 64) {
    return std::unexpected(bad_request("version 过长"));
  }
  if (!valid_download_url(release.download_url)) {
    return std::unexpected(bad_request("downloadUrl 必须是 http(s) 地址或以 / 开头的路径"));
  }
  if (!one_of(kArchives, release.archive_type)) {
    return std::unexpected(bad_request("archiveType 必须是 zip、tar.gz 或 dmg"));
  }
  if (auto problem = read_details(body, release)) {
    return std::unexpected(*problem);
  }

  // One lock spans the duplicate check, the flag change and the append. Otherwise two simultaneous
  // publishes could both pass the check, or both end up current.
  std::lock_guard lock(mutex_);
  // History counts too, so an old version can't be published again; rollback() is the way back to
  // it.
  bool duplicate = std::ranges::any_of(releases_, [&](const BinaryRelease& r) {
    return r.kind == release.kind && r.platform == release.platform && r.version == release.version;
  });
  if (duplicate) {
    return std::unexpected(ServiceError{409,
                                        "版本已存在:" + release.kind + " / " + release.platform +
                                            " " + release.version +
                                            ",同 (kind, platform, version) 不可重复",
                                        "DUPLICATE_VERSION"});
  }
  // Comes after the last refusal, so a failed publish never leaves the pair without a current
  // release.
  if (BinaryRelease* previous = current_of(release.kind, release.platform)) {
    previous->current = false;
  }
  // The number serves both as id ("bin-1" for the first) and as tie-breaker in history().
  release.sequence = next_id_++;
  release.id = "bin-" + std::to_string(release.sequence);
  release.current = true;
  release.created_at_ms = release.updated_at_ms = clock_();
  releases_.push_back(release);
  return release.manifest_entry();
}

ServiceResult<nlohmann::json> BrowserBinaries::correct(const std::string& kind,
                                                       const std::string& platform,
                                                       const nlohmann::json& body) {
  if (auto problem = check_kind_platform(kind, platform); problem.status != 0) {
    return std::unexpected(problem);
  }
  if (!body.is_object()) {
    return std::unexpected(bad_request("请求体必须是 JSON 对象"));
  }
  auto url = text(body, "downloadUrl");
  if (!url) {
    return std::unexpected(url.error());
  }
  // The address is required even when only the notes change; absent, null and blank all end here.
  if (url->empty()) {
    return std::unexpected(bad_request("downloadUrl 必填"));
  }
  if (!valid_download_url(*url)) {
    return std::unexpected(bad_request("downloadUrl 必须是 http(s) 地址或以 / 开头的路径"));
  }
  std::lock_guard lock(mutex_);
  BinaryRelease* release = current_of(kind, platform);
  if (release == nullptr) {
    return std::unexpected(ServiceError{404, "该内核在此平台尚未发布", "NOT_PUBLISHED"});
  }
  // read_details() may set the digest and then fail on the size. Working on a copy keeps such a
  // half-applied change out of the list.
  BinaryRelease edited = *release;
  edited.download_url = *url;
  if (auto problem = read_details(body, edited)) {
    return std::unexpected(*problem);
  }
  // The creation time stays, so a correction doesn't move the release in the history.
  edited.updated_at_ms = clock_();
  *release = edited;
  return release->manifest_entry();
}

ServiceResult<nlohmann::json> BrowserBinaries::history(const std::string& kind,
                                                       const std::string& platform) const {
  if (auto problem = check_kind_platform(kind, platform); problem.status != 0) {
    return std::unexpected(problem);
  }
  std::lock_guard lock(mutex_);
  // Pointers avoid copying releases for the sort; they stay valid because the lock is held until
  // the list is built.
  std::vector<const BinaryRelease*> matching;
  for (const auto& release : releases_) {
    if (release.kind == kind && release.platform == platform) {
      matching.push_back(&release);
    }
  }
  // Newest first. Releases created in the same millisecond fall back to publish order, so sequence
  // 5 comes before 4.
  std::ranges::sort(matching, [](const BinaryRelease* a, const BinaryRelease* b) {
    return a->created_at_ms != b->created_at_ms ? a->created_at_ms > b->created_at_ms
                                                : a->sequence > b->sequence;
  });
  nlohmann::json list = nlohmann::json::array();
  for (const auto* release : matching) {
    list.push_back(release->history_entry());
  }
  return list;
}

ServiceResult<nlohmann::json> BrowserBinaries::rollback(const std::string& kind,
                                                        const std::string& platform,
                                                        const std::string& release_id) {
  if (auto problem = check_kind_platform(kind, platform); problem.status != 0) {
    return std::unexpected(problem);
  }
  std::lock_guard lock(mutex_);
  // The id alone is not enough: an id belonging to another kind or platform gives 404, so a
  // rollback can't touch a different pair.
  auto target = std::ranges::find_if(releases_, [&](const BinaryRelease& r) {
    return r.id == release_id && r.kind == kind && r.platform == platform;
  });
  if (target == releases_.end()) {
    return std::unexpected(ServiceError{404, "历史版本不存在", "RELEASE_NOT_FOUND"});
  }
  if (target->current) {
    return std::unexpected(ServiceError{409, "该版本已是 current", "ALREADY_CURRENT"});
  }
  // Both refusals are behind us, so the flag is cleared and set under one lock and no reader sees
  // zero or two current releases.
  if (BinaryRelease* previous = current_of(kind, platform)) {
    previous->current = false;
  }
  target->current = true;
  // Only the update time moves; the release keeps its place in the history.
  target->updated_at_ms = clock_();
  return target->manifest_entry();
}

}  // namespace tarvel::sim
