/*
 * Starts a child program with a pipe on each standard stream, feeds it, reads its output by line
 * or to the end, and reaps it. The constructor builds the command line and environment block,
 * starts the child and keeps only the parent ends of the pipes. Handles are held as integers in
 * which -1 means closed, so no method closes one twice. Text that arrives beyond the requested
 * line stays in a buffer per stream, which later reads and wait() use first.
 */
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <stdexcept>

#include "platform/win32/win_text.hpp"
#include "support/subprocess.hpp"

namespace tarvel::testing {
namespace {

using platform::win32::wide;

HANDLE handle(std::intptr_t native) {
  return reinterpret_cast<HANDLE>(native);
}

std::intptr_t native(HANDLE h) {
  return reinterpret_cast<std::intptr_t>(h);
}

// One argument as the C runtime's command-line parser will split it again: quotes around it
// when needed, backslashes doubled only where they precede a quote.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument is quoted too, or it would vanish between two spaces.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring out = L"\"";
  for (auto it = arg.begin();; ++it) {
    std::size_t backslashes = 0;
    while (it != arg.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == arg.end()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    // One backslash before a quote gives 1 * 2 + 1 = 3: two stand for the backslash and the third
    // escapes the quote.
    if (*it == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out.push_back(*it);
  }
  out.push_back(L'"');
  return out;
}

// Upper-cased because Windows ignores case in variable names, so Path and PATH match. Searching
// from index 1 makes "=C:=C:\x" yield "=C:" rather than an empty name.
std::wstring name_of(const std::wstring& entry) {
  // Entries such as "=C:=C:\x" (the current folder per drive) start with their separator.
  const auto eq = entry.find(L'=', 1);
  std::wstring name = entry.substr(0, eq);
  for (auto& c : name) {
    c = static_cast<wchar_t>(std::towupper(c));
  }
  return name;
}

// This process's environment with `extra` added, as the block CreateProcessW takes.
std::wstring environment_block(const std::vector<std::string>& extra) {
  std::vector<std::wstring> added;
  for (const auto& e : extra) {
    added.push_back(wide(e));
  }
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* e = strings; *e != L'\0'; e += std::wcslen(e) + 1) {
    const std::wstring entry(e);
    bool replaced = false;
    for (const auto& a : added) {
      replaced = replaced || name_of(a) == name_of(entry);
    }
    if (!replaced) {
      block.append(entry).push_back(L'\0');
    }
  }
  ::FreeEnvironmentStringsW(strings);
  for (const auto& a : added) {
    block.append(a).push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

// A pipe whose child end is inheritable and whose parent end is not.
void make_pipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
  // Both ends start inheritable and the parent's is then taken back. A child holding a copy of the
  // write end of its own input would never see that input end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  ::SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
}

void close(std::intptr_t& h) {
  if (h != -1) {
    ::CloseHandle(handle(h));
    h = -1;
  }
}

void drain(HANDLE from, std::string& into) {
  char chunk[4096];
  DWORD n = 0;
  while (::ReadFile(from, chunk, sizeof chunk, &n, nullptr) && n > 0) {
    into.append(chunk, n);
  }
}

}  // namespace

Subprocess::Subprocess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  HANDLE in_read = nullptr;
  HANDLE in_write = nullptr;
  HANDLE out_read = nullptr;
  HANDLE out_write = nullptr;
  HANDLE err_read = nullptr;
  HANDLE err_write = nullptr;
  make_pipe(in_read, in_write, true);
  make_pipe(out_read, out_write, false);
  make_pipe(err_read, err_write, false);

  std::wstring command_line;
  for (const auto& arg : argv) {
    command_line.append(command_line.empty() ? L"" : L" ").append(quoted(wide(arg)));
  }
  auto block = environment_block(env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION info{};
  // Tests start their children one at a time, so no other child inherits these pipe ends.
  const BOOL started =
      ::CreateProcessW(wide(argv.at(0)).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &info);
  // A started child has its own copies. If this process kept a write end open, reads from the
  // output pipes would never report the end.
  for (HANDLE child_end : {in_read, out_write, err_write}) {
    ::CloseHandle(child_end);
  }
  in_ = native(in_write);
  out_ = native(out_read);
  err_ = native(err_read);
  if (!started) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  ::CloseHandle(info.hThread);
  process_ = native(info.hProcess);
}

Subprocess::~Subprocess() {
  terminate();
  close(in_);
  close(out_);
  close(err_);
}

void Subprocess::close_input(const std::string& text) {
  if (in_ == -1) {
    return;
  }
  DWORD written = 0;
  for (std::size_t done = 0; done < text.size(); done += written) {
    if (!::WriteFile(handle(in_), text.data() + done, static_cast<DWORD>(text.size() - done),
                     &written, nullptr)) {
      break;
    }
  }
  close(in_);
}

std::optional<std::string> Subprocess::read_line(Native stream, std::string& buffer,
                                                 std::chrono::milliseconds timeout) {
  // Anonymous pipes cannot wait with a timeout, so this looks at what has arrived.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Buffered text is searched before the pipe, so a line that has already arrived is returned
    // even after the timeout or the child's exit. From "a\r\nb" this returns "a" and keeps "b".
    if (const auto nl = buffer.find('\n'); nl != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      return line;
    }
    DWORD available = 0;
    if (!::PeekNamedPipe(handle(stream), nullptr, 0, nullptr, &available, nullptr)) {
      return std::nullopt;  // the writing end is closed
    }
    if (available == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return std::nullopt;
      }
      ::Sleep(2);
      continue;
    }
    char chunk[4096];
    DWORD n = 0;
    // Asking for no more than has arrived keeps ReadFile from blocking past the deadline.
    if (!::ReadFile(handle(stream), chunk, std::min<DWORD>(available, sizeof chunk), &n, nullptr)) {
      return std::nullopt;
    }
    buffer.append(chunk, n);
  }
}

std::optional<std::string> Subprocess::read_out_line(std::chrono::milliseconds timeout) {
  return read_line(out_, out_buffer_, timeout);
}

std::optional<std::string> Subprocess::read_err_line(std::chrono::milliseconds timeout) {
  return read_line(err_, err_buffer_, timeout);
}

// Polls with a zero wait. The exit code is handed out once: the handle is closed with it, so later
// calls return nullopt and wait() leaves the status at -1.
std::optional<int> Subprocess::try_wait() {
  if (process_ == -1 || ::WaitForSingleObject(handle(process_), 0) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(handle(process_), &code);
  close(process_);
  return static_cast<int>(code);
}

Finished Subprocess::wait() {
  // The order matters: a child that reads to the end of its input exits only once that is closed,
  // and one blocked on a full output pipe would never exit if the process were waited for before
  // draining.
  close_input();
  Finished done;
  done.out = std::move(out_buffer_);
  done.err = std::move(err_buffer_);
  drain(handle(out_), done.out);
  drain(handle(err_), done.err);
  if (process_ != -1) {
    ::WaitForSingleObject(handle(process_), INFINITE);
    DWORD code = 0;
    done.status = ::GetExitCodeProcess(handle(process_), &code) ? static_cast<int>(code) : -1;
    close(process_);
  }
  return done;
}

void Subprocess::terminate() {
  if (process_ != -1) {
    ::TerminateProcess(handle(process_), 137);
    ::WaitForSingleObject(handle(process_), INFINITE);
    close(process_);
  }
}

}  // namespace tarvel::testing
