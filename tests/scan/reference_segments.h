// The comment rules transcribed literally, one line at a time, with the carried state of
// block comments and triple quotes: slow and plain, the oracle that the one-pass scanner is
// compared with on generated texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/file_kind.h"

namespace quillspan::testing {

struct LineState {
  bool block_comment_open = false;
  char open_triple_quote = 0;
};

inline void reference_c_like(std::string_view line, LineState& state,
                             std::vector<std::string_view>& out) {
  const std::size_t n = line.size();
  std::size_t block_start = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < n;) {
    if (state.block_comment_open) {
      if (line[i] == '*' && i + 1 < n && line[i + 1] == '/') {
        out.push_back(line.substr(block_start, i + 2 - block_start));
        state.block_comment_open = false;
        i += 2;
      } else {
        ++i;
      }
    } else if (in_string) {
      if (line[i] == '\\' && i + 1 < n) {
        i += 2;
      } else {
        if (line[i] == '"') in_string = false;
        ++i;
      }
    } else if (line[i] == '/' && i + 1 < n && line[i + 1] == '*') {
      state.block_comment_open = true;
      block_start = i;
      i += 2;
    } else if (line[i] == '/' && i + 1 < n && line[i + 1] == '/') {
      out.push_back(line.substr(i));
      return;
    } else {
      if (line[i] == '"') in_string = true;
      ++i;
    }
  }
  if (state.block_comment_open) out.push_back(line.substr(block_start));
}

inline void reference_python(std::string_view line, LineState& state,
                             std::vector<std::string_view>& out) {
  std::size_t pos = 0;
  auto triple = [](char q) { return std::string(3, q); };
  if (state.open_triple_quote != 0) {
    const std::size_t close = line.find(triple(state.open_triple_quote));
    if (close == std::string_view::npos) {
      out.push_back(line);
      return;
    }
    out.push_back(line.substr(0, close + 3));
    state.open_triple_quote = 0;
    pos = close + 3;
  }
  while (true) {
    const std::size_t hash = line.find('#', pos);
    const std::size_t dq = line.find(triple('"'), pos);
    const std::size_t sq = line.find(triple('\''), pos);
    const std::size_t first = std::min({hash, dq, sq});
    if (first == std::string_view::npos) return;
    if (first == hash) {
      out.push_back(line.substr(hash));
      return;
    }
    const char quote = line[first];
    const std::size_t close = line.find(triple(quote), first + 3);
    if (close == std::string_view::npos) {
      out.push_back(line.substr(first));
      state.open_triple_quote = quote;
      return;
    }
    out.push_back(line.substr(first, close + 3 - first));
    pos = close + 3;
  }
}

inline void reference_line(CommentSyntax syntax, std::string_view line, LineState& state,
                           std::vector<std::string_view>& out) {
  switch (syntax) {
    case CommentSyntax::c_like:
      reference_c_like(line, state, out);
      return;
    case CommentSyntax::python:
      reference_python(line, state, out);
      return;
    case CommentSyntax::hash:
      if (const std::size_t k = line.find('#'); k != std::string_view::npos) {
        out.push_back(line.substr(k));
      }
      return;
    case CommentSyntax::tla:
      if (const std::size_t k = line.find("\\*"); k != std::string_view::npos) {
        out.push_back(line.substr(k));
      }
      return;
    case CommentSyntax::markdown:
      out.push_back(line);
      return;
  }
}

// Every (line number, segment) of `text`: split at "\n", one trailing "\r" dropped per line.
inline std::vector<std::pair<std::uint64_t, std::string_view>> reference_segments(
    std::string_view text, CommentSyntax syntax) {
  std::vector<std::pair<std::uint64_t, std::string_view>> out;
  LineState state;
  std::uint64_t number = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t feed = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, feed == std::string_view::npos ? text.npos : feed - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    std::vector<std::string_view> segments;
    reference_line(syntax, line, state, segments);
    for (const std::string_view segment : segments) out.emplace_back(number, segment);
    if (feed == std::string_view::npos) return out;
    pos = feed + 1;
  }
}

}  // namespace quillspan::testing
