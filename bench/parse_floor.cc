// The parse floor of the benchmark: reads NUL-separated file paths on standard input and
// parses each with the tree-sitter grammar its extension selects, doing nothing else. It
// measures what tag placement cannot avoid paying.
#include <tree_sitter/api.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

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

const TSLanguage* language_for(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return nullptr;
  const std::string ext = path.substr(dot + 1);
  if (ext == "rs") return tree_sitter_rust();
  if (ext == "py") return tree_sitter_python();
  if (ext == "cc" || ext == "cpp" || ext == "h" || ext == "hpp" || ext == "c") return tree_sitter_cpp();
  if (ext == "js" || ext == "mjs" || ext == "cjs" || ext == "jsx") return tree_sitter_javascript();
  if (ext == "ts" || ext == "mts" || ext == "cts") return tree_sitter_typescript();
  if (ext == "tsx") return tree_sitter_tsx();
  if (ext == "sh" || ext == "bash") return tree_sitter_bash();
  if (ext == "ps1" || ext == "psm1" || ext == "psd1") return tree_sitter_powershell();
  if (ext == "yml" || ext == "yaml") return tree_sitter_yaml();
  return nullptr;
}

}  // namespace

int main() {
  TSParser* parser = ts_parser_new();
  std::string path;
  unsigned long parsed = 0;
  while (std::getline(std::cin, path, '\0')) {
    const TSLanguage* language = language_for(path);
    if (language == nullptr || !ts_parser_set_language(parser, language)) continue;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TSTree* tree =
        ts_parser_parse_string(parser, nullptr, text.data(), static_cast<uint32_t>(text.size()));
    if (tree != nullptr) {
      ++parsed;
      ts_tree_delete(tree);
    }
  }
  ts_parser_delete(parser);
  std::cout << parsed << " files parsed\n";
  return 0;
}
