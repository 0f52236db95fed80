// Tests of the HTML report on hand-built documents: hostile text in every place it can go,
// the links to code and signoffs, the stage cells, the summary counts, the row data the
// script filters on, the classes that size the tables, and that the page is self-contained
// and the same on every render.
#include "report/html_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "report/html_assets.h"
#include "report/html_text.h"

#include "report_findings.h"
#include "sha256.h"

namespace quillspan {
namespace {

ReportEvidence tag(std::string path, std::uint64_t line, std::optional<std::string> symbol = {}) {
  return ReportEvidence{Evidence{std::move(path), line, std::nullopt}, std::move(symbol)};
}

ReportEvidence signoff(std::string url) {
  return ReportEvidence{Evidence{"", 0, std::move(url)}, std::nullopt};
}

ReportStage stage(std::string name, bool required, std::vector<ReportEvidence> evidence = {}) {
  ReportStage result;
  result.name = std::move(name);
  result.required = required;
  result.satisfied = !evidence.empty();
  result.evidence = std::move(evidence);
  return result;
}

// Two requirements over three stages: REQ-1 complete with a tag and a signoff, REQ-2 missing
// its impl stage, with a finding for it and a parse error.
ReportDocument sample_document() {
  ReportDocument document;
  document.tool_version = "0.4.0";
  document.stages = {"doc", "impl", "review"};

  ReportRequirement first;
  first.id = "REQ-1";
  first.title = "Parse the configuration";
  first.type = "FEATURE";
  first.groups = {"core", "config"};
  first.priority = Priority::must;
  first.complete = true;
  first.stages = {stage("doc", true, {tag("docs/guide.md", 3)}),
                  stage("impl", true, {tag("src/config.rs", 12, "Config::parse")}),
                  stage("review", false, {signoff("https://ci.example.test/run/7")})};
  document.requirements.push_back(first);

  ReportRequirement second;
  second.id = "REQ-2";
  second.title = "Report unreadable files";
  second.priority = Priority::should;
  second.complete = false;
  second.stages = {stage("doc", true, {tag("docs/guide.md", 9)}), stage("impl", true),
                   stage("review", false)};
  document.requirements.push_back(second);

  document.findings = {
      report_finding("parse_error", Priority::must, std::nullopt, "src/broken.py", 4, "parse error"),
      report_finding("missing_stage", Priority::should, "REQ-2", "quillspan.toml", 14,
              "requirement REQ-2 is missing stage impl"),
  };
  return document;
}

std::string render(const ReportDocument& document, std::optional<std::string> source_url = {}) {
  return render_html_report(document, HtmlOptions{std::move(source_url)});
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t pos = text.find(part); pos != std::string::npos;
       pos = text.find(part, pos + 1)) {
    ++count;
  }
  return count;
}

// The markup of one requirement: its row and its evidence, up to the end of its group.
std::string requirement_markup(const std::string& page, const std::string& escaped_id) {
  const std::size_t start = page.find("data-requirement=\"" + escaped_id + "\"");
  if (start == std::string::npos) return "";
  return page.substr(start, page.find("</div></div></div>\n", start) - start);
}

// The texts of the stage cells of one requirement, in column order.
std::vector<std::string> cell_texts(const std::string& markup) {
  std::vector<std::string> texts;
  const std::string open = "<span role=\"cell\" class=\"c ";
  for (std::size_t pos = markup.find(open); pos != std::string::npos;
       pos = markup.find(open, pos + 1)) {
    const std::size_t text = markup.find('>', pos) + 1;
    texts.push_back(
        markup.substr(pos + open.size(), markup.find('"', pos + open.size()) - pos - open.size()) +
        ":" + markup.substr(text, markup.find('<', text) - text));
  }
  return texts;
}

// Checks that every '<' of `page` opens or closes an element the renderer writes, that no
// attribute is an event handler, and that every href is a fragment, the data: icon, an
// http(s) URL or a relative reference without a scheme. Escaped text holds no '<', so any
// markup that repository text managed to add shows up here.
void expect_only_own_markup(const std::string& page) {
  static const std::set<std::string> k_elements = {
      "html",    "head",  "meta",   "title",  "link",    "style",   "script", "body",
      "header",  "h1",    "h2",     "p",      "section", "div",     "span",   "table",
      "caption", "thead", "tbody",  "tr",     "th",      "td",      "svg",    "rect",
      "label",   "input", "select", "option", "button",  "output",  "a",      "code",
      "dl",      "dt",    "dd",     "ul",     "li",      "details", "summary"};
  EXPECT_EQ(std::count(page.begin(), page.end(), '\0'), 0);
  std::size_t pos = 0;
  int scripts = 0;
  while ((pos = page.find('<', pos)) != std::string::npos) {
    if (page.compare(pos, 15, "<!DOCTYPE html>") == 0) {
      pos += 15;
      continue;
    }
    std::size_t end = pos + 1;
    if (page[end] == '/') ++end;
    const std::size_t name_start = end;
    while (end < page.size() && std::isalnum(static_cast<unsigned char>(page[end]))) ++end;
    const std::string name = page.substr(name_start, end - name_start);
    ASSERT_TRUE(k_elements.count(name)) << "element <" << name << "> at " << pos;
    // Attributes: name, or name="value" with no '"' inside the value.
    while (end < page.size() && page[end] != '>') {
      if (page[end] == ' ' || page[end] == '/') {
        ++end;
        continue;
      }
      const std::size_t attr_start = end;
      while (end < page.size() && page[end] != '=' && page[end] != ' ' && page[end] != '>') ++end;
      const std::string attribute = page.substr(attr_start, end - attr_start);
      EXPECT_NE(attribute.substr(0, 2), "on") << attribute;
      if (page[end] != '=') continue;
      ASSERT_EQ(page[end + 1], '"') << attribute << " at " << end;
      const std::size_t value_end = page.find('"', end + 2);
      const std::string value = page.substr(end + 2, value_end - end - 2);
      EXPECT_EQ(value.find('<'), std::string::npos) << value;
      if (attribute == "href") {
        const std::size_t colon = value.find(':');
        const bool has_scheme = colon != std::string::npos && colon < value.find_first_of("/?#");
        EXPECT_TRUE(value[0] == '#' || value == "data:," || is_http_url(value) || !has_scheme)
            << "href=\"" << value << "\"";
      }
      end = value_end + 1;
    }
    if (name == "script" && page[name_start - 1] == '<') {
      ++scripts;
      pos = page.find("</script>", end);  // the script's own text may hold '<'
      continue;
    }
    pos = end;
  }
  EXPECT_EQ(scripts, 1);
}

// The base64 SHA-256 of `text`, computed here and not by the build.
std::string digest_of(std::string_view text) {
  const auto digest = sha256(text);
  return base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), 32));
}

// The page embeds the asset files as they are in the source tree, with digests that match
// what it embeds: a build that missed a change to an asset, or hashed other bytes than it
// embedded, fails here rather than in a browser that refuses the page's own script.
TEST(HtmlAssets, EmbeddedTextsAndDigestsMatchTheFiles) {
  struct Case {
    std::string file;
    std::string_view text;
    std::string_view digest;
  };
  const Case cases[] = {
      {"report.css", html_report_style(), html_report_style_digest()},
      {"report.js", html_report_script(), html_report_script_digest()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::string(QUILLSPAN_SOURCE_DIR) + "/src/report/assets/" + c.file,
                     std::ios::binary);
    ASSERT_TRUE(in) << "cannot read the asset";
    std::ostringstream on_disk;
    on_disk << in.rdbuf();
    EXPECT_EQ(c.text, on_disk.str());
    EXPECT_EQ(c.digest, digest_of(c.text));
  }
}

// [unit->REQ-REPORT-HTML]
TEST(HtmlReport, HostileTextInEveryPlaceIsShownAsText) {
  const std::string hostile = "<img src=x onerror=alert(1)>\"'&</script>";
  const std::string escaped = "&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;&lt;/script&gt;";
  struct Case {
    std::string place;
    std::function<void(ReportDocument&)> apply;
  };
  const Case cases[] = {
      {"requirement id",
       [&](ReportDocument& d) {
         d.requirements[1].id = hostile;
         d.findings[1].finding.requirement_id = hostile;
       }},
      {"undeclared id of a finding",
       [&](ReportDocument& d) { d.findings[0].finding.requirement_id = hostile; }},
      {"title", [&](ReportDocument& d) { d.requirements[0].title = hostile; }},
      {"type", [&](ReportDocument& d) { d.requirements[0].type = hostile; }},
      {"group", [&](ReportDocument& d) { d.requirements[0].groups = {hostile}; }},
      {"stage name",
       [&](ReportDocument& d) {
         d.stages[0] = hostile;
         d.requirements[0].stages[0].name = hostile;
         d.requirements[1].stages[0].name = hostile;
       }},
      {"tag path",
       [&](ReportDocument& d) { d.requirements[0].stages[0].evidence[0] = tag(hostile, 1); }},
      {"symbol",
       [&](ReportDocument& d) { d.requirements[0].stages[1].evidence[0].symbol = hostile; }},
      {"signoff url that is not http",
       [&](ReportDocument& d) { d.requirements[0].stages[2].evidence[0] = signoff(hostile); }},
      {"signoff url that is http",
       [&](ReportDocument& d) {
         d.requirements[0].stages[2].evidence[0] = signoff("https://x.test/" + hostile);
       }},
      {"finding message", [&](ReportDocument& d) { d.findings[0].finding.message = hostile; }},
      {"finding path", [&](ReportDocument& d) { d.findings[0].location.path = hostile; }},
      {"manifest path", [&](ReportDocument& d) { d.manifest_path = hostile; }},
      {"path of a file not placement-judged",
       [&](ReportDocument& d) {
         d.unjudged = {{hostile, NoIndexReason::parse_errors}};
       }},
      {"tool name and version",
       [&](ReportDocument& d) {
         d.tool_name = hostile;
         d.tool_version = hostile;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    ReportDocument document = sample_document();
    c.apply(document);
    for (const std::optional<std::string>& source_url :
         {std::optional<std::string>(),
          std::optional<std::string>("https://h.test/{path}#L{line}")}) {
      const std::string page = render(document, source_url);
      EXPECT_EQ(page.find(hostile), std::string::npos);
      EXPECT_EQ(page.find("<img"), std::string::npos);
      EXPECT_NE(page.find(escaped), std::string::npos);
      expect_only_own_markup(page);
    }
  }
}

TEST(HtmlReport, HostileSourceUrlTemplate) {
  const std::string page = render(sample_document(), "https://h.test/\"><img src=x>{path}");
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"https://h.test/&quot;&gt;&lt;img src=x&gt;src/config.rs\">"),
            std::string::npos);
  expect_only_own_markup(page);
}

TEST(HtmlReport, NamesShowEveryByteVisibly) {
  // A path may hold control characters and bytes that are not UTF-8; the label shows each
  // one visibly and the link still names the file byte for byte.
  ReportDocument document = sample_document();
  document.requirements[0].stages[0].evidence[0] = tag("a\tb\nc\x01\x7F\xFF.md", 3);
  document.requirements[0].title = "line one\nline two\x1B";
  const std::string page = render(document);
  EXPECT_NE(
      page.find("<a href=\"a%09b%0Ac%01%7F%FF.md#L3\">a\u2409b\u240Ac\u2401\u2421\uFFFD.md:3</a>"),
      std::string::npos);
  EXPECT_NE(page.find("line one\nline two\u241B"), std::string::npos);
  EXPECT_EQ(page.find('\x1B'), std::string::npos);
  EXPECT_EQ(page.find('\xFF'), std::string::npos);
}

TEST(HtmlReport, CodeLinks) {
  struct Case {
    std::optional<std::string> source_url;
    std::string top_prefix;
    std::string path;
    std::uint64_t line;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // Without a template: relative to the current directory, where the page is written.
      {std::nullopt, "sub/", "src/a.rs", 42, "src/a.rs#L42"},
      {std::nullopt, "", "my dir/h#sh%/caf\xC3\xA9?.rs", 1,
       "my%20dir/h%23sh%25/caf%C3%A9%3F.rs#L1"},
      {std::nullopt, "", "javascript:alert(1)", 1, "javascript%3Aalert%281%29#L1"},
      // With a template: the path from the top of the work tree, every placeholder filled.
      {"https://git.test/o/r/blob/C/{path}#L{line}", "sub/dir/", "src/a b.rs", 7,
       "https://git.test/o/r/blob/C/sub/dir/src/a%20b.rs#L7"},
      {"https://git.test/{path}?p={path}&l={line}-{line}", "", "x.rs", 3,
       "https://git.test/x.rs?p=x.rs&l=3-3"},
      {"HTTP://git.test/{path}", "", "{line}.rs", 3, "HTTP://git.test/%7Bline%7D.rs"},
      // Any other scheme, or none, gives no link.
      {"javascript:alert('{path}')", "", "x.rs", 1, std::nullopt},
      {"file:///srv/{path}", "", "x.rs", 1, std::nullopt},
      {"{path}#L{line}", "", "x.rs", 1, std::nullopt},
      {" https://git.test/{path}", "", "x.rs", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source_url.value_or("(none)") + " " + c.path);
    EXPECT_EQ(code_link(c.source_url, c.top_prefix, c.path, c.line), c.expected);
  }
}

TEST(HtmlReport, LocationsAreLinksOnlyForHttpUrls) {
  ReportDocument document = sample_document();
  document.top_prefix = "sub/";
  const std::string linked = render(document, "https://git.test/b/C/{path}#L{line}");
  EXPECT_NE(linked.find("<a href=\"https://git.test/b/C/sub/src/config.rs#L12\">src/config.rs:12"
                        "</a> <code class=\"name\">Config::parse</code>"),
            std::string::npos);
  EXPECT_NE(
      linked.find("<a href=\"https://git.test/b/C/sub/src/broken.py#L4\">src/broken.py:4</a>"),
      std::string::npos);

  const std::string relative = render(document);
  EXPECT_NE(relative.find("<a href=\"src/config.rs#L12\">src/config.rs:12</a>"), std::string::npos);
  EXPECT_NE(relative.find("<a href=\"quillspan.toml#L14\">quillspan.toml:14</a>"),
            std::string::npos);

  const std::string text = render(document, "ftp://git.test/{path}");
  EXPECT_NE(text.find("<span class=\"name\">src/config.rs:12</span>"), std::string::npos);
  EXPECT_NE(text.find("<span class=\"name\">src/broken.py:4</span>"), std::string::npos);
  EXPECT_EQ(text.find("ftp:"), std::string::npos);
}

TEST(HtmlReport, SignoffUrls) {
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"https://ci.test/run/7",
       "signoff <a href=\"https://ci.test/run/7\">https://ci.test/run/7</a>"},
      {"Http://ci.test/a?b=1&c=\"2\"",
       "signoff <a href=\"Http://ci.test/a?b=1&amp;c=&quot;2&quot;\">Http://ci.test/a?b=1&amp;c="
       "&quot;2&quot;</a>"},
      {"javascript:alert(1)", "signoff <span class=\"name\">javascript:alert(1)</span>"},
      {" javascript:alert(1)", "signoff <span class=\"name\"> javascript:alert(1)</span>"},
      {"JavaScript:alert(1)", "signoff <span class=\"name\">JavaScript:alert(1)</span>"},
      {"data:text/html,<b>x</b>",
       "signoff <span class=\"name\">data:text/html,&lt;b&gt;x&lt;/b&gt;</span>"},
      {"reviews/42", "signoff <span class=\"name\">reviews/42</span>"},
      {"//evil.test/x", "signoff <span class=\"name\">//evil.test/x</span>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ReportDocument document = sample_document();
    document.requirements[0].stages[2].evidence = {signoff(c.url)};
    const std::string page = render(document);
    EXPECT_NE(page.find("<li>" + c.expected + "</li>"), std::string::npos);
  }
}

TEST(HtmlReport, StageCellsFollowTheReportOrder) {
  ReportDocument document = sample_document();
  document.stages = {"doc", "impl", "unit", "review"};
  ReportRequirement& requirement = document.requirements[0];
  // Listed in another order than the columns: the cells still follow document.stages.
  requirement.stages = {stage("unit", false), stage("review", false, {signoff("https://x.test")}),
                        stage("impl", true), stage("doc", true, {tag("a.md", 1)})};
  const std::string page = render(document);
  EXPECT_EQ(
      cell_texts(requirement_markup(page, "REQ-1")),
      (std::vector<std::string>{"ok:✓ satisfied", "miss:✗ missing", "none:·", "extra:+ evidence"}));
  EXPECT_NE(page.find("<span role=\"columnheader\">doc</span><span role=\"columnheader\">impl"
                      "</span><span role=\"columnheader\">unit</span><span role=\"columnheader\">"
                      "review</span></div>"),
            std::string::npos);
}

// The classes of the boxes around the matrix and the findings, in page order.
std::vector<std::string> box_classes(const std::string& page) {
  std::vector<std::string> classes;
  const std::string open = "<div class=\"scroll ";
  for (std::size_t pos = page.find(open); pos != std::string::npos; pos = page.find(open, pos + 1)) {
    const std::size_t start = pos + open.size();
    classes.push_back(page.substr(start, page.find('"', start) - start));
  }
  return classes;
}

// The page sizes its tables from their ids and stages with classes (id-N, box-N) that the
// style sheet must have a rule for, or a table would widen the page; ids too long for the
// widest id column wrap, a matrix too wide for any window always scrolls in its box, and one
// too wide for the printed page is stacked there.
TEST(HtmlReport, TablesAreSizedByClassesTheStyleSheetHas) {
  const std::string_view style = html_report_style();
  for (const std::size_t stages : {1, 5, 11, 16, 40}) {
    for (const std::size_t id_length : {1, 15, 24, 80}) {
      ReportDocument document = sample_document();
      document.stages.clear();
      for (std::size_t i = 0; i < stages; ++i) document.stages.push_back("s" + std::to_string(i));
      document.requirements[0].id = std::string(id_length, 'M');
      document.findings[1].finding.requirement_id = document.requirements[0].id;
      const std::vector<std::string> classes = box_classes(render(document));
      ASSERT_EQ(classes.size(), 2u);
      for (const std::string& box : classes) {
        std::istringstream tokens(box);
        for (std::string token; tokens >> token;) {
          if (token.rfind("id-", 0) == 0 || token.rfind("box-", 0) == 0) {
            EXPECT_TRUE(style.find("." + token + "{") != std::string_view::npos ||
                        style.find("." + token + " ") != std::string_view::npos)
                << token << " (" << stages << " stages, ids of " << id_length << ")";
          }
        }
        EXPECT_EQ(box.find("id-wrap") != std::string::npos, id_length == 80) << box;
      }
      const std::string& matrix = classes[0];
      EXPECT_EQ(matrix.find("box-all") != std::string::npos, stages == 40) << matrix;
      EXPECT_EQ(matrix.find("print-stack") != std::string::npos, stages >= 11) << matrix;
    }
  }
}

// A stage heading longer than its column is turned; a short one reads across.
TEST(HtmlReport, LongStageHeadingsAreTurned) {
  ReportDocument document = sample_document();
  document.stages = {"doc", "review", "usability", "accessibility", "security-review"};
  EXPECT_NE(render(document).find(
                "<span role=\"columnheader\">doc</span><span role=\"columnheader\">review</span>"
                "<span role=\"columnheader\">usability</span><span role=\"columnheader\" "
                "class=\"turn\">accessibility</span><span role=\"columnheader\" class=\"turn\">"
                "security-review</span></div>"),
            std::string::npos);
}

TEST(HtmlReport, RowsCarryWhatTheFiltersRead) {
  const std::string page = render(sample_document());
  EXPECT_NE(page.find("<div class=\"req\" role=\"row\" id=\"REQ-1\" data-requirement=\"REQ-1\" "
                      "data-type=\"FEATURE\" data-groups=\"core config\" data-missing=\"\" "
                      "data-priority=\"must\" data-complete=\"yes\" data-findings=\"0\">"),
            std::string::npos);
  EXPECT_NE(page.find("<div class=\"req\" role=\"row\" id=\"REQ-2\" data-requirement=\"REQ-2\" "
                      "data-type=\"\" data-groups=\"\" data-missing=\"impl\" "
                      "data-priority=\"should\" data-complete=\"no\" data-findings=\"1\">"),
            std::string::npos);
  // The choices of the selects: the stages in report order, types and groups sorted.
  EXPECT_NE(page.find("<select name=\"missing\" autocomplete=\"off\"><option value=\"\">any"
                      "</option><option value=\"doc\">doc</option><option value=\"impl\">impl"
                      "</option><option value=\"review\">review</option></select>"),
            std::string::npos);
  EXPECT_NE(page.find("<select name=\"group\" autocomplete=\"off\"><option value=\"\">any"
                      "</option><option value=\"config\">config</option><option value=\"core\">"
                      "core</option></select>"),
            std::string::npos);
  // The evidence row holds every tag and signoff; a row without any says so.
  const std::string first = requirement_markup(page, "REQ-1");
  EXPECT_NE(first.find("<dt>doc</dt><dd><ul><li><a href=\"docs/guide.md#L3\">docs/guide.md:3</a>"
                       "</li></ul></dd>"),
            std::string::npos);
  EXPECT_NE(
      first.find("<dt>review</dt><dd><ul><li>signoff <a href=\"https://ci.example.test/run/7\">"),
      std::string::npos);
  ReportDocument bare = sample_document();
  bare.requirements[1].stages = {stage("doc", true), stage("impl", true), stage("review", false)};
  EXPECT_NE(requirement_markup(render(bare), "REQ-2").find("<p class=\"empty\">No evidence.</p>"),
            std::string::npos);
}

TEST(HtmlReport, RequirementAnchorsAndLinks) {
  // A row has an id attribute only where HTML allows one (not empty, no whitespace); every
  // row is found by its data-requirement, and the links to it name the id as the page shows
  // it, percent-encoded, so that a fragment of a requirement never starts with '?' (the mark
  // of a view) and reads the same as the row's attributes.
  struct Case {
    std::string id;
    std::string row;   // the start of the row element
    std::string link;  // the link to the row
  };
  const Case cases[] = {
      {"REQ-2", "<div class=\"req\" role=\"row\" id=\"REQ-2\" data-requirement=\"REQ-2\"",
       "<a href=\"#REQ-2\">REQ-2</a>"},
      {"REQ 2/é", "<div class=\"req\" role=\"row\" data-requirement=\"REQ 2/é\"",
       "<a href=\"#REQ%202/%C3%A9\">REQ 2/é</a>"},
      {"", "<div class=\"req\" role=\"row\" data-requirement=\"\"",
       "<a href=\"#\"><span class=\"blank\">(blank id)</span></a>"},
      {" \t", "<div class=\"req\" role=\"row\" data-requirement=\" \t\"",
       "<a href=\"#%20%09\"><span class=\"blank\">(blank id)</span></a>"},
      {"q=lock&status=x",
       "<div class=\"req\" role=\"row\" id=\"q=lock&amp;status=x\" "
       "data-requirement=\"q=lock&amp;status=x\"",
       "<a href=\"#q%3Dlock%26status%3Dx\">q=lock&amp;status=x</a>"},
      {"?q=x", "<div class=\"req\" role=\"row\" id=\"?q=x\" data-requirement=\"?q=x\"",
       "<a href=\"#%3Fq%3Dx\">?q=x</a>"},
      {"no\u202Eyes",
       "<div class=\"req\" role=\"row\" id=\"no\u27E6RLO\u27E7yes\" "
       "data-requirement=\"no\u27E6RLO\u27E7yes\"",
       "<a href=\"#no%E2%9F%A6RLO%E2%9F%A7yes\">no\u27E6RLO\u27E7yes</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id '" + c.id + "'");
    ReportDocument document = sample_document();
    document.requirements[1].id = c.id;
    document.findings[1].finding.requirement_id = c.id;
    const std::string page = render(document);
    EXPECT_NE(page.find(c.row), std::string::npos);
    EXPECT_EQ(page.find(" id=\"\""), std::string::npos);
    // The row's own link and the finding's link.
    EXPECT_EQ(occurrences(page, c.link), 2);
    expect_only_own_markup(page);
  }

  // An id without a row on the page is plain text.
  ReportDocument document = sample_document();
  document.findings[0].finding.requirement_id = "REQ-GONE";
  EXPECT_NE(render(document).find("</code></span><span role=\"cell\">REQ-GONE</span>"),
            std::string::npos);
}

TEST(HtmlReport, BidirectionalControlsAreShownAsMarks) {
  struct Case {
    std::string character;
    std::string mark;
  };
  const Case cases[] = {
      {"\u202A", "\u27E6LRE\u27E7"}, {"\u202B", "\u27E6RLE\u27E7"}, {"\u202C", "\u27E6PDF\u27E7"},
      {"\u202D", "\u27E6LRO\u27E7"}, {"\u202E", "\u27E6RLO\u27E7"}, {"\u2066", "\u27E6LRI\u27E7"},
      {"\u2067", "\u27E6RLI\u27E7"}, {"\u2068", "\u27E6FSI\u27E7"}, {"\u2069", "\u27E6PDI\u27E7"},
      {"\u200E", "\u27E6LRM\u27E7"}, {"\u200F", "\u27E6RLM\u27E7"}, {"\u061C", "\u27E6ALM\u27E7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    std::string text;
    append_html_text(text, "a" + c.character + "b<");
    EXPECT_EQ(text, "a" + c.mark + "b&lt;");
    std::string name;
    append_html_name(name, "src/a" + c.character + "b.rs");
    EXPECT_EQ(name, "src/a" + c.mark + "b.rs");
    EXPECT_EQ(shown_text("a" + c.character + "b<"), "a" + c.mark + "b<");

    // In every place of the page: title, path, symbol and message.
    ReportDocument document = sample_document();
    document.requirements[0].title = "no" + c.character + "sey";
    document.requirements[0].stages[1].evidence[0] =
        tag("src/report" + c.character + "sr.exe.rs", 12, "Config::" + c.character + "parse");
    document.findings[0].finding.message = "parse" + c.character + " error";
    const std::string page = render(document);
    EXPECT_EQ(page.find(c.character), std::string::npos);
    for (const std::string& shown : {"no" + c.mark + "sey", "src/report" + c.mark + "sr.exe.rs:12",
                                     "Config::" + c.mark + "parse", "parse" + c.mark + " error"}) {
      EXPECT_NE(page.find(shown), std::string::npos) << shown;
    }
  }
  // Characters next to them are kept: the other marks of the text, letters of right-to-left
  // scripts (which reorder by their nature, not by a hidden control) and joiners.
  EXPECT_EQ(shown_text("\u05D0\u200D\u2067"), "\u05D0\u200D\u27E6RLI\u27E7");
}

TEST(HtmlReport, ScopeLineNamesTheOptionsAndTheManifest) {
  struct Case {
    std::string name;
    std::function<void(ReportScope&)> apply;
    std::string expected;  // empty: no scope line
  };
  const Case cases[] = {
      {"whole project", [](ReportScope&) {}, ""},
      {"group and ids",
       [](ReportScope& s) {
         s.groups = {"auth"};
         s.ids = {"REQ-A-1", "REQ-B-2"};
       },
       "<p class=\"scope\">Scope: <code>--group auth</code> <code>--ids REQ-A-1,REQ-B-2</code> — 2 "
       "of 40 requirements in <span class=\"name\">quillspan.toml</span></p>"},
      {"every option, repeated, in the order of the usage line",
       [](ReportScope& s) {
         s.ids = {"REQ-1"};
         s.groups = {"ui", "auth"};
         s.types = {"SAFETY"};
         s.missing = {"unit", "doc"};
       },
       "Scope: <code>--missing unit</code> <code>--missing doc</code> <code>--type SAFETY</code> "
       "<code>--group ui</code> <code>--group auth</code> <code>--ids REQ-1</code> — 2 of 40"},
      {"hostile values", [](ReportScope& s) { s.groups = {"<b>x</b>\u202E"}; },
       "Scope: <code>--group &lt;b&gt;x&lt;/b&gt;\u27E6RLO\u27E7</code> — 2 of 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportDocument document = sample_document();
    document.scope.manifest_requirements = 40;
    c.apply(document.scope);
    const std::string page = render(document);
    if (c.expected.empty()) {
      EXPECT_EQ(page.find("Scope:"), std::string::npos);
    } else {
      EXPECT_NE(page.find(c.expected), std::string::npos);
      // In the header, above the summary and the matrix.
      EXPECT_LT(page.find("Scope:"), page.find("</header>"));
    }
    expect_only_own_markup(page);
  }
}

TEST(HtmlReport, SummaryCounts) {
  ReportDocument document = sample_document();
  document.findings.push_back(
      report_finding("misplaced_tag", Priority::must, "REQ-1", "src/x.rs", 2, "misplaced"));
  document.unjudged = {{"app.py", NoIndexReason::parse_errors},
                       {"spec.tla", NoIndexReason::no_grammar}};
  const std::string page = render(document);
  struct Case {
    std::string expected;
  };
  const Case cases[] = {
      {"<tr><th scope=\"row\">complete</th><td class=\"n\">1</td></tr>"},
      {"<tr><th scope=\"row\">incomplete</th><td class=\"n\">1</td></tr>"},
      {"<tr><th scope=\"row\" class=\"must\">must</th><td class=\"n\">2</td></tr>"},
      {"<tr><th scope=\"row\" class=\"should\">should</th><td class=\"n\">1</td></tr>"},
      {"<tr><th scope=\"row\" class=\"could\">could</th><td class=\"n\">0</td></tr>"},
      {"<tr><th scope=\"row\">total</th><td class=\"n\">3</td></tr>"},
      // doc: both require it, both satisfied; impl: both require it, one satisfied; review:
      // required by none, even though REQ-1 has a signoff for it.
      {"<tr><th scope=\"row\">doc</th><td class=\"n\">2</td><td><svg class=\"bar\" viewBox=\"0 0 "
       "100 10\" preserveAspectRatio=\"none\" aria-hidden=\"true\"><rect class=\"bg\" "
       "width=\"100\" height=\"10\"/><rect class=\"fg\" width=\"100.0\" height=\"10\"/></svg>2 "
       "of 2 (100.0%)</td></tr>"},
      {"<rect class=\"fg\" width=\"50.0\" height=\"10\"/></svg>1 of 2 (50.0%)</td></tr>"},
      {"<tr><th scope=\"row\">review</th><td class=\"n\">0</td><td>–</td></tr>"},
      {"<summary class=\"note\">note: 2 tag-carrying file(s) not placement-judged"},
      {"quillspan 0.4.0 · <span class=\"name\">quillspan.toml</span> · 2 requirements, 3 "
       "findings</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_NE(page.find(c.expected), std::string::npos);
  }

  // Thirds are rounded to one decimal.
  ReportDocument thirds = sample_document();
  thirds.requirements.push_back(thirds.requirements[1]);
  thirds.requirements.back().id = "REQ-3";
  EXPECT_NE(render(thirds).find("width=\"33.3\" height=\"10\"/></svg>1 of 3 (33.3%)"),
            std::string::npos);
}

// The files that placement left without a judgement are named in the header, each with why,
// in a disclosure under the note that counts them, which opens without the script. Their
// paths are shown as every other path is. A document without such files has no note.
TEST(HtmlReport, UnjudgedFilesAreNamedWithWhy) {
  ReportDocument document = sample_document();
  document.unjudged = {{"gen/huge.js", NoIndexReason::past_limits},
                       {"spec/lock\u202E.tla", NoIndexReason::no_grammar},
                       {"src/broken\t<b>.py", NoIndexReason::parse_errors}};
  const std::string page = render(document);
  const std::string expected =
      "<details class=\"unjudged\"><summary class=\"note\">note: 3 tag-carrying file(s) not "
      "placement-judged (no grammar for the language, the parse recovered from errors, or the "
      "parse went past its limits)</summary>\n<ul>\n"
      "<li><span class=\"name\">gen/huge.js</span> — the parse went past its limits</li>\n"
      "<li><span class=\"name\">spec/lock⟦RLO⟧.tla</span> — no grammar for its language</li>\n"
      "<li><span class=\"name\">src/broken\u2409&lt;b&gt;.py</span> — the parse recovered from "
      "errors</li>\n"
      "</ul>\n</details>\n</header>\n";
  EXPECT_NE(page.find(expected), std::string::npos) << page.substr(0, page.find("</header>"));
  EXPECT_EQ(occurrences(page, "<details"), 1U);
  expect_only_own_markup(page);

  const std::string without = render(sample_document());
  EXPECT_EQ(without.find("not placement-judged"), std::string::npos);
  EXPECT_EQ(without.find("<details"), std::string::npos);
}

TEST(HtmlReport, EmptyDocument) {
  ReportDocument document;
  const std::string page = render(document);
  EXPECT_NE(page.find("<p class=\"empty\">No requirements.</p>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"empty\">No findings.</p>"), std::string::npos);
  expect_only_own_markup(page);
}

TEST(HtmlReport, SelfContainedAndDeterministic) {
  const ReportDocument document = sample_document();
  const std::string page = render(document);
  EXPECT_EQ(page, render(document));
  EXPECT_EQ(page.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");

  // The only http URLs are the data's: no style sheet, font, script or image is fetched.
  ReportDocument offline = document;
  offline.requirements[0].stages[2].evidence = {signoff("ci run 7")};
  const std::string offline_page = render(offline);
  for (const std::string_view fetch :
       {"http:", "https:", "://", "src=", "url(", "@import", "srcset", "<link rel=\"style"}) {
    EXPECT_EQ(offline_page.find(fetch), std::string::npos) << fetch;
  }
  EXPECT_NE(offline_page.find("<link rel=\"icon\" href=\"data:,\">"), std::string::npos);

  // The policy allows exactly the page's one style sheet and one script, by hash.
  const auto hash = [](std::string_view text) { return "'sha256-" + digest_of(text) + "'"; };
  const auto between = [&](std::string_view open, std::string_view close) {
    const std::size_t start = page.find(open) + open.size();
    return page.substr(start, page.find(close, start) - start);
  };
  EXPECT_EQ(between("<style>", "</style>"), html_report_style());
  EXPECT_EQ(between("<script>", "</script>"), html_report_script());
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "img-src data:; style-src " +
                      hash(html_report_style()) + "; script-src " + hash(html_report_script()) +
                      "; base-uri 'none'; form-action 'none'\">"),
            std::string::npos);
  EXPECT_EQ(html_report_script().find("</"), std::string_view::npos);
}

}  // namespace
}  // namespace quillspan
