// Failures of the machine made on demand: a seccomp filter that makes chosen system calls of
// this process (and of every process it starts afterwards) fail with a chosen errno, so that
// a test can see what the code does when the kernel refuses it memory, processes or I/O, or
// that ends the process at a call that must not be made.
// Install it only in a child process that ends right after the operation under test.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillspan::testing {

#if defined(__x86_64__)
inline constexpr std::uint32_t k_audit_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr std::uint32_t k_audit_arch = AUDIT_ARCH_AARCH64;
#else
inline constexpr std::uint32_t k_audit_arch = 0;
#endif

// One system call to make fail: its number, the errno it returns, and optionally the least
// first argument (a file descriptor) for which it fails; below that it runs as usual.
struct FailingCall {
  long number;
  int error;
  std::optional<std::uint32_t> from_first_argument;
};

namespace detail {

// Installs a filter whose answer to a call matching `calls[i]` is `answers[i]`; every other
// call is allowed. False when the kernel refuses the filter (or the architecture has no known
// call numbers).
inline bool install_filter(const std::vector<FailingCall>& calls,
                           const std::vector<std::uint32_t>& answers) {
  if (k_audit_arch == 0) return false;
  const auto statement = [](std::uint16_t code, std::uint32_t k) -> sock_filter {
    return {code, 0, 0, k};
  };
  const auto jump = [](std::uint16_t test, std::uint32_t k, std::uint8_t if_true,
                       std::uint8_t if_false) -> sock_filter {
    return {static_cast<std::uint16_t>(BPF_JMP | test | BPF_K), if_true, if_false, k};
  };
  const auto load = static_cast<std::uint16_t>(BPF_LD | BPF_W | BPF_ABS);
  const auto give = static_cast<std::uint16_t>(BPF_RET | BPF_K);
  std::vector<sock_filter> program = {
      statement(load, offsetof(seccomp_data, arch)),
      jump(BPF_JEQ, k_audit_arch, 1, 0),
      statement(give, SECCOMP_RET_ALLOW),
  };
  // Each call is a block that loads the call number (and the low word of the first argument)
  // afresh, gives its answer on a match and otherwise falls through to the next block.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const FailingCall& call = calls[i];
    program.push_back(statement(load, offsetof(seccomp_data, nr)));
    if (call.from_first_argument) {
      program.push_back(jump(BPF_JEQ, static_cast<std::uint32_t>(call.number), 0, 3));
      program.push_back(statement(load, offsetof(seccomp_data, args[0])));
      program.push_back(jump(BPF_JGE, *call.from_first_argument, 0, 1));
    } else {
      program.push_back(jump(BPF_JEQ, static_cast<std::uint32_t>(call.number), 0, 1));
    }
    program.push_back(statement(give, answers[i]));
  }
  program.push_back(statement(give, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace detail

// Makes every later call that matches one of `calls` fail; false when the kernel refuses the
// filter (or the architecture has no known call numbers).
inline bool fail_system_calls(const std::vector<FailingCall>& calls) {
  std::vector<std::uint32_t> answers;
  for (const FailingCall& call : calls) {
    answers.push_back(SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(call.error));
  }
  return detail::install_filter(calls, answers);
}

// Makes the process die of SIGSYS at its first call of one of `numbers`, so that a test sees a
// call that must not be made at all; false when the kernel refuses the filter.
inline bool forbid_system_calls(const std::vector<long>& numbers) {
  std::vector<FailingCall> calls;
  for (const long number : numbers) calls.push_back({number, 0, std::nullopt});
  return detail::install_filter(calls,
                                std::vector<std::uint32_t>(calls.size(), SECCOMP_RET_KILL_PROCESS));
}

}  // namespace quillspan::testing
