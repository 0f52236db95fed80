// posix_spawnp-based child processes. Both output pipes are drained with poll so a child
// that fills one pipe while we read the other cannot deadlock. A short standard input is
// written into its pipe whole before the child starts, so it is never waited on either.
#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

extern char** environ;

namespace quillspan {
namespace {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }
  int get() const { return m_fd; }
  void reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd;
};

Result<void> make_pipe(FileDescriptor& read_end, FileDescriptor& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return unexpected(os_error_text(errno));
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return {};
}

// The child's environment: ours, with `overrides` replacing or adding entries.
std::vector<std::string> build_environment(const EnvOverrides& overrides) {
  std::vector<std::string> entries;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : overrides) {
      if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
          entry[name.size()] == '=') {
        replaced = true;
        break;
      }
    }
    if (!replaced) entries.emplace_back(entry);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

std::string os_error_text(int code) {
  char buffer[256];
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

Result<ProcessOutput> run_process(const std::vector<std::string>& argv, const EnvOverrides& env,
                                  std::string_view input) {
  check(!argv.empty(), "run_process needs a program name");
  check(input.size() <= k_max_process_input, "run_process input larger than a pipe holds");
  FileDescriptor out_read, out_write, err_read, err_write, in_read;
  if (auto r = make_pipe(out_read, out_write); !r) return unexpected(r.error());
  if (auto r = make_pipe(err_read, err_write); !r) return unexpected(r.error());
  if (!input.empty()) {
    // An empty pipe takes PIPE_BUF bytes in one write without blocking; closing the write end
    // then leaves the child the input followed by its end.
    FileDescriptor in_write;
    if (auto r = make_pipe(in_read, in_write); !r) return unexpected(r.error());
    ssize_t written = -1;
    do {
      written = ::write(in_write.get(), input.data(), input.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return unexpected(os_error_text(errno));
    check(static_cast<std::size_t>(written) == input.size(), "short write into an empty pipe");
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in_read.get(), STDIN_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), STDERR_FILENO);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::vector<std::string> env_entries;
  std::vector<char*> env_ptrs;
  char** child_env = environ;
  if (!env.empty()) {
    env_entries = build_environment(env);
    for (auto& e : env_entries) env_ptrs.push_back(e.data());
    env_ptrs.push_back(nullptr);
    child_env = env_ptrs.data();
  }

  pid_t pid = 0;
  const int spawn_error =
      ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), child_env);
  posix_spawn_file_actions_destroy(&actions);
  // The spawn maps a stack for the child; without the memory for it no program can be run.
  if (spawn_error == ENOMEM) throw std::bad_alloc();
  if (spawn_error != 0) return unexpected(os_error_text(spawn_error));
  in_read.reset();
  out_write.reset();
  err_write.reset();

  ProcessOutput result;
  pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
  std::string* sinks[2] = {&result.stdout_bytes, &result.stderr_bytes};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return unexpected(os_error_text(errno));
  }
  if (WIFEXITED(status)) {
    result.exited_normally = true;
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace quillspan
