// Text and links of the HTML report: escaping for element text and attribute values, and the
// URLs that may become links.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillspan {

// Appends `text` escaped for element text and for a double- or single-quoted attribute value:
// '&', '<', '>', '"' and '\'' become character references, each ill-formed UTF-8 sequence
// becomes U+FFFD, a control character other than tab, line feed and carriage return is shown
// as its Control Pictures symbol (U+2400 + code, U+2421 for DEL), and a bidirectional
// formatting character as its abbreviation in white square brackets (U+202E as "⟦RLO⟧"), so
// that no character of the text can reorder what the reader sees.
void append_html_text(std::string& out, std::string_view text);

// As append_html_text, for a file path or a URL: tab, line feed and carriage return are shown
// as Control Pictures too, so that every byte of the name stays visible.
void append_html_name(std::string& out, std::string_view text);

// The text that append_html_text shows for `text`, before any character reference: what a
// reader (or the page's script) finds in the element or attribute.
std::string shown_text(std::string_view text);

// True when `url` starts with the scheme "http:" or "https:" (in any case): the only URLs
// that the page turns into links.
bool is_http_url(std::string_view url);

// The link to `line` of `path` (relative to the current directory). With `source_url`, the
// template with every "{path}" replaced by the percent-encoded `top_prefix` + `path` and every
// "{line}" by the line; none when the result is not an http(s) URL. Without it, the
// percent-encoded path with the fragment "#L<line>", relative to the current directory.
std::optional<std::string> code_link(const std::optional<std::string>& source_url,
                                     std::string_view top_prefix, std::string_view path,
                                     std::uint64_t line);

}  // namespace quillspan
