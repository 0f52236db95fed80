// posix_spawnp-based child processes. Both output pipes are drained with poll so a child
// that fills one pipe while we read the other cannot deadlock. A short standard input is
// written into its pipe whole before the child starts, so it is never waited on either.
// Every step is checked: a capture that could not be completed is an error, never an output.
#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include "util/file.h"

extern char** environ;

namespace quillspan {
namespace {

// Opens a pipe into the two descriptors; the errno of a failure, else 0.
int make_pipe(FileDescriptor& read_end, FileDescriptor& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  read_end = FileDescriptor(fds[0]);
  write_end = FileDescriptor(fds[1]);
  return 0;
}

// The file actions of one spawn, destroyed when they go out of scope.
struct SpawnActions {
  posix_spawn_file_actions_t value{};
  bool initialised = false;
  SpawnActions() = default;
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() {
    if (initialised) posix_spawn_file_actions_destroy(&value);
  }
  int init() {
    const int error = posix_spawn_file_actions_init(&value);
    initialised = error == 0;
    return error;
  }
};

// The failure of a start: out of memory is the run's, not the program's.
Unexpected<ProcessError> not_started(int error) {
  throw_if_out_of_memory(error);
  return unexpected(ProcessError{ProcessError::Kind::not_started, error, os_error_text(error)});
}

// The failure of a started child whose output or end is lost (`what` says which, `error` is
// the errno).
Unexpected<ProcessError> output_lost(std::string_view what, int error) {
  throw_if_out_of_memory(error);
  return unexpected(ProcessError{ProcessError::Kind::output_lost, error,
                                 std::string(what) + os_error_text(error)});
}

// The failure of a child whose output could not be read to its end: it is killed and reaped
// first, so that it can neither block on a full pipe nor be left behind.
Unexpected<ProcessError> output_unread(pid_t pid, int error) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return output_lost("cannot read its output: ", error);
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

void restore_default_child_signal() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  check(::sigaction(SIGCHLD, &action, nullptr) == 0, "SIGCHLD takes its default disposition");
}

bool is_lack_of_resources(int error) {
  return error == EAGAIN || error == ENOMEM || error == EMFILE || error == ENFILE;
}

std::optional<std::string> lost_answer(const Result<ProcessOutput, ProcessError>& run,
                                       std::string_view program) {
  if (run) {
    if (run->exited_normally) return std::nullopt;
    return "killed by " + signal_name(run->signal) + " (signal " + std::to_string(run->signal) +
           ")";
  }
  const ProcessError& error = run.error();
  if (error.kind == ProcessError::Kind::output_lost) return error.message;
  if (is_lack_of_resources(error.os_error)) {
    return "cannot start " + std::string(program) + ": " + error.message;
  }
  return std::nullopt;
}

std::string signal_name(int number) {
  if (const char* abbreviation = ::sigabbrev_np(number)) return "SIG" + std::string(abbreviation);
  return "signal " + std::to_string(number);
}

Result<ProcessOutput, ProcessError> run_process(const std::vector<std::string>& argv,
                                                const EnvOverrides& env, std::string_view input) {
  check(!argv.empty(), "run_process needs a program name");
  check(input.size() <= k_max_process_input, "run_process input larger than a pipe holds");
  FileDescriptor out_read, out_write, err_read, err_write, in_read;
  if (const int error = make_pipe(out_read, out_write)) return not_started(error);
  if (const int error = make_pipe(err_read, err_write)) return not_started(error);
  if (!input.empty()) {
    // An empty pipe takes PIPE_BUF bytes in one write without blocking; closing the write end
    // then leaves the child the input followed by its end.
    FileDescriptor in_write;
    if (const int error = make_pipe(in_read, in_write)) return not_started(error);
    ssize_t written = -1;
    do {
      written = ::write(in_write.get(), input.data(), input.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return not_started(errno);
    check(static_cast<std::size_t>(written) == input.size(), "short write into an empty pipe");
  }

  // The child's standard streams. Each step can fail (for want of memory above all); a child
  // started without one of them would write into this process's own streams.
  SpawnActions actions;
  if (const int error = actions.init()) return not_started(error);
  const int redirect_error =
      input.empty()
          ? posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0)
          : posix_spawn_file_actions_adddup2(&actions.value, in_read.get(), STDIN_FILENO);
  if (redirect_error != 0) return not_started(redirect_error);
  if (const int error =
          posix_spawn_file_actions_adddup2(&actions.value, out_write.get(), STDOUT_FILENO)) {
    return not_started(error);
  }
  if (const int error =
          posix_spawn_file_actions_adddup2(&actions.value, err_write.get(), STDERR_FILENO)) {
    return not_started(error);
  }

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
  // The spawn maps a stack for the child; without the memory for it no program can be run.
  if (const int error =
          ::posix_spawnp(&pid, args[0], &actions.value, nullptr, args.data(), child_env)) {
    return not_started(error);
  }
  // Only the child keeps the ends it writes to (and reads from), so that each pipe's end is
  // seen once the child is done.
  in_read = FileDescriptor();
  out_write = FileDescriptor();
  err_write = FileDescriptor();

  // Both pipes are read to their ends. Should a poll or a read fail, the output is incomplete:
  // the child is killed (it could block for ever on a full pipe) and reaped, and nothing it
  // wrote is returned.
  ProcessOutput result;
  pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
  std::string* sinks[2] = {&result.stdout_bytes, &result.stderr_bytes};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return output_unread(pid, errno);
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        fds[i].fd = -1;
        --open_count;
      } else if (errno != EINTR) {
        return output_unread(pid, errno);
      }
    }
  }

  // A wait that fails leaves nothing to kill: the pid is no longer this process's child (the
  // kernel reaped it by itself, as it does while SIGCHLD is ignored) and may name another
  // process by now, so it is never signalled.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    return output_lost("cannot wait for it to end: ", errno);
  }
  if (WIFEXITED(status)) {
    result.exited_normally = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace quillspan
