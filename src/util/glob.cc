// Glob patterns: compiled into a flat token list, matched left to right with one
// backtracking point (the last star met). Every star kind here may end at a position that
// depends on the text alone, never on where the star began, so remembering only the last
// star is exact and a match costs at most pattern length times path length steps.
#include "util/glob.h"

#include "util/utf8.h"

namespace quillspan {
namespace {

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::decode_at(text, i);
    out.push_back(d.code_point);
    i += d.length;
  }
  return out;
}

}  // namespace

std::optional<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  GlobPattern result;
  result.m_text = std::string(pattern);
  const std::vector<char32_t> cps = code_points(pattern);
  const std::size_t n = cps.size();
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = cps[i];
    if (c == U'*') {
      std::size_t run = 0;
      while (i + run < n && cps[i + run] == U'*') ++run;
      if (run >= 3) return std::nullopt;
      if (run == 1) {
        result.m_tokens.push_back({TokenKind::any_sequence});
        i += 1;
        continue;
      }
      // "**" must be a whole component: at the start or after "/", and then "/" or the end.
      const bool starts_component = i == 0 || cps[i - 1] == U'/';
      const std::size_t after = i + 2;
      if (!starts_component) return std::nullopt;
      if (after == n) {
        result.m_tokens.push_back({TokenKind::any_sequence});
        i = after;
      } else if (cps[after] == U'/') {
        result.m_tokens.push_back({TokenKind::any_components});
        i = after + 1;
      } else {
        return std::nullopt;
      }
      continue;
    }
    if (c == U'?') {
      result.m_tokens.push_back({TokenKind::any_char});
      ++i;
      continue;
    }
    if (c == U'[') {
      // The first character of the set may be "]" itself, so the closing "]" is searched
      // from the second set character on.
      const bool negated = i + 1 < n && cps[i + 1] == U'!';
      const std::size_t set_begin = i + (negated ? 2 : 1);
      std::size_t close = set_begin + 1;
      while (close < n && cps[close] != U']') ++close;
      if (close >= n) return std::nullopt;
      Token token{TokenKind::char_set};
      token.negated = negated;
      token.first = result.m_ranges.size();
      for (std::size_t k = set_begin; k < close;) {
        if (k + 2 < close && cps[k + 1] == U'-') {
          result.m_ranges.push_back({cps[k], cps[k + 2]});
          k += 3;
        } else {
          result.m_ranges.push_back({cps[k], cps[k]});
          k += 1;
        }
      }
      token.count = result.m_ranges.size() - token.first;
      result.m_tokens.push_back(token);
      i = close + 1;
      continue;
    }
    Token literal{TokenKind::literal};
    literal.lo = c;
    result.m_tokens.push_back(literal);
    ++i;
  }
  return result;
}

bool GlobPattern::matches_one(const Token& token, char32_t c) const {
  switch (token.kind) {
    case TokenKind::literal:
      return c == token.lo;
    case TokenKind::any_char:
      return true;
    case TokenKind::char_set: {
      bool in_set = false;
      for (std::size_t k = token.first; k < token.first + token.count; ++k) {
        if (m_ranges[k].lo <= c && c <= m_ranges[k].hi) {
          in_set = true;
          break;
        }
      }
      return in_set != token.negated;
    }
    case TokenKind::any_sequence:
    case TokenKind::any_components:
      break;
  }
  return false;
}

bool GlobPattern::matches(std::string_view path) const {
  const std::size_t token_count = m_tokens.size();
  std::size_t p = 0;  // next token
  std::size_t t = 0;  // next byte of `path`
  // The last star met: the token after it, the end of the text it currently spans, and
  // whether it may only end right after a "/" (a "**/" component).
  bool have_star = false;
  std::size_t star_p = 0;
  std::size_t star_t = 0;
  bool star_components = false;

  while (true) {
    if (p < token_count) {
      const Token& token = m_tokens[p];
      if (token.kind == TokenKind::any_sequence || token.kind == TokenKind::any_components) {
        have_star = true;
        star_p = p + 1;
        star_t = t;
        star_components = token.kind == TokenKind::any_components;
        ++p;
        // "**/" follows a "/" or starts the pattern, so its empty span always ends at an
        // allowed place; test it anyway to keep the rule local.
        if (!star_components || t == 0 || path[t - 1] == '/') continue;
      } else if (t < path.size()) {
        const utf8::Decoded d = utf8::decode_at(path, t);
        if (matches_one(token, d.code_point)) {
          t += d.length;
          ++p;
          continue;
        }
      }
    } else if (t == path.size()) {
      return true;
    }
    // Mismatch: let the last star span more of the text, or fail without one.
    if (!have_star) return false;
    if (star_components) {
      const std::size_t slash = path.find('/', star_t);
      if (slash == std::string_view::npos) return false;
      star_t = slash + 1;
    } else {
      if (star_t >= path.size()) return false;
      star_t += utf8::decode_at(path, star_t).length;
    }
    t = star_t;
    p = star_p;
  }
}

}  // namespace quillspan
