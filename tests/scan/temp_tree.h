// A temporary directory tree for discovery tests, removed (permissions restored first)
// when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/process.h"

namespace quillspan::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillspan-scan-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    // The canonical form, as the run step hands it to discovery.
    m_root = std::filesystem::canonical(pattern).string();
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_root, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory() && !it->is_symlink()) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(m_root.c_str(), 0755);
    std::filesystem::remove_all(m_root, ec);
  }

  const std::string& root() const { return m_root; }
  std::string path(const std::string& relative) const { return m_root + "/" + relative; }

  // Writes `content` to `relative`, creating its directories.
  void write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path file = path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
  }

  void mkdir(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
  }

  void symlink(const std::string& target, const std::string& relative) const {
    ASSERT_EQ(::symlink(target.c_str(), path(relative).c_str()), 0);
  }

  // Runs git in the tree with a fixed identity; fails the test when git fails.
  void git(std::vector<std::string> args) const {
    std::vector<std::string> argv{"git",
                                  "-C",
                                  m_root,
                                  "-c",
                                  "user.name=Test",
                                  "-c",
                                  "user.email=test@example.com",
                                  "-c",
                                  "commit.gpgsign=false"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto out = run_process(argv);
    ASSERT_TRUE(out.has_value()) << out.error().message;
    ASSERT_EQ(out->exit_code, 0) << out->stderr_bytes;
  }

 private:
  std::string m_root;
};

inline bool have_git() {
  const auto out = run_process({"git", "--version"});
  return out.has_value() && out->exit_code == 0;
}

}  // namespace quillspan::testing
