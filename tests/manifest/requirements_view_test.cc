// The requirements-only view: ids and titles in document order from every entry form, the
// rest of the document ignored, and the reader's messages for entries of the wrong shape.
#include "manifest/requirements_view.h"

#include <gtest/gtest.h>

#include <string>

namespace quillspan {
namespace {

// Deserializes and returns only the requirements. On failure it records a failure showing the
// rendered report and returns an empty list, so the caller's comparison still runs.
std::vector<Req> read_ok(std::string_view text) {
  ReadResult<Raw> raw = deserialize_raw(text);
  if (!raw) {
    ADD_FAILURE() << render_reader_report(raw.error(), text);
    return {};
  }
  return std::move(raw).value().requirements;
}

TEST(RequirementsView, ReadsIdsAndTitlesOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Req> requirements;
  };
  // The view reads only ids and titles, in document order. Other tables, unknown or ill-typed
  // fields and repeated ids pass through, and a missing title becomes nullopt. Positional entries
  // take their first two elements and drop the rest, and an empty title stays "" rather than
  // nullopt.
  const Case cases[] = {
      {"empty text", "", {}},
      {"only a scan table", "[scan]\nroots = ['src']\n", {}},
      {"a manifest that would not validate",
       "[policy]\nrequired_stages = ['bogus']\n"
       "[[requirements]]\nid = 'REQ-A'\ntitle = 'Alpha'\npriority = 'High'\ntype = 'nope'\n"
       "required_stages = [1, 2]\nowner = { name = 'x' }\nwhen = 1979-05-27\n"
       "[[requirements]]\nid = 'REQ-A'\n",
       {{"REQ-A", "Alpha"}, {"REQ-A", std::nullopt}}},
      {"inline tables",
       "requirements = [ { id = 'REQ-A', title = 'Alpha' }, { id = 'REQ-B' } ]\n",
       {{"REQ-A", "Alpha"}, {"REQ-B", std::nullopt}}},
      {"positional entries",
       "requirements = [['REQ-A', 'Alpha'], ['REQ-B', '', 'dropped', 4]]\n",
       {{"REQ-A", "Alpha"}, {"REQ-B", ""}}},
      {"texts kept as written", "[[requirements]]\nid = ' x '\ntitle = ''\n", {{" x ", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_ok(c.text), c.requirements);
  }
}

// Every shape error carries the key path {"requirements"} and a span on the value at fault: a
// `[requirements]` header, the value after `=`, an array element, or the field inside an entry.
TEST(RequirementsView, ShapeErrorsPointAtTheOffendingValue) {
  struct Case {
    const char* name;
    std::string text;
    std::string report;
  };
  // A datetime is named "map", so a datetime entry is treated as a table lacking `id`. A table
  // from `[[requirements]]` is marked by its header. A positional entry needs at least 2 elements,
  // and its count is reported as "invalid length".
  const Case cases[] = {
      {"requirements as a table", "[requirements]\nid = 'REQ-A'\n",
       "TOML parse error at line 1, column 1\n  |\n1 | [requirements]\n  | ^^^^^^^^^^^^^^\n"
       "invalid type: map, expected a sequence\n"},
      {"requirements as a string", "requirements = 'REQ-A'\n",
       "TOML parse error at line 1, column 16\n  |\n1 | requirements = 'REQ-A'\n"
       "  |                ^^^^^^^\ninvalid type: string \"REQ-A\", expected a sequence\n"},
      {"requirements as a datetime", "requirements = 2024-01-01\n",
       "TOML parse error at line 1, column 16\n  |\n1 | requirements = 2024-01-01\n"
       "  |                ^^^^^^^^^^\ninvalid type: map, expected a sequence\n"},
      {"entry as a string", "requirements = ['REQ-A']\n",
       "TOML parse error at line 1, column 17\n  |\n1 | requirements = ['REQ-A']\n"
       "  |                 ^^^^^^^\ninvalid type: string \"REQ-A\", expected struct Req\n"},
      {"entry as an integer", "requirements = [7]\n",
       "TOML parse error at line 1, column 17\n  |\n1 | requirements = [7]\n"
       "  |                 ^\ninvalid type: integer `7`, expected struct Req\n"},
      {"entry without id", "x = 1\n[[requirements]]\ntitle = 'T'\n",
       "TOML parse error at line 2, column 1\n  |\n2 | [[requirements]]\n"
       "  | ^^^^^^^^^^^^^^^^\nmissing field `id`\n"},
      {"entry as a datetime", "requirements = [07:30:00]\n",
       "TOML parse error at line 1, column 17\n  |\n1 | requirements = [07:30:00]\n"
       "  |                 ^^^^^^^^\nmissing field `id`\n"},
      {"id not a string", "[[requirements]]\nid = 5\n",
       "TOML parse error at line 2, column 6\n  |\n2 | id = 5\n  |      ^\n"
       "invalid type: integer `5`, expected a string\n"},
      {"title not a string", "[[requirements]]\nid = 'A'\ntitle = ['x']\n",
       "TOML parse error at line 3, column 9\n  |\n3 | title = ['x']\n  |         ^^^^^\n"
       "invalid type: sequence, expected a string\n"},
      {"positional entry with one element", "requirements = [['REQ-A']]\n",
       "TOML parse error at line 1, column 17\n  |\n1 | requirements = [['REQ-A']]\n"
       "  |                 ^^^^^^^^^\ninvalid length 1, expected struct Req with 2 elements\n"},
      {"positional entry with none", "requirements = [[]]\n",
       "TOML parse error at line 1, column 17\n  |\n1 | requirements = [[]]\n"
       "  |                 ^^\ninvalid length 0, expected struct Req with 2 elements\n"},
      {"positional id not a string", "requirements = [[1, 'T']]\n",
       "TOML parse error at line 1, column 18\n  |\n1 | requirements = [[1, 'T']]\n"
       "  |                  ^\ninvalid type: integer `1`, expected a string\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult<Raw> raw = deserialize_raw(c.text);
    ASSERT_FALSE(raw);
    EXPECT_EQ(render_reader_report(raw.error(), c.text), c.report);
    // Even an error inside an entry, such as `id = 5`, reports only the top key, not a longer
    // path.
    EXPECT_EQ(raw.error().key_path, std::vector<std::string>{"requirements"});
  }
}

// A syntax error anywhere fails the whole read, even after a well-formed requirements section. It
// comes back with a span but no key path.
TEST(RequirementsView, SyntaxErrorsAnywhereEndTheRead) {
  ReadResult<Raw> raw = deserialize_raw("[[requirements]]\nid = 'A'\n[scan]\nroots = [\n");
  ASSERT_FALSE(raw);
  EXPECT_TRUE(raw.error().span);
  EXPECT_TRUE(raw.error().key_path.empty());
}

}  // namespace
}  // namespace quillspan
