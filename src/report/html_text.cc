// Escaping for the HTML report and the forming of its links. Every text from the manifest
// and the files passes through append_html_text or append_html_name, which leave no byte that
// could open markup, close an attribute or hide from the reader.
#include "report/html_text.h"

#include "util/uri.h"
#include "util/utf8.h"

namespace quillspan {

namespace {

// The visible mark of a bidirectional formatting character, or empty for any other code
// point. Left in the text, these characters reorder what follows them ("no\u202Esey" reads
// "noyes"); shown as marks, the text reads in the order it is stored.
std::string_view bidi_mark(char32_t code_point) {
  switch (code_point) {
    case U'\u061C':
      return "\u27E6ALM\u27E7";
    case U'\u200E':
      return "\u27E6LRM\u27E7";
    case U'\u200F':
      return "\u27E6RLM\u27E7";
    case U'\u202A':
      return "\u27E6LRE\u27E7";
    case U'\u202B':
      return "\u27E6RLE\u27E7";
    case U'\u202C':
      return "\u27E6PDF\u27E7";
    case U'\u202D':
      return "\u27E6LRO\u27E7";
    case U'\u202E':
      return "\u27E6RLO\u27E7";
    case U'\u2066':
      return "\u27E6LRI\u27E7";
    case U'\u2067':
      return "\u27E6RLI\u27E7";
    case U'\u2068':
      return "\u27E6FSI\u27E7";
    case U'\u2069':
      return "\u27E6PDI\u27E7";
    default:
      return {};
  }
}

// The character reference of an ASCII character that could open markup or end an attribute
// value, or empty.
std::string_view markup_reference(unsigned char byte) {
  switch (byte) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return {};
  }
}

// Appends `text` as the page shows it: bytes that are not UTF-8, control characters and
// bidirectional formatting characters replaced by visible marks, and, with `escape_markup`,
// the characters of markup as character references.
void append_escaped(std::string& out, std::string_view text, bool show_blanks, bool escape_markup) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x80) {
      const utf8::Decoded decoded = utf8::decode_at(text, pos);
      if (!decoded.valid) {
        utf8::append(out, U'\uFFFD');
      } else if (const std::string_view mark = bidi_mark(decoded.code_point); !mark.empty()) {
        out.append(mark);
      } else {
        out.append(text.substr(pos, decoded.length));
      }
      pos += decoded.length;
      continue;
    }
    const std::string_view reference = escape_markup ? markup_reference(byte) : "";
    const bool is_blank = byte == '\t' || byte == '\n' || byte == '\r';
    if (!reference.empty()) {
      out += reference;
    } else if (byte == 0x7F) {
      utf8::append(out, U'\u2421');
    } else if (byte < 0x20 && (show_blanks || !is_blank)) {
      utf8::append(out, static_cast<char32_t>(0x2400 + byte));
    } else {
      out += static_cast<char>(byte);
    }
    ++pos;
  }
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t found = text.find(from, pos);
    if (found == std::string::npos) break;
    out.append(text, pos, found - pos);
    out.append(to);
    pos = found + from.size();
  }
  out.append(text, pos);
  text = std::move(out);
}

}  // namespace

void append_html_text(std::string& out, std::string_view text) {
  append_escaped(out, text, false, true);
}

void append_html_name(std::string& out, std::string_view text) {
  append_escaped(out, text, true, true);
}

std::string shown_text(std::string_view text) {
  std::string out;
  append_escaped(out, text, false, false);
  return out;
}

bool is_http_url(std::string_view url) {
  return starts_with_ignoring_case(url, "http:") || starts_with_ignoring_case(url, "https:");
}

std::optional<std::string> code_link(const std::optional<std::string>& source_url,
                                     std::string_view top_prefix, std::string_view path,
                                     std::uint64_t line) {
  if (!source_url) return percent_encode_path(path) + "#L" + std::to_string(line);
  // The template is filled in one pass per placeholder; a "{line}" inside the encoded path
  // cannot appear, because the encoding turns braces into %7B and %7D.
  std::string url = *source_url;
  replace_all(url, "{path}", percent_encode_path(std::string(top_prefix) + std::string(path)));
  replace_all(url, "{line}", std::to_string(line));
  if (!is_http_url(url)) return std::nullopt;
  return url;
}

}  // namespace quillspan
