/*
 * Converts between UTF-16 and UTF-8 and words system errors for messages. Both directions call the
 * Windows converter twice, first for the size and then for the text, and failure joins a converted
 * path to the text from error_text.
 */
#include "platform/win32/win_text.hpp"

#include <climits>

namespace tarvel::platform::win32 {

std::string utf8(std::wstring_view text) {
  // The converter rejects a length of 0 and counts in int, so empty and oversized text both give
  // an empty string.
  if (text.empty() || text.size() > INT_MAX) {
    return {};
  }
  const int length = static_cast<int>(text.size());
  // With an explicit length no terminator is counted: a single é is one unit and gives 2 bytes.
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
  }
  return out;
}

std::wstring wide(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) {
    return {};
  }
  const int length = static_cast<int>(text.size());
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), units);
  }
  return out;
}

std::string utf8(const std::filesystem::path& path) {
  // The explicit view picks the overload above; a plain wstring would fit both overloads and be
  // ambiguous.
  return utf8(std::wstring_view(path.native()));
}

std::string error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own block, hence the cast.
  // IGNORE_INSERTS leaves placeholders such as %1 alone, as there are no arguments for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view message(buffer != nullptr ? buffer : L"", length);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.remove_suffix(1);
  }
  // Copied before the block is freed, as message only views it. A code without a description, say
  // 12345, becomes "error 12345".
  std::string text = message.empty() ? "error " + std::to_string(code) : utf8(message);
  ::LocalFree(buffer);
  return text;
}

std::string failure(const std::filesystem::path& path, DWORD code) {
  return utf8(path) + ": " + error_text(code);
}

}  // namespace tarvel::platform::win32
