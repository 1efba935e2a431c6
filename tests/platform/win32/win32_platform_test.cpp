#include <windows.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/cli_config/cli_config.hpp"
#include "core/session/session_paths.hpp"
#include "platform/file_lock.hpp"
#include "platform/file_replace.hpp"
#include "platform/private_file.hpp"
#include "platform/program_environment.hpp"
#include "platform/user_dirs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tarvel;

// A fresh folder with a non-ASCII name below the temporary folder, removed afterwards.
class Win32Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (L"tarvel-测试-Ünïcode-" + std::to_wstring(::GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

// Entries of the access list on `path`: (SID text, allowed mask), plus whether it is protected
// from inheriting its parent's entries.
struct AccessList {
  std::vector<std::pair<std::wstring, ACCESS_MASK>> allowed;
  bool protected_from_parent = false;
};

AccessList access_list(const fs::path& path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  AccessList result;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
    ADD_FAILURE() << "no access list on " << path.string();
    return result;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  result.protected_from_parent = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
    void* entry = nullptr;
    ::GetAce(acl, i, &entry);
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
      continue;
    }
    wchar_t* text = nullptr;
    ::ConvertSidToStringSidW(&allowed->SidStart, &text);
    result.allowed.emplace_back(text, allowed->Mask);
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return result;
}

std::ostream& operator<<(std::ostream& out, const AccessList& list) {
  for (const auto& [sid, mask] : list.allowed) {
    out << std::filesystem::path(sid).string() << "=" << std::hex << mask << std::dec << " ";
  }
  return out << (list.protected_from_parent ? "protected" : "inheriting");
}

std::wstring current_user_sid() {
  HANDLE token = nullptr;
  ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  ::CloseHandle(token);
  wchar_t* text = nullptr;
  ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text);
  std::wstring sid = text;
  ::LocalFree(text);
  return sid;
}

// Wine keeps no access lists of its own: it turns the list a file is created with into Unix
// mode bits and, when asked, describes those bits as entries for SYSTEM, the owner and
// Everyone, never marked as protected from the parent. Under Wine the tests therefore check
// that translation: nobody but the user and SYSTEM may do anything with the file.
bool running_under_wine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void expect_only_current_user(const AccessList& list) {
  SCOPED_TRACE(::testing::PrintToString(list));
  if (running_under_wine()) {
    for (const auto& [sid, mask] : list.allowed) {
      EXPECT_TRUE(sid == current_user_sid() || sid == L"S-1-5-18");
    }
    return;
  }
  EXPECT_TRUE(list.protected_from_parent);
  ASSERT_EQ(list.allowed.size(), 1U);
  EXPECT_EQ(list.allowed[0].first, current_user_sid());
  EXPECT_EQ(list.allowed[0].second & FILE_ALL_ACCESS, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
}

TEST_F(Win32Platform, NonAsciiPathsWorkThroughEveryCall) {
  const fs::path nested = dir_ / L"运行时" / L"ßub";
  ASSERT_TRUE(platform::create_private_directories(nested));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(platform::check_private_directory(nested));

  const fs::path file = nested / L"会话.json";
  ASSERT_TRUE(platform::write_private_file(file, "{\"a\":1}"));
  ASSERT_TRUE(platform::append_private_file(file, "\n"));
  EXPECT_EQ(platform::read_regular_file(file, 1024).value_or(""), "{\"a\":1}\n");

  const fs::path next = nested / L"新.tmp";
  ASSERT_TRUE(platform::write_private_file(next, "new"));
  ASSERT_TRUE(platform::replace_file(next, file));
  EXPECT_EQ(platform::read_regular_file(file, 1024).value_or(""), "new");
  EXPECT_FALSE(fs::exists(next));

  auto lock = platform::FileLock::try_lock(nested / L"锁.lock");
  ASSERT_TRUE(lock) << lock.error();
  // Errors name the path in UTF-8.
  const auto second = platform::FileLock::try_lock(nested / L"锁.lock");
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().find("\xE9\x94\x81.lock"), std::string::npos) << second.error();
}

TEST_F(Win32Platform, CreatedFilesAndFoldersAreForTheCurrentUserOnly) {
  const fs::path folder = dir_ / L"私有";
  ASSERT_TRUE(platform::create_private_directories(folder));
  const fs::path file = folder / L"session.json";
  ASSERT_TRUE(platform::write_private_file(file, "x"));
  const fs::path lock_file = folder / L"session.lock";
  ASSERT_TRUE(platform::FileLock::try_lock(lock_file));
  const fs::path log = folder / L"audit.jsonl";
  ASSERT_TRUE(platform::append_private_file(log, "x"));

  for (const auto& path : {folder, file, lock_file, log}) {
    SCOPED_TRACE(path.string());
    expect_only_current_user(access_list(path));
  }
}

TEST_F(Win32Platform, RewritingAnExistingFileNarrowsItsAccessList) {
  const fs::path file = dir_ / L"shared.json";
  {
    // Everyone may read and write it, as a careless tool might leave it (under Wine: the file
    // becomes world-readable).
    PSECURITY_DESCRIPTOR open = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &open, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, open, FALSE};
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ::LocalFree(open);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ::CloseHandle(handle);
  }
  ASSERT_GT(access_list(file).allowed.size(), 2U) << access_list(file);
  ASSERT_TRUE(platform::write_private_file(file, "secret"));
  if (running_under_wine()) {
    // Wine 8 accepts the new list on the open handle but leaves the file's mode bits as they
    // were, so the narrowing cannot be seen there.
    GTEST_SKIP() << "Wine does not apply an access list set through a file handle";
  }
  expect_only_current_user(access_list(file));
}

TEST_F(Win32Platform, FolderWritableByOthersIsRefused) {
  const fs::path folder = dir_ / L"open";
  PSECURITY_DESCRIPTOR open = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, open, FALSE};
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), &attributes));
  ::LocalFree(open);
  if (running_under_wine()) {
    // Wine grants Everyone at most read and traverse on a folder, whatever the list asks.
    GTEST_SKIP() << "Wine cannot give others write access to a folder";
  }

  const auto checked = platform::check_private_directory(folder);
  ASSERT_FALSE(checked) << access_list(folder);
  EXPECT_NE(checked.error().find("others may write to it"), std::string::npos) << checked.error();

  ASSERT_TRUE(platform::write_private_file(dir_ / L"plain", "x"));
  EXPECT_FALSE(platform::check_private_directory(dir_ / L"plain"));
  EXPECT_FALSE(platform::check_private_directory(dir_ / L"missing"));
}

TEST_F(Win32Platform, FoldersAreRefusedWhereFilesAreExpected) {
  const fs::path folder = dir_ / L"sub";
  fs::create_directories(folder);
  const auto read = platform::read_regular_file(folder, 1024);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, platform::ReadFailure::refused);
  EXPECT_FALSE(platform::write_private_file(folder, "x"));
  EXPECT_FALSE(platform::FileLock::try_lock(folder));
  EXPECT_EQ(platform::read_regular_file(dir_ / L"none", 1024).error().kind,
            platform::ReadFailure::missing);
}

TEST(Win32ProfileFolder, IsTheKnownFolderAndHoldsTheRuntimeDirectory) {
  wchar_t* known = nullptr;
  ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &known)));
  const fs::path profile(known);
  ::CoTaskMemFree(known);

  EXPECT_EQ(platform::home_directory(), profile);

  // Without the override the session store lives below the profile folder.
  const char* saved = std::getenv("TARVEL_SESSION_RUNTIME_DIR");
  const std::optional<std::string> original =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  ::SetEnvironmentVariableW(L"TARVEL_SESSION_RUNTIME_DIR", nullptr);
  ::_putenv("TARVEL_SESSION_RUNTIME_DIR=");
  EXPECT_EQ(session::session_runtime_dir(), profile / ".tarvel" / "runtime");
  if (original) {
    ::_putenv_s("TARVEL_SESSION_RUNTIME_DIR", original->c_str());
  }
}

// Values Windows holds in UTF-16 reach the program whole, not through the ANSI code page.
TEST(Win32Environment, OverridesKeepNonAsciiCharacters) {
  const fs::path runtime = L"C:\\用户\\Ünï\\运行";
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TARVEL_SESSION_RUNTIME_DIR", runtime.c_str()));
  EXPECT_EQ(session::session_runtime_dir(), runtime);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TARVEL_SESSION_RUNTIME_DIR", L""));
  EXPECT_EQ(session::session_runtime_dir(), fs::path("."));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TARVEL_SESSION_RUNTIME_DIR", nullptr));
  EXPECT_NE(session::session_runtime_dir(), fs::path("."));

  const auto saved_home = platform::environment_variable("HOME");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"HOME", L"D:\\张三"));
  EXPECT_EQ(cli_config::cli_config_path_from_environment(),
            fs::path(L"D:\\张三\\.tarvel\\config.json"));
  ::SetEnvironmentVariableW(L"HOME",
                            saved_home ? platform::path_from_utf8(*saved_home).c_str() : nullptr);
}

}  // namespace
