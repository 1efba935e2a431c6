// The basic URL parser of the URL Standard, for absolute URLs (no base URL, no state
// override). States and their order follow the standard so the two can be read side by side.

#include <cstddef>

#include "core/url/ascii.hpp"
#include "core/url/host_parser.hpp"
#include "core/url/percent_encoding.hpp"
#include "core/url/url.hpp"

namespace tarvel::url {
namespace {

enum class State {
  scheme_start,
  scheme,
  special_authority_slashes,
  special_authority_ignore_slashes,
  path_or_authority,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// Stands for the end of input; it lies above U+10FFFF, so no decoded code point equals it.
constexpr char32_t kEof = 0xFFFFFFFF;

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") {
    return 80;
  }
  if (scheme == "https" || scheme == "wss") {
    return 443;
  }
  if (scheme == "ftp") {
    return 21;
  }
  return std::nullopt;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) !=
        ascii_lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) {
  return s == "." || iequals(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere.
std::u32string preprocess(std::string_view input) {
  const std::u32string decoded = decode_utf8(input);
  std::size_t begin = 0;
  std::size_t end = decoded.size();
  while (begin < end && decoded[begin] <= 0x20) {
    ++begin;
  }
  while (end > begin && decoded[end - 1] <= 0x20) {
    --end;
  }
  std::u32string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const char32_t c = decoded[i];
    if (c != '\t' && c != '\n' && c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

// A state machine that run() drives: consume() passes the code point at pointer_ to the handler
// for state_, which fills url_ and picks the next state. To have a code point read again by the
// next state, a handler decrements pointer_, since the loop adds one after each step. buffer_ is
// shared by the scheme, authority, host, port, file host and query states, so each has to leave it
// empty for the next. run() moves url_ out, so a Parser serves for one call.
class Parser {
 public:
  explicit Parser(std::u32string input) : input_(std::move(input)) {}

  std::expected<Url, std::string> run() {
    // A state that steps back from the end sees the end again in its successor state.
    for (;; ++pointer_) {
      if (auto step = consume(current()); !step) {
        return std::unexpected(step.error());
      }
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) {
        return std::move(url_);
      }
    }
  }

 private:
  using Step = std::expected<void, std::string>;

  char32_t at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < input_.size()
               ? input_[static_cast<std::size_t>(i)]
               : kEof;
  }
  char32_t current() const { return at(pointer_); }
  bool remaining_starts_with(char32_t c) const { return at(pointer_ + 1) == c; }

  std::vector<std::string>& segments() { return std::get<std::vector<std::string>>(url_.path); }

  static Step fail(const char* why) { return std::unexpected(std::string(why)); }

  Step consume(char32_t c) {
    switch (state_) {
      case State::scheme_start:
        return scheme_start(c);
      case State::scheme:
        return scheme(c);
      case State::special_authority_slashes:
        // This moves to the second slash and the loop moves past it; otherwise stepping back lets
        // the next state read c again, so "http:a" gets through too.
        if (c == '/' && remaining_starts_with('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        state_ = State::special_authority_ignore_slashes;
        return {};
      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state_ = State::authority;
          --pointer_;
        }
        return {};
      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          state_ = State::path;
          --pointer_;
        }
        return {};
      case State::authority:
        return authority(c);
      case State::host:
        return host(c);
      case State::port:
        return port(c);
      case State::file:
        return file(c);
      case State::file_slash:
        if (c == '/' || c == '\\') {
          state_ = State::file_host;
        } else {
          state_ = State::path;
          --pointer_;
        }
        return {};
      case State::file_host:
        return file_host(c);
      case State::path_start:
        path_start(c);
        return {};
      case State::path:
        path(c);
        return {};
      case State::opaque_path:
        opaque_path(c);
        return {};
      case State::query:
        query(c);
        return {};
      case State::fragment:
        if (c != kEof) {
          append_percent_encoded(*url_.fragment, c, EncodeSet::fragment);
        }
        return {};
    }
    return {};
  }

  Step scheme_start(char32_t c) {
    if (!is_ascii_alpha(c)) {
      return fail("not an absolute URL");
    }
    buffer_.push_back(ascii_lower(c));
    state_ = State::scheme;
    return {};
  }

  Step scheme(char32_t c) {
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
      buffer_.push_back(ascii_lower(c));
      return {};
    }
    if (c != ':') {
      return fail("not an absolute URL");
    }
    url_.scheme = to_utf8(buffer_);
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::file;
    } else if (url_.is_special()) {
      state_ = State::special_authority_slashes;
    } else if (remaining_starts_with('/')) {
      state_ = State::path_or_authority;
      ++pointer_;
    } else {
      // Switches the variant to its text form; from here on segments() would throw, and
      // opaque_path() relies on this assignment.
      url_.path = std::string();
      state_ = State::opaque_path;
    }
    return {};
  }

  // Reads ahead to the end of the authority, since only the last '@' separates credentials from
  // host. The text before each '@' goes into the username and password; what follows the last one
  // is left for host() to read again.
  Step authority(char32_t c) {
    if (c == '@') {
      if (at_sign_seen_) {
        // The previous '@' turned out to be part of the credentials: "a@b@c" gives the username
        // "a%40b".
        buffer_.insert(0, U"%40");
      }
      at_sign_seen_ = true;
      for (const char32_t b : buffer_) {
        // Only the first ':' splits name from password, so "u:p:q@" gives the password "p%3Aq".
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_percent_encoded(password_token_seen_ ? url_.password : url_.username, b,
                               EncodeSet::userinfo);
      }
      buffer_.clear();
      return {};
    }
    if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
      if (at_sign_seen_ && buffer_.empty()) {
        return fail("credentials without a host");
      }
      // Goes back over the buffered text, plus one for the loop's increment, so that host() starts
      // right after the last '@' or, without one, at the start of the authority.
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
      return {};
    }
    buffer_.push_back(c);
    return {};
  }

  Step set_host_from_buffer() {
    auto parsed = parse_host(buffer_, !url_.is_special());
    if (!parsed) {
      return std::unexpected(parsed.error());
    }
    url_.host = std::move(*parsed);
    buffer_.clear();
    return {};
  }

  Step host(char32_t c) {
    // Colons inside brackets belong to an IPv6 address: in "[::1]:80" only the last one starts the
    // port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) {
        return fail("missing host");
      }
      if (auto step = set_host_from_buffer(); !step) {
        return step;
      }
      state_ = State::port;
      return {};
    }
    if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
      --pointer_;
      if (url_.is_special() && buffer_.empty()) {
        return fail("missing host");
      }
      if (auto step = set_host_from_buffer(); !step) {
        return step;
      }
      state_ = State::path_start;
      return {};
    }
    if (c == '[') {
      inside_brackets_ = true;
    } else if (c == ']') {
      inside_brackets_ = false;
    }
    buffer_.push_back(c);
    return {};
  }

  Step port(char32_t c) {
    if (is_ascii_digit(c)) {
      buffer_.push_back(c);
      return {};
    }
    if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
      if (!buffer_.empty()) {
        std::uint32_t value = 0;
        for (const char32_t d : buffer_) {
          value = value * 10 + (d - '0');
          // Testing after each digit keeps value small, so a long run of digits cannot wrap round
          // to a valid port; leading zeros change nothing, "00080" being 80.
          if (value > 65535) {
            return fail("port out of range");
          }
        }
        const auto port_number = static_cast<std::uint16_t>(value);
        url_.port =
            port_number == default_port(url_.scheme) ? std::nullopt : std::optional(port_number);
        buffer_.clear();
      }
      state_ = State::path_start;
      --pointer_;
      return {};
    }
    return fail("invalid port");
  }

  Step file(char32_t c) {
    url_.scheme = "file";
    // Empty rather than null, so that href() still writes "//".
    url_.host = "";
    if (c == '/' || c == '\\') {
      state_ = State::file_slash;
    } else {
      state_ = State::path;
      --pointer_;
    }
    return {};
  }

  Step file_host(char32_t c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_.push_back(c);
      return {};
    }
    --pointer_;
    if (is_windows_drive_letter(to_utf8(buffer_))) {
      // "file://c:/" names a drive, not a host: the letter goes on as the first segment.
      path_buffer_ = to_utf8(buffer_);
      buffer_.clear();
      state_ = State::path;
      return {};
    }
    if (buffer_.empty()) {
      url_.host = "";
    } else {
      if (auto step = set_host_from_buffer(); !step) {
        return step;
      }
      if (url_.host == "localhost") {
        url_.host = "";
      }
    }
    state_ = State::path_start;
    return {};
  }

  void path_start(char32_t c) {
    if (url_.is_special()) {
      state_ = State::path;
      if (c != '/' && c != '\\') {
        --pointer_;
      }
    } else if (c == '?') {
      url_.query = "";
      state_ = State::query;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = State::fragment;
    } else if (c != kEof) {
      state_ = State::path;
      if (c != '/') {
        --pointer_;
      }
    }
  }

  void shorten_path() {
    auto& path = segments();
    if (url_.scheme == "file" && path.size() == 1 &&
        is_normalized_windows_drive_letter(path.front())) {
      return;
    }
    if (!path.empty()) {
      path.pop_back();
    }
  }

  // Builds one segment at a time in path_buffer_, already encoded, and settles it at a delimiter.
  // '%' is not encoded, so "%2e" reaches the dot tests as written.
  void path(char32_t c) {
    const bool slash = c == '/' || (url_.is_special() && c == '\\');
    if (c != kEof && !slash && c != '?' && c != '#') {
      append_percent_encoded(path_buffer_, c, EncodeSet::path);
      return;
    }
    if (is_double_dot_segment(path_buffer_)) {
      shorten_path();
      // A final ".." still names a directory, and the empty segment keeps its closing slash:
      // "/a/b/.." becomes "/a/".
      if (!slash) {
        segments().emplace_back();
      }
    } else if (is_single_dot_segment(path_buffer_)) {
      if (!slash) {
        segments().emplace_back();
      }
    } else {
      // Only the first segment can be a drive; '|' is not in the path set, so "C|" arrives here
      // unencoded and becomes "C:".
      if (url_.scheme == "file" && segments().empty() && is_windows_drive_letter(path_buffer_)) {
        path_buffer_[1] = ':';
      }
      segments().push_back(path_buffer_);
    }
    path_buffer_.clear();
    if (c == '?') {
      url_.query = "";
      state_ = State::query;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = State::fragment;
    }
  }

  void opaque_path(char32_t c) {
    auto& path = std::get<std::string>(url_.path);
    if (c == '?') {
      url_.query = "";
      state_ = State::query;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = State::fragment;
    } else if (c == ' ') {
      // A space right before the query or fragment would be lost when either is removed.
      const char32_t next = at(pointer_ + 1);
      path += next == '?' || next == '#' ? "%20" : " ";
    } else if (c != kEof) {
      append_percent_encoded(path, c, EncodeSet::c0_control);
    }
  }

  void query(char32_t c) {
    if (c != '#' && c != kEof) {
      buffer_.push_back(c);
      return;
    }
    // Special schemes also encode the apostrophe, so the set depends on the scheme stored earlier.
    const EncodeSet set = url_.is_special() ? EncodeSet::special_query : EncodeSet::query;
    for (const char32_t b : buffer_) {
      append_percent_encoded(*url_.query, b, set);
    }
    buffer_.clear();
    if (c == '#') {
      url_.fragment = "";
      state_ = State::fragment;
    }
  }

  std::u32string input_;
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::scheme_start;
  Url url_;
  std::u32string buffer_;
  std::string path_buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  // Kept across '@' signs, so that once a ':' was seen, text before a later '@' still goes to the
  // password.
  bool password_token_seen_ = false;
};

}  // namespace

std::expected<Url, std::string> parse(std::string_view input) {
  return Parser(preprocess(input)).run();
}

}  // namespace tarvel::url
