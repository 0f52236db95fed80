// The style sheet and the script of the HTML report, inlined into every page. Their texts are
// src/report/assets/report.css and report.js, embedded at build time together with their
// SHA-256 digests, which the page's Content-Security-Policy names to allow exactly these two.
#pragma once

#include <string_view>

namespace quillspan {

// The page's style sheet: the text of its one <style> element.
std::string_view html_report_style();

// The base64 SHA-256 digest of html_report_style().
std::string_view html_report_style_digest();

// The page's script: the text of its one <script> element. It adds filtering, sorting and
// expanding to the markup, which is complete without it; it reads everything it needs from
// the markup, so no repository text is ever embedded in it.
std::string_view html_report_script();

// The base64 SHA-256 digest of html_report_script().
std::string_view html_report_script_digest();

}  // namespace quillspan
