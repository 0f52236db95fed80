// Glob patterns matched against whole "/"-separated relative paths: "?" and "*" match any
// character ("/" included), "**" as a whole component matches zero or more components,
// "[set]" and "[!set]" match one character in or outside a set of characters and ranges.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillspan {

class GlobPattern {
 public:
  // Compiles `pattern`; none when it holds a run of three or more "*", a "**" that is not a
  // whole path component, or a "[" that does not open a complete bracket expression.
  static std::optional<GlobPattern> compile(std::string_view pattern);

  // True when the pattern matches the whole of `path`, case-sensitively. Characters are
  // UTF-8 code points; "*" and "?" match "/" and a leading "." like any other character.
  bool matches(std::string_view path) const;

  // The text the pattern was compiled from.
  const std::string& text() const { return m_text; }

 private:
  enum class TokenKind : unsigned char {
    literal,         // one code point, `lo`
    any_char,        // "?"
    any_sequence,    // "*", or a "**" that ends the pattern
    any_components,  // "**/": empty, or any text that ends right after a "/"
    char_set,        // "[...]": ranges [m_ranges + first, + count), negated when `negated`
  };
  struct Token {
    TokenKind kind;
    bool negated = false;
    char32_t lo = 0;
    std::size_t first = 0;
    std::size_t count = 0;
  };
  struct Range {
    char32_t lo;
    char32_t hi;
  };

  bool matches_one(const Token& token, char32_t c) const;

  std::string m_text;
  std::vector<Token> m_tokens;
  std::vector<Range> m_ranges;
};

}  // namespace quillspan
