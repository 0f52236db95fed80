// The parse floor of the benchmark: reads NUL-separated file paths on standard input and
// parses each with the tree-sitter grammar its extension selects, doing nothing else. It
// measures what tag placement cannot avoid paying: one read of each file into a buffer
// reused from file to file, one parser reused from file to file, the parse and the tree's
// deletion.
#include <fcntl.h>
#include <sys/stat.h>
#include <tree_sitter/api.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_bash();
const TSLanguage* tree_sitter_powershell();
const TSLanguage* tree_sitter_yaml();
}

namespace {

struct Grammar {
  std::string_view extension;
  const TSLanguage* (*language)();
};

// The extensions quillspan parses with a tree-sitter grammar (CMake goes through its own
// parser and is left out).
constexpr Grammar k_grammars[] = {
    {"rs", tree_sitter_rust},         {"py", tree_sitter_python},
    {"c", tree_sitter_cpp},           {"h", tree_sitter_cpp},
    {"cc", tree_sitter_cpp},          {"hh", tree_sitter_cpp},
    {"cpp", tree_sitter_cpp},         {"cxx", tree_sitter_cpp},
    {"c++", tree_sitter_cpp},         {"hpp", tree_sitter_cpp},
    {"hxx", tree_sitter_cpp},         {"h++", tree_sitter_cpp},
    {"js", tree_sitter_javascript},   {"jsx", tree_sitter_javascript},
    {"mjs", tree_sitter_javascript},  {"cjs", tree_sitter_javascript},
    {"ts", tree_sitter_typescript},   {"mts", tree_sitter_typescript},
    {"cts", tree_sitter_typescript},  {"tsx", tree_sitter_tsx},
    {"sh", tree_sitter_bash},         {"bash", tree_sitter_bash},
    {"ps1", tree_sitter_powershell},  {"psm1", tree_sitter_powershell},
    {"psd1", tree_sitter_powershell}, {"yml", tree_sitter_yaml},
    {"yaml", tree_sitter_yaml},
};

const TSLanguage* language_for(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return nullptr;
  const std::string_view extension = std::string_view(path).substr(dot + 1);
  for (const Grammar& grammar : k_grammars) {
    if (grammar.extension == extension) return grammar.language();
  }
  return nullptr;
}

// Reads the whole file into `buffer`; false when it cannot be read.
bool read_file(const std::string& path, std::vector<char>& buffer, std::size_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  size = 0;
  if (ok) {
    buffer.resize(std::max(buffer.size(), static_cast<std::size_t>(info.st_size) + 1));
    while (true) {
      if (size == buffer.size()) buffer.resize(buffer.size() * 2);
      const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
      if (got <= 0) {
        ok = got == 0;
        break;
      }
      size += static_cast<std::size_t>(got);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

int main() {
  TSParser* parser = ts_parser_new();
  std::vector<char> buffer;
  std::string path;
  unsigned long parsed = 0;
  while (std::getline(std::cin, path, '\0')) {
    const TSLanguage* language = language_for(path);
    if (language == nullptr || !ts_parser_set_language(parser, language)) continue;
    std::size_t size = 0;
    if (!read_file(path, buffer, size)) continue;
    TSTree* tree =
        ts_parser_parse_string(parser, nullptr, buffer.data(), static_cast<std::uint32_t>(size));
    if (tree != nullptr) {
      ++parsed;
      ts_tree_delete(tree);
    }
  }
  ts_parser_delete(parser);
  std::cout << parsed << " files parsed\n";
  return 0;
}
