#include "platform/thread_name.hpp"

#include <windows.h>

#include "platform/win32/win_text.hpp"

namespace tarvel::platform {
namespace {

// The same limit as on Linux, so a name reads alike in every log; cut on a character boundary.
constexpr std::size_t kMaxNameBytes = 15;

std::string_view cut(std::string_view name) {
  if (name.size() <= kMaxNameBytes) {
    return name;
  }
  std::size_t end = kMaxNameBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
    --end;
  }
  return name.substr(0, end);
}

// Thread descriptions arrived with Windows 10 1607 and are missing from older mingw headers,
// so both calls are looked up at run time; without them names are simply not kept.
using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <typename Function>
Function kernel_function(const char* name) {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  FARPROC found = kernel != nullptr ? ::GetProcAddress(kernel, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

}  // namespace

void set_current_thread_name(std::string_view name) {
  static const auto set_description = kernel_function<SetDescription>("SetThreadDescription");
  if (set_description == nullptr) {
    return;
  }
  const std::wstring text = win32::wide(cut(name));
  (void)set_description(::GetCurrentThread(), text.c_str());
}

std::string current_thread_name() {
  static const auto get_description = kernel_function<GetDescription>("GetThreadDescription");
  wchar_t* description = nullptr;
  if (get_description == nullptr || FAILED(get_description(::GetCurrentThread(), &description)) ||
      description == nullptr) {
    return {};
  }
  std::string name = win32::utf8(std::wstring_view(description));
  ::LocalFree(description);
  return name;
}

}  // namespace tarvel::platform
