// The CMake parser: one forward scan over the text that reads command invocations (a name,
// then "(" on the same line, then unquoted, quoted and bracket arguments, nested
// parentheses and comments up to the matching ")"), and "#" line and bracket comments
// between them. Function, macro, if, foreach, while and block commands open and close
// blocks on a stack; only function and macro blocks become nodes.
#include "syntax/cmake_parser.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quillspan {
namespace {

enum class BlockKind : std::uint8_t { function, macro, if_block, foreach, while_loop, block };

// What a command name means for the block structure.
enum class CommandRole : std::uint8_t { normal, opens, continues_if, closes };

struct CommandClass {
  CommandRole role = CommandRole::normal;
  BlockKind block = BlockKind::function;
};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Command names are case-insensitive.
CommandClass classify_command(std::string_view name) {
  struct Keyword {
    std::string_view name;
    CommandRole role;
    BlockKind block;
  };
  static constexpr Keyword k_keywords[] = {
      {"function", CommandRole::opens, BlockKind::function},
      {"endfunction", CommandRole::closes, BlockKind::function},
      {"macro", CommandRole::opens, BlockKind::macro},
      {"endmacro", CommandRole::closes, BlockKind::macro},
      {"if", CommandRole::opens, BlockKind::if_block},
      {"elseif", CommandRole::continues_if, BlockKind::if_block},
      {"else", CommandRole::continues_if, BlockKind::if_block},
      {"endif", CommandRole::closes, BlockKind::if_block},
      {"foreach", CommandRole::opens, BlockKind::foreach},
      {"endforeach", CommandRole::closes, BlockKind::foreach},
      {"while", CommandRole::opens, BlockKind::while_loop},
      {"endwhile", CommandRole::closes, BlockKind::while_loop},
      {"block", CommandRole::opens, BlockKind::block},
      {"endblock", CommandRole::closes, BlockKind::block},
  };
  for (const Keyword& keyword : k_keywords) {
    if (equals_ignoring_case(name, keyword.name)) return {keyword.role, keyword.block};
  }
  return {};
}

bool is_identifier_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_identifier_char(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr std::size_t k_no_node = static_cast<std::size_t>(-1);

class CmakeParser {
 public:
  explicit CmakeParser(std::string_view text) : m_text(text) {}

  CmakeParse run() {
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") advance_by(3);  // a byte order mark
    while (!at_end()) {
      const char c = peek(0);
      if (is_space(c)) {
        advance();
      } else if (c == '#') {
        parse_comment();
      } else if (is_identifier_start(c)) {
        parse_command();
      } else {
        // Nothing but a command or a comment may start here.
        m_result.has_error = true;
        advance();
      }
    }
    if (!m_blocks.empty()) m_result.has_error = true;
    while (!m_blocks.empty()) finish_top_block(m_last_end, m_last_end_row);
    return std::move(m_result);
  }

 private:
  struct OpenBlock {
    BlockKind kind;
    std::size_t node_index;  // k_no_node for blocks that are not recorded
  };

  bool at_end() const { return m_pos >= m_text.size(); }
  char peek(std::size_t ahead) const {
    return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
  }
  void advance() {
    if (m_text[m_pos] == '\n') ++m_row;
    ++m_pos;
  }
  void advance_by(std::size_t count) {
    for (std::size_t i = 0; i < count && !at_end(); ++i) advance();
  }
  void note_token_end() {
    m_last_end = m_pos;
    m_last_end_row = m_row;
  }

  // The number of "=" of a bracket opening "[", "="..., "[" at the current position.
  std::optional<std::size_t> bracket_open_at(std::size_t offset) const {
    if (peek(offset) != '[') return std::nullopt;
    std::size_t equals = 0;
    while (peek(offset + 1 + equals) == '=') ++equals;
    if (peek(offset + 1 + equals) != '[') return std::nullopt;
    return equals;
  }

  // Consumes a bracket opening at the current position and its body through the closing
  // "]", "="..., "]" with the same number of "="; false when the text ends first.
  bool consume_bracket(std::size_t equals) {
    advance_by(equals + 2);
    while (!at_end()) {
      if (peek(0) == ']') {
        std::size_t count = 0;
        while (peek(1 + count) == '=') ++count;
        if (count == equals && peek(1 + count) == ']') {
          advance_by(equals + 2);
          return true;
        }
      }
      advance();
    }
    return false;
  }

  CmakeNode& open_node(CmakeNodeKind kind) {
    CmakeNode node;
    node.kind = kind;
    node.bytes.begin = m_pos;
    node.start_row = m_row;
    m_result.nodes.push_back(node);
    return m_result.nodes.back();
  }

  void finish_node(std::size_t index, std::size_t end, std::uint64_t end_row) {
    CmakeNode& node = m_result.nodes[index];
    node.bytes.end = end;
    node.end_row = end_row;
    node.subtree_end = m_result.nodes.size();
  }

  // At "#": a bracket comment when a bracket opening follows, else a line comment.
  void parse_comment() {
    const std::size_t index = m_result.nodes.size();
    if (const std::optional<std::size_t> equals = bracket_open_at(1)) {
      open_node(CmakeNodeKind::bracket_comment);
      advance();
      if (!consume_bracket(*equals)) m_result.has_error = true;
    } else {
      open_node(CmakeNodeKind::line_comment);
      while (!at_end() && peek(0) != '\n') advance();
    }
    finish_node(index, m_pos, m_row);
    note_token_end();
  }

  // At a quoted argument's opening quote: through the closing quote, escapes skipped.
  void skip_quoted() {
    advance();
    while (!at_end()) {
      const char c = peek(0);
      advance();
      if (c == '"') return;
      if (c == '\\' && !at_end()) advance();
    }
    m_result.has_error = true;
  }

  // An unquoted argument ends at white space, a parenthesis or "#"; a quoted part inside
  // it (as in -DNAME="a b") belongs to it.
  void skip_unquoted() {
    while (!at_end()) {
      const char c = peek(0);
      if (is_space(c) || c == '(' || c == ')' || c == '#') return;
      if (c == '"') {
        skip_quoted();
      } else if (c == '\\' && peek(1) != '\n' && m_pos + 1 < m_text.size()) {
        advance_by(2);
      } else {
        advance();
      }
    }
  }

  // After a command's "(": the arguments through the matching ")". Records the first
  // argument in `first_argument` when asked; false when the text ends first.
  bool parse_arguments(std::optional<ByteRange>* first_argument) {
    std::size_t depth = 1;
    while (!at_end()) {
      const char c = peek(0);
      if (c == '(') {
        ++depth;
        advance();
        continue;
      }
      if (c == ')') {
        advance();
        if (--depth == 0) return true;
        continue;
      }
      if (is_space(c)) {
        advance();
        continue;
      }
      if (c == '#') {
        parse_comment();
        continue;
      }
      const std::size_t begin = m_pos;
      if (c == '"') {
        skip_quoted();
      } else if (const std::optional<std::size_t> equals = bracket_open_at(0)) {
        if (!consume_bracket(*equals)) m_result.has_error = true;
      } else {
        skip_unquoted();
      }
      if (first_argument != nullptr && !first_argument->has_value()) {
        *first_argument = ByteRange{begin, m_pos};
      }
    }
    m_result.has_error = true;
    return false;
  }

  void parse_command() {
    const std::size_t start = m_pos;
    while (!at_end() && is_identifier_char(peek(0))) advance();
    const CommandClass command = classify_command(m_text.substr(start, m_pos - start));
    while (peek(0) == ' ' || peek(0) == '\t') advance();
    if (peek(0) != '(') {
      // A name without its argument list on the same line is no command.
      m_result.has_error = true;
      return;
    }

    std::size_t node_index = k_no_node;
    const bool is_definition =
        command.role == CommandRole::opens &&
        (command.block == BlockKind::function || command.block == BlockKind::macro);
    if (command.role == CommandRole::normal || is_definition) {
      node_index = m_result.nodes.size();
      CmakeNode& node =
          open_node(command.role == CommandRole::normal    ? CmakeNodeKind::normal_command
                    : command.block == BlockKind::function ? CmakeNodeKind::function_def
                                                           : CmakeNodeKind::macro_def);
      node.bytes.begin = start;  // the name and the "(" are on one row
    }
    advance();  // "("
    std::optional<ByteRange> name;
    parse_arguments(is_definition ? &name : nullptr);
    note_token_end();

    switch (command.role) {
      case CommandRole::normal:
        finish_node(node_index, m_pos, m_row);
        break;
      case CommandRole::opens:
        if (node_index != k_no_node) m_result.nodes[node_index].name = name;
        m_blocks.push_back(OpenBlock{command.block, node_index});
        break;
      case CommandRole::continues_if:
        if (m_blocks.empty() || m_blocks.back().kind != BlockKind::if_block) {
          m_result.has_error = true;
        }
        break;
      case CommandRole::closes:
        close_block(command.block);
        break;
    }
  }

  void finish_top_block(std::size_t end, std::uint64_t end_row) {
    const OpenBlock block = m_blocks.back();
    m_blocks.pop_back();
    if (block.node_index != k_no_node) finish_node(block.node_index, end, end_row);
  }

  // A closing command ends the innermost open block of its kind; blocks opened inside that
  // one and still open are wrong and end with it. Without such a block it is wrong and
  // ends nothing.
  void close_block(BlockKind kind) {
    std::size_t open = m_blocks.size();
    while (open > 0 && m_blocks[open - 1].kind != kind) --open;
    if (open == 0) {
      m_result.has_error = true;
      return;
    }
    if (open != m_blocks.size()) m_result.has_error = true;
    while (m_blocks.size() >= open) finish_top_block(m_pos, m_row);
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::uint64_t m_row = 0;
  std::size_t m_last_end = 0;
  std::uint64_t m_last_end_row = 0;
  std::vector<OpenBlock> m_blocks;
  CmakeParse m_result;
};

}  // namespace

CmakeParse parse_cmake(std::string_view text) { return CmakeParser(text).run(); }

}  // namespace quillspan
