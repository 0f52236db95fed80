// Every grammar the syntax index relies on loads into the tree-sitter runtime and parses a
// small sample without an error node.
#include <tree_sitter/api.h>
#include <gtest/gtest.h>

#include <cstring>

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

TEST(Grammars, EveryGrammarLoadsAndParsesASample) {
  struct Case {
    const char* name;
    const TSLanguage* (*language)();
    const char* sample;
  };
  const Case cases[] = {
      {"rust", tree_sitter_rust, "fn main() { let x = 1; }\n"},
      {"python", tree_sitter_python, "def f(x):\n    return x + 1\n"},
      {"cpp", tree_sitter_cpp, "int f(int x) { return x + 1; }\n"},
      {"javascript", tree_sitter_javascript, "function f(x) { return x + 1; }\n"},
      {"typescript", tree_sitter_typescript, "function f(x: number): number { return x; }\n"},
      {"tsx", tree_sitter_tsx, "const a = <div>{x}</div>;\n"},
      {"bash", tree_sitter_bash, "f() { echo \"$1\"; }\n"},
      {"powershell", tree_sitter_powershell, "function Get-X {\n  param($a)\n  Write-Output $a\n}\n"},
      {"yaml", tree_sitter_yaml, "key: value\nlist:\n  - 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSParser* parser = ts_parser_new();
    const TSLanguage* language = c.language();
    const uint32_t abi = ts_language_abi_version(language);
    EXPECT_GE(abi, 13u);
    EXPECT_LE(abi, 15u);
    ASSERT_TRUE(ts_parser_set_language(parser, language));
    TSTree* tree = ts_parser_parse_string(parser, nullptr, c.sample,
                                          static_cast<uint32_t>(std::strlen(c.sample)));
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree)));
    ts_tree_delete(tree);
    ts_parser_delete(parser);
  }
}

}  // namespace
