// A throw-away git repository in a temporary directory, for tests that run the real git.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "util/process.h"

namespace quillspan::testing {

class GitRepo {
 public:
  GitRepo() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillspan-changed-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_root = pattern;
    git({"init", "-q", "."});
    git({"config", "user.email", "dev@example.com"});
    git({"config", "user.name", "Dev"});
    git({"config", "commit.gpgsign", "false"});
  }
  GitRepo(const GitRepo&) = delete;
  GitRepo& operator=(const GitRepo&) = delete;
  ~GitRepo() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  const std::string& root() const { return m_root; }
  std::string path(const std::string& relative) const { return m_root + "/" + relative; }

  void write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path file = path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
  }

  void remove(const std::string& relative) const { std::filesystem::remove(path(relative)); }

  // Runs git in the repository; a failure fails the test.
  void git(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"git", "-C", m_root};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = run_process(argv);
    ASSERT_TRUE(r) << r.error().message;
    ASSERT_EQ(r->exit_code, 0) << "git failed: " << r->stderr_bytes;
  }

  void commit_all(const std::string& message) const {
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message});
  }

 private:
  std::string m_root;
};

// Sets PATH for the life of the object (to make git impossible to find), then restores it.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    if (const char* old = ::getenv("PATH")) m_old = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;
  ~ScopedPath() {
    if (m_old) {
      ::setenv("PATH", m_old->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> m_old;
};

}  // namespace quillspan::testing
