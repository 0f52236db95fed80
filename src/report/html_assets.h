// The style sheet and the script of the HTML report, inlined into every page.
#pragma once

#include <string_view>

namespace quillspan {

// The page's style sheet: the text of its one <style> element.
std::string_view html_report_style();

// The page's script: the text of its one <script> element. It adds filtering, sorting and
// expanding to the markup, which is complete without it.
std::string_view html_report_script();

}  // namespace quillspan
