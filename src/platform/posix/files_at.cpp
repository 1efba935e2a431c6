/*
 * Opens, checks, reads, writes and appends to files relative to a directory descriptor, and turns
 * errno values into messages. The read, write and append operations all start in open_regular,
 * which hands over an open descriptor that the caller must close on each way out. write_all then
 * does the writing for both the truncating and the appending operation. `name` is what the system
 * opens, while the path beside it only appears in messages. Calls share no state, and errors come
 * back as values.
 */
#include "platform/posix/files_at.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tarvel::platform::posix {
namespace {

std::string errno_text(int err) {
  return std::generic_category().message(err);
}

// Opens `file` without following a link at its name and without blocking on a pipe (opening a
// pipe for writing with no reader fails, for reading it returns at once), and refuses anything
// but a regular file.
std::expected<int, ReadError> open_regular(int dir_fd, const char* name,
                                           const std::filesystem::path& file, int flags) {
  // The mode 0600 matters only when `flags` holds O_CREAT and the file is new; an existing file
  // keeps its mode here.
  const int fd = ::openat(dir_fd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    // O_NOFOLLOW reports a link at the name as ELOOP, so that counts as refused; ENOENT gets its
    // own kind so a reader can tell an absent file from a failing one.
    const auto kind = err == ENOENT  ? ReadFailure::missing
                      : err == ELOOP ? ReadFailure::refused
                                     : ReadFailure::failed;
    return std::unexpected(ReadError{
        kind, err == ELOOP ? file.string() + ": is a symbolic link" : failure(file, err)});
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(ReadError{ReadFailure::failed, failure(file, err)});
  }
  // The type is taken from the open descriptor, so renaming something else to this name afterwards
  // cannot change the answer.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(ReadError{ReadFailure::refused, file.string() + ": not a regular file"});
  }
  return fd;
}

// write() may take fewer bytes than offered, so the loop moves on by what was taken: of 10000
// bytes with 4096 taken, 5904 remain, starting at data + 4096. Empty content makes no call and
// succeeds. On an error the bytes already written stay, and the caller still has to close `fd`.
std::expected<void, std::string> write_all(int fd, std::string_view content) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      return std::unexpected(errno_text(errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::string failure(const std::filesystem::path& shown, int err) {
  return shown.string() + ": " + errno_text(err);
}

std::expected<void, std::string> check_private_status(const struct stat& st,
                                                      const std::filesystem::path& shown) {
  if (!S_ISDIR(st.st_mode)) {
    return std::unexpected(failure(shown, ENOTDIR));
  }
  if (st.st_uid != ::geteuid()) {
    return std::unexpected(shown.string() + ": belongs to another user (uid " +
                           std::to_string(st.st_uid) + "); it must be your own directory");
  }
  // Only the two write bits count: 0755 & 0022 is 0 and passes, 0775 & 0022 leaves 0020 and is
  // refused.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected(shown.string() +
                           ": others may write to it; allow only yourself (chmod 700)");
  }
  return {};
}

std::expected<void, std::string> write_private_file_at(int dir_fd, const char* name,
                                                       const std::filesystem::path& file,
                                                       std::string_view content) {
  // Truncated only once it is known to be a regular file of ours to replace.
  const auto opened = open_regular(dir_fd, name, file, O_WRONLY | O_CREAT);
  if (!opened) {
    return std::unexpected(opened.error().text);
  }
  const int fd = *opened;
  // `err` is passed by value, so the close() here cannot overwrite the errno being reported.
  auto fail = [&](int err) -> std::expected<void, std::string> {
    ::close(fd);
    return std::unexpected(failure(file, err));
  };
  // An existing file may have a wider mode, so it is narrowed before any new content goes in.
  if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
    return fail(errno);
  }
  if (auto written = write_all(fd, content); !written) {
    ::close(fd);
    return std::unexpected(file.string() + ": " + written.error());
  }
  if (::fsync(fd) != 0) {
    return fail(errno);
  }
  // close() can still report a write error, so success is claimed only after it.
  if (::close(fd) != 0) {
    return std::unexpected(failure(file, errno));
  }
  return {};
}

std::expected<void, std::string> append_private_file_at(int dir_fd, const char* name,
                                                        const std::filesystem::path& file,
                                                        std::string_view content) {
  // O_APPEND puts each write at the current end of the file. Unlike the truncating write, this
  // leaves an existing file's mode alone and does not flush.
  const auto opened = open_regular(dir_fd, name, file, O_WRONLY | O_CREAT | O_APPEND);
  if (!opened) {
    return std::unexpected(opened.error().text);
  }
  const int fd = *opened;
  auto written = write_all(fd, content);
  // close() stands first in the condition so that it runs even after a failed write; the write
  // error is then the one reported.
  if (::close(fd) != 0 && written) {
    return std::unexpected(failure(file, errno));
  }
  if (!written) {
    return std::unexpected(file.string() + ": " + written.error());
  }
  return {};
}

std::expected<std::string, ReadError> read_regular_file_at(int dir_fd, const char* name,
                                                           const std::filesystem::path& file,
                                                           std::size_t max_bytes) {
  const auto opened = open_regular(dir_fd, name, file, O_RDONLY);
  if (!opened) {
    return std::unexpected(opened.error());
  }
  const int fd = *opened;
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      const int err = errno;
      ::close(fd);
      return std::unexpected(ReadError{ReadFailure::failed, failure(file, err)});
    }
    if (n == 0) {
      break;
    }
    // Checked before appending, so `text` never grows past the limit: with max_bytes 20000, a
    // first read of 16384 fits and a further 4000 would make 20384, which is refused. Exactly
    // max_bytes passes. Counting the bytes read also catches a file that grows meanwhile.
    if (text.size() + static_cast<std::size_t>(n) > max_bytes) {
      ::close(fd);
      return std::unexpected(
          ReadError{ReadFailure::refused,
                    file.string() + ": larger than " + std::to_string(max_bytes) + " bytes"});
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace tarvel::platform::posix
