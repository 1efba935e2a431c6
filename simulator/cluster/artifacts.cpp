/*
 * Builds a task's artifacts from its record each time they are asked for, and signs and checks
 * their download addresses. artifacts_for chooses by task status what exists and calls the
 * generators for the picture, the network capture and the tar bundle, which itself packs the first
 * two again. Nothing generated is stored: a hash of the task id supplies the variation, so an
 * unchanged task gives the same bytes at listing and at download. The signer shares no state with
 * the generators; its key is drawn at construction, so addresses must be checked by the signer
 * that made them.
 */
#include "simulator/cluster/artifacts.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <stdexcept>

#include "simulator/cluster/png_image.hpp"

namespace tarvel::sim::cluster {
namespace {

// Writes the high half of each byte first, so 0xA7 becomes "a7". Letters are lower case, which
// verify relies on when it compares text.
std::string hex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4U]);
    out.push_back(kDigits[data[i] & 0x0FU]);
  }
  return out;
}

// 32-bit FNV-1a: xor in a byte, then multiply, wrapping on overflow. The cast to an unsigned byte
// keeps non-ASCII characters from being sign-extended, which would make the result depend on the
// platform's char.
std::uint32_t seed_of(const std::string& text) {
  std::uint32_t h = 2166136261U;
  for (const char ch : text)
    h = (h ^ static_cast<std::uint8_t>(ch)) * 16777619U;
  return h;
}

std::string screenshot(const Task& task) {
  // A page-like picture: header bar, a product block and a status strip.
  RgbImage image(160, 100);
  // The mask limits each colour channel to 127, and the 0x404040 added below raises it to at least
  // 64, so a channel of 0x05 is drawn as 0x45 and the block stays visible on the light page.
  const std::uint32_t accent = seed_of(task.id) & 0x7F7F7FU;
  image.fill_rect(0, 0, 160, 100, 0xF5F5F7U);
  image.fill_rect(0, 0, 160, 14, 0x232F3EU);
  image.fill_rect(8, 22, 56, 56, accent | 0x404040U);
  for (int line = 0; line < 5; ++line)
    image.fill_rect(72, 24 + line * 10, 80 - line * 9, 5, 0xB0B0B8U);
  const std::uint32_t strip = task.status == TaskStatus::Failed ? 0xF43F5EU : 0x10B981U;
  image.fill_rect(0, 90, 160, 10, strip);
  return encode_png(image);
}

std::string har(const Task& task) {
  const std::string started = iso_time(task.started_at.value_or(task.created_at));
  nlohmann::json entries = nlohmann::json::array();
  // Between 3 and 7 entries, fixed by the task id. Entry 0 is the page itself, the only one that
  // shows a failed task's 503; the rest are its assets.
  const int count = 3 + static_cast<int>(seed_of(task.id) % 5);
  for (int i = 0; i < count; ++i) {
    const bool page = i == 0;
    entries.push_back(
        {{"startedDateTime", started},
         {"time", 40 + i * 17},
         {"request",
          {{"method", "GET"},
           {"url", page ? task.target_url : task.target_url + "/asset/" + std::to_string(i)},
           {"httpVersion", "HTTP/1.1"},
           {"headers", nlohmann::json::array()}}},
         {"response",
          {{"status", page && task.status == TaskStatus::Failed ? 503 : 200},
           {"statusText", "OK"},
           {"httpVersion", "HTTP/1.1"},
           {"headers", nlohmann::json::array()},
           {"content",
            {{"size", 1024 * (i + 1)}, {"mimeType", page ? "text/html" : "image/webp"}}}}},
         {"timings", {{"send", 1}, {"wait", 30 + i * 11}, {"receive", 9}}}});
  }
  return nlohmann::json{{"log",
                         {{"version", "1.2"},
                          {"creator", {{"name", "tarvel-agent"}, {"version", "1.8"}}},
                          {"entries", entries}}}}
      .dump(2);
}

// Appends one ustar member: a 512-byte header, the data, and zeros up to the next 512-byte
// boundary. Names longer than 100 bytes are cut.
void tar_member(std::string& out, const std::string& name, const std::string& data, Millis at) {
  std::string header(512, '\0');
  const auto put = [&](std::size_t offset, std::size_t width, const std::string& text) {
    // Replaces exactly as many characters as it writes, so the header stays 512 bytes long and the
    // later offsets stay right.
    header.replace(offset, std::min(text.size(), width), text.substr(0, width));
  };
  // Pads with leading zeros to one digit less than the field holds; the zero-filled header
  // supplies the terminating NUL.
  const auto octal = [](std::uint64_t value, int digits) {
    char buffer[24];
    (void)std::snprintf(buffer, sizeof buffer, "%0*llo", digits,
                        static_cast<unsigned long long>(value));
    return std::string(buffer);
  };
  put(0, 100, name);
  put(100, 8, octal(0644, 7));
  put(108, 8, octal(0, 7));
  put(116, 8, octal(0, 7));
  put(124, 12, octal(data.size(), 11));
  put(136, 12, octal(static_cast<std::uint64_t>(at / 1000), 11));
  // The checksum is defined over the header with its own field read as eight spaces, so they go in
  // before the sum and are overwritten after it.
  put(148, 8, std::string(8, ' '));
  header[156] = '0';
  // The explicit length keeps the NUL that belongs to the magic; a plain literal would end before
  // it.
  put(257, 6, std::string("ustar\0", 6));
  put(263, 2, "00");
  unsigned sum = 0;
  for (const char ch : header)
    sum += static_cast<std::uint8_t>(ch);
  put(148, 8, octal(sum, 6) + std::string(1, '\0') + " ");
  out += header;
  out += data;
  // 700 bytes of data get 324 zeros. The outer modulo makes the padding 0 instead of 512 when the
  // data already fills its last block.
  out.append((512 - data.size() % 512) % 512, '\0');
}

std::string debug_bundle(const Task& task) {
  const Millis at = task.completed_at.value_or(task.created_at);
  std::string out;
  tar_member(out, "screenshot.png", screenshot(task), at);
  tar_member(out, "network.har", har(task), at);
  tar_member(out, "console.log",
             "[" + iso_time(at) + "] error " + task.failure_reason + "\n[" + iso_time(at) +
                 "] info  trace " + task.trace_id + "\n",
             at);
  tar_member(out, "dom.html",
             "<!doctype html><html><body><h1>" + task.target_asin + "</h1></body></html>\n", at);
  tar_member(out, "task.json",
             nlohmann::json{{"id", task.id},
                            {"type", task.type},
                            {"attempt", task.attempt},
                            {"nodeId", task.node_id},
                            {"failureReason", task.failure_reason},
                            {"traceId", task.trace_id}}
                 .dump(2),
             at);
  // Two zero blocks mark the end of a tar archive.
  out.append(1024, '\0');
  return out;
}

}  // namespace

std::string sha256_hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("sha256 failed");
  }
  return hex(digest, size);
}

std::vector<Artifact> artifacts_for(const Task& task, Millis now) {
  std::vector<Artifact> out;
  const auto add = [&](std::string kind, std::string step, std::string status, std::string file,
                       std::string type, std::string content) {
    // Lifetime runs from completion. A running task has no completion time, so its expiry moves
    // along with now.
    const Millis made = task.completed_at.value_or(now);
    // Braced initialisers are evaluated left to right, so the id is built from kind before kind is
    // moved away.
    out.push_back({task.id + ":" + kind, std::move(kind), std::move(step), std::move(status),
                   made + kArtifactLifetime, std::move(file), std::move(type), std::move(content)});
  };
  switch (task.status) {
    case TaskStatus::Pending:
    case TaskStatus::Dispatched:
    case TaskStatus::Cancelled:
      break;
    case TaskStatus::Running:
      add("screenshot", "navigate", "uploading", "screenshot.png", "image/png", {});
      break;
    case TaskStatus::Completed:
      add("screenshot", "extract", "committed", "screenshot.png", "image/png", screenshot(task));
      add("har", "extract", "committed", "network.har", "application/json", har(task));
      break;
    case TaskStatus::Failed: {
      if (!task.started_at)
        break;  // never ran: nothing was captured
      add("screenshot", "failure", "committed", "screenshot.png", "image/png", screenshot(task));
      add("har", "failure", "committed", "network.har", "application/json", har(task));
      // With a 20-second pack time, a task that failed at second 100 shows its bundle as uploading
      // until second 120 and as committed from then on. Without a completion time it stays
      // uploading.
      const bool packed = task.completed_at && now - *task.completed_at >= kBundlePackTime;
      add("debug-bundle", "failure", packed ? "committed" : "uploading",
          task.id + "-debug-bundle.tar", "application/x-tar", packed ? debug_bundle(task) : "");
      break;
    }
  }
  return out;
}

ArtifactSigner::ArtifactSigner() {
  if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1) {
    throw std::runtime_error("no randomness for the artifact signing key");
  }
}

// The newlines keep the parts apart: without them org "ab" with task "c" would sign the same
// message as org "a" with task "bc".
std::string ArtifactSigner::sign(const std::string& org_id, const std::string& task_id,
                                 const std::string& kind) const {
  const std::string message = org_id + '\n' + task_id + '\n' + kind;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &size);
  return hex(mac, size);
}

// Signs the same parts again and compares in constant time. The size test has to come first,
// because CRYPTO_memcmp reads expected.size() bytes from both strings.
bool ArtifactSigner::verify(const std::string& org_id, const std::string& task_id,
                            const std::string& kind, const std::string& signature) const {
  const std::string expected = sign(org_id, task_id, kind);
  return signature.size() == expected.size() &&
         CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}

}  // namespace tarvel::sim::cluster
