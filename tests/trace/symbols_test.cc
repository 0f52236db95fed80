#include "trace/symbols.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quillspan {
namespace {

// A temporary repository directory, removed with its contents at the end of the test.
class SymbolRepo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillspan-symbols-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }

  void write(const std::string& path, const std::string& text) {
    const std::filesystem::path full = std::filesystem::path(m_dir) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << text;
  }

  std::string m_dir;
};

ContextFile context_file(std::string path, const std::vector<std::uint64_t>& lines) {
  ContextFile file;
  file.path = std::move(path);
  for (const std::uint64_t line : lines) {
    file.tags.push_back(TagAnnotation{"REQ-A", "impl", std::nullopt, line});
  }
  return file;
}

using Symbols = std::vector<std::optional<std::string>>;

Symbols symbols_of(const ContextFile& file) {
  Symbols symbols;
  for (const TagAnnotation& tag : file.tags) symbols.push_back(tag.enclosing_symbol);
  return symbols;
}

TEST_F(SymbolRepo, ResolvesTheEnclosingDefinitionPerLanguage) {
  write("src/widget.rs",
        "pub struct Widget;\n"                   // 1
        "\n"                                     // 2
        "impl Widget {\n"                        // 3
        "    // [impl->REQ-A]\n"                 // 4: above the method
        "    pub fn draw(&self) {\n"             // 5
        "        let x = 1; // [unit->REQ-A]\n"  // 6: in its body
        "    }\n"                                // 7
        "}\n"                                    // 8
        "\n"                                     // 9
        "mod m {\n"                              // 10
        "    fn f() {}\n"                        // 11
        "    // [doc->REQ-A]\n"                  // 12: after the module's last function
        "}\n");                                  // 13
  write("box.py",
        "class Box:\n"                           // 1
        "    def __init__(self):\n"              // 2
        "        self.w = 1  # [impl->REQ-A]\n"  // 3: inside a method
        "\n"                                     // 4
        "    # [doc->REQ-A]\n"                   // 5: above a decorated method
        "    @property\n"                        // 6
        "    def size(self):\n"                  // 7
        "        return 1\n"                     // 8
        "\n"                                     // 9
        "    LIMIT = 3  # [impl->REQ-A]\n");     // 10: class body after the last method
  write("ui.cpp",
        "namespace ui {\n"         // 1
        "// [impl->REQ-A]\n"       // 2
        "void Widget::draw() {\n"  // 3
        "}\n"                      // 4
        "}\n");                    // 5
  write("config.yaml",
        "server:\n"            // 1
        "  # [impl->REQ-A]\n"  // 2
        "  port: 8080\n");     // 3
  write("consts.rs",
        "// [impl->REQ-A]\n"       // 1: above a constant, code lines below
        "const LIMIT: u32 = 3;\n"  // 2
        "static X: u32 = 1;\n"     // 3
        "fn run() {}\n"            // 4
        "fn a() {\n"               // 5
        "} // [impl->REQ-A]\n"     // 6: closing line, next definition below
        "fn b() {}\n"              // 7
        "\n"                       // 8
        "// [impl->REQ-A]\n"       // 9: only blank and comment lines to the next
        "\n"                       // 10
        "// more words\n"          // 11
        "fn c() {}\n");            // 12

  ChangeContract contract;
  contract.context_files = {
      context_file("box.py", {3, 5, 10}),   context_file("config.yaml", {2}),
      context_file("consts.rs", {1, 6, 9}), context_file("src/widget.rs", {4, 6, 12}),
      context_file("ui.cpp", {2}),
  };
  resolve_tag_symbols(m_dir, {"."}, DiscoveryMode::walk, contract);

  struct Expected {
    std::string path;
    Symbols symbols;
  };
  const Expected expected[] = {
      {"box.py", {"Box.__init__", "Box.size", "Box"}},
      {"config.yaml", {"server.port"}},
      {"consts.rs", {std::nullopt, "a", "c"}},
      {"src/widget.rs", {"Widget::draw", "Widget::draw", std::nullopt}},
      {"ui.cpp", {"ui::Widget::draw"}},
  };
  ASSERT_EQ(contract.context_files.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ContextFile& file = contract.context_files[i];
    SCOPED_TRACE(file.path);
    EXPECT_EQ(file.path, expected[i].path);
    EXPECT_EQ(file.resolution, "syntactic");
    EXPECT_EQ(symbols_of(file), expected[i].symbols);
  }
}

TEST_F(SymbolRepo, UnresolvableFilesStayUnchanged) {
  write("docs/guide.md", "# Guide\n[doc->REQ-A]\n");
  write("spec.tla", "\\* [impl->REQ-A]\n");
  write("bad.rs", "// [impl->REQ-A]\nfn f() {}\n\xFF\n");
  write("broken.py",
        "def ok():\n"                  // 1
        "    pass  # [impl->REQ-A]\n"  // 2
        "\n"                           // 3
        "def broken(:\n");             // 4
  write("stale.rs", "fn f() {}\n// [impl->REQ-A]\nconst X: u8 = 1;\n");

  ChangeContract contract;
  contract.context_files = {
      context_file("docs/guide.md", {2}), context_file("missing.rs", {1}),
      context_file("bad.rs", {1}),        context_file("spec.tla", {1}),
      context_file("broken.py", {2}),     context_file("stale.rs", {2}),
  };
  // A symbol left over from before is replaced, even by "no symbol".
  contract.context_files[5].tags[0].enclosing_symbol = "old";
  resolve_tag_symbols(m_dir, {"."}, DiscoveryMode::walk, contract);

  for (std::size_t i = 0; i < 4; ++i) {
    const ContextFile& file = contract.context_files[i];
    SCOPED_TRACE(file.path);
    EXPECT_EQ(file.resolution, std::nullopt);
    EXPECT_EQ(symbols_of(file), Symbols{std::nullopt});
  }
  // Syntax errors are tolerated: the file is still resolved from the tree it gives.
  EXPECT_EQ(contract.context_files[4].resolution, "syntactic");
  EXPECT_EQ(symbols_of(contract.context_files[4]), Symbols{"ok"});
  EXPECT_EQ(contract.context_files[5].resolution, "syntactic");
  EXPECT_EQ(symbols_of(contract.context_files[5]), Symbols{std::nullopt});
}

}  // namespace
}  // namespace quillspan
