// The raw manifest reader: records read by key, by position and from datetimes, keys outside
// the schema, the order of map keys, and every reader message with the place it points at.
#include "manifest/raw_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace quillspan {
namespace {

// Parses text that is expected to succeed. On failure it records a non-fatal test failure carrying
// the rendered reader report, so the log shows the message and where it points. It then returns a
// default RawManifest so the test keeps running, and later comparisons fail instead of crashing.
// The value is moved out of the result rather than copied.
RawManifest read_ok(std::string_view text) {
  ReadResult<RawManifest> raw = parse_raw_manifest(text);
  if (!raw) {
    ADD_FAILURE() << render_reader_report(raw.error(), text);
    return {};
  }
  return std::move(raw).value();
}

// The mirror of read_ok for text that must fail. A successful read is reported as a test failure
// and yields a default ReaderError, which the callers' checks on message, span and key path then
// compare against.
ReaderError read_error(std::string_view text) {
  ReadResult<RawManifest> raw = parse_raw_manifest(text);
  if (raw) {
    ADD_FAILURE() << "read without error";
    return {};
  }
  return std::move(raw).error();
}

// A text with no keys, whether empty or holding only comments and blank lines, must read equal to
// a default-constructed RawManifest.
TEST(RawManifestReader, EmptyTextGivesAbsentTablesAndEmptyLists) {
  EXPECT_EQ(read_ok(""), RawManifest{});
  EXPECT_EQ(read_ok("# only a comment\n\n"), RawManifest{});
}

// A table or value that is written but empty must come out present and empty, never as absent.
TEST(RawManifestReader, PresentEmptyValuesStayDistinctFromAbsentOnes) {
  const RawManifest raw = read_ok(
      "[scan]\n"
      "extensions = {}\n"
      "[policy]\n"
      "[placement]\n"
      "[[requirements]]\n"
      "id = ''\n"
      "title = ''\n"
      "required_stages = []\n");
  ASSERT_TRUE(raw.scan);
  // Only extensions was written, so it is an engaged empty map while the other three scan members
  // stay nullopt.
  EXPECT_EQ(*raw.scan, (RawScan{std::nullopt, std::nullopt, TextMap{}, std::nullopt}));
  ASSERT_TRUE(raw.policy);
  // A [policy] header with no keys gives a present policy whose required_stages is still absent.
  EXPECT_FALSE(raw.policy->required_stages);
  EXPECT_EQ(raw.placement, RawPlacement{});
  ASSERT_EQ(raw.requirements.size(), 1u);
  EXPECT_EQ(raw.requirements[0],
            (RawRequirement{"", std::string(), std::nullopt, TextList{}, std::nullopt}));
}

TEST(RawManifestReader, ReadsEveryKeyOfEveryRecord) {
  const RawManifest raw = read_ok(
      "[scan]\n"
      "roots = ['src', 'src', '']\n"
      "exclude = ['*.min.js']\n"
      "extensions = { '.kt' = 'c_like', '.KT' = 'hash' }\n"
      "git = 'off'\n"
      "[policy]\n"
      "required_stages = ['doc', 'impl']\n"
      "[[requirements]]\n"
      "id = 'REQ-A'\n"
      "title = 'Login'\n"
      "type = 'FEATURE'\n"
      "required_stages = ['impl']\n"
      "priority = 'should'\n"
      "[[requirements]]\n"
      "id = 'REQ-A'\n"
      "[types.FEATURE]\n"
      "description = 'Visible'\n"
      "[stages.review]\n"
      "[[signoffs]]\n"
      "requirement = 'REQ-A'\n"
      "stage = 'doc'\n"
      "url = 'https://example.test/a'\n"
      "[[groups]]\n"
      "name = 'core'\n"
      "requirements = ['REQ-A', 'REQ-A']\n"
      "[placement]\n"
      "enforce = 'off'\n"
      "module_banner = 'accept'\n");
  RawManifest expected;
  // The reader keeps roots exactly as written, including the duplicate 'src' and the empty string.
  // Extension keys are matched byte for byte, so '.kt' and '.KT' are two entries, listed here in
  // byte order ('K' sorts before 'k').
  expected.scan = RawScan{TextList{"src", "src", ""}, TextList{"*.min.js"},
                          TextMap{{".KT", "hash"}, {".kt", "c_like"}}, "off"};
  expected.policy = RawPolicy{TextList{"doc", "impl"}};
  expected.requirements = {
      RawRequirement{"REQ-A", "Login", "FEATURE", TextList{"impl"}, "should"},
      RawRequirement{"REQ-A", std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  expected.types = {{"FEATURE", RawTypeDef{"Visible"}}};
  // A stage header with no keys gives a default RawStageDef.
  expected.stages = {{"review", RawStageDef{}}};
  expected.signoffs = {RawSignoff{"REQ-A", "doc", "https://example.test/a"}};
  // Duplicate members of a group are kept in order as well.
  expected.groups = {RawGroup{"core", {"REQ-A", "REQ-A"}}};
  expected.placement = RawPlacement{"off", "accept"};
  EXPECT_EQ(raw, expected);
}

// Unknown keys are skipped whatever their value: integers, nested inline tables with mixed arrays,
// dates, and whole unknown tables. Case variants such as ID, Roots and Title count as unknown too,
// since keys match exactly.
TEST(RawManifestReader, KeysOutsideTheSchemaAreSkippedAtEveryLevel) {
  const RawManifest raw = read_ok(
      "version = 2\n"
      "ID = 'x'\n"
      "[extra]\n"
      "deep = { a = [1, 2.5, true] }\n"
      "[extra.sub]\n"
      "when = 1979-05-27\n"
      "[scan]\n"
      "Roots = 5\n"
      "[[requirements]]\n"
      "'id' = 'REQ-A'\n"
      "owner = 'x'\n"
      "Title = 3\n"
      "[types.FEATURE]\n"
      "title = 'x'\n"
      "[placement]\n"
      "notes = [1, 2]\n");
  // A scan table holding only an unknown key must be present with every member absent.
  EXPECT_EQ(raw.scan, RawScan{});
  ASSERT_EQ(raw.requirements.size(), 1u);
  // The quoted key 'id' is the same key as bare id. The unknown owner and the integer Title leave
  // the other fields absent.
  EXPECT_EQ(raw.requirements[0], (RawRequirement{"REQ-A", {}, {}, {}, {}}));
  // at() throws if FEATURE is missing, so this also checks that the type entry exists even though
  // its only key, title, is outside the schema.
  EXPECT_EQ(raw.types.at("FEATURE"), RawTypeDef{});
  EXPECT_EQ(raw.placement, RawPlacement{});
}

// Each case pairs two spellings that must read to identical records.
TEST(RawManifestReader, EquivalentFormsGiveTheSameRecords) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
  };
  // The positional cases map array elements onto fields in declaration order. Extra trailing
  // elements are ignored, as the placement case with a third element 7 shows. A date or time value
  // in place of a record reads like an empty table header.
  const Case cases[] = {
      {"inline array of requirements",
       "requirements = [ { id = 'REQ-A' }, { id = 'REQ-B', title = 'Two' } ]\n",
       "[[requirements]]\nid = 'REQ-A'\n[[requirements]]\nid = 'REQ-B'\ntitle = 'Two'\n"},
      {"types as header, inline and nested inline", "[types.FEATURE]\ndescription = 'Feature'\n",
       "types = { FEATURE = { description = 'Feature' } }\n"},
      {"types as a [types] table", "[types]\nFEATURE = { description = 'Feature' }\n",
       "[types.FEATURE]\ndescription = 'Feature'\n"},
      {"dotted keys make a table", "placement.enforce = 'off'\nscan.git = 'off'\n",
       "[placement]\nenforce = 'off'\n[scan]\ngit = 'off'\n"},
      {"placement by position", "placement = ['on', 'accept']\n",
       "[placement]\nenforce = 'on'\nmodule_banner = 'accept'\n"},
      {"elements past the last key are not read", "placement = ['on', 'accept', 7]\n",
       "[placement]\nenforce = 'on'\nmodule_banner = 'accept'\n"},
      {"scan by position", "scan = [['src'], [], {}, 'auto']\n",
       "[scan]\nroots = ['src']\nexclude = []\nextensions = {}\ngit = 'auto'\n"},
      {"policy by position", "policy = [['doc', 'impl']]\n",
       "[policy]\nrequired_stages = ['doc', 'impl']\n"},
      {"policy by position, empty list", "policy = [[]]\n", "[policy]\nrequired_stages = []\n"},
      {"type by position", "[types]\nFEATURE = ['Visible behaviour']\n",
       "[types.FEATURE]\ndescription = 'Visible behaviour'\n"},
      {"stage by position", "stages = { review = ['Review'] }\n",
       "[stages.review]\ndescription = 'Review'\n"},
      {"requirement by position",
       "requirements = [['REQ-A', 'Login', 'FEATURE', ['impl'], 'must']]\n",
       "[[requirements]]\nid = 'REQ-A'\ntitle = 'Login'\ntype = 'FEATURE'\n"
       "required_stages = ['impl']\npriority = 'must'\n"},
      {"group by position", "groups = [['core', ['REQ-A']]]\n",
       "[[groups]]\nname = 'core'\nrequirements = ['REQ-A']\n"},
      {"signoffs by position", "signoffs = [['REQ-A', 'doc', 'u1'], ['REQ-B', 'impl', 'u2']]\n",
       "[[signoffs]]\nrequirement = 'REQ-A'\nstage = 'doc'\nurl = 'u1'\n"
       "[[signoffs]]\nrequirement = 'REQ-B'\nstage = 'impl'\nurl = 'u2'\n"},
      {"datetimes read as empty records",
       "scan = 2024-01-01\npolicy = 2024-01-01\nplacement = 07:30:00\n"
       "[types]\nFEATURE = 2024-01-01\n",
       "[scan]\n[policy]\n[placement]\n[types.FEATURE]\n"},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE tags any failure with the case name. If both sides failed to read, both would
    // be default and compare equal, but read_ok's ADD_FAILURE still flags the case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_ok(c.a), read_ok(c.b));
  }
}

// Stage, type and extension names iterate in plain byte order, not case-insensitive or insertion
// order.
TEST(RawManifestReader, NameMapsComeOutInByteOrder) {
  const RawManifest raw = read_ok(
      "[stages.zeta]\n[stages.alpha]\n[types.b]\n[types.B]\n[types.a]\n[types.'my type']\n"
      "[scan.extensions]\n'.b' = 'x'\n'.A' = 'y'\n'.a' = 'z'\n");
  std::vector<std::string> stages;
  for (const auto& [name, def] : raw.stages) stages.push_back(name);
  std::vector<std::string> types;
  for (const auto& [name, def] : raw.types) types.push_back(name);
  std::vector<std::string> extensions;
  // Dereferencing scan and extensions relies on the [scan.extensions] header above having created
  // both.
  for (const auto& [key, family] : *raw.scan->extensions) extensions.push_back(key);
  EXPECT_EQ(stages, (std::vector<std::string>{"alpha", "zeta"}));
  // Uppercase sorts before lowercase, so "B" comes before "a". "my type" comes last because 'm'
  // sorts after 'b'; a quoted key with a space is an ordinary name.
  EXPECT_EQ(types, (std::vector<std::string>{"B", "a", "b", "my type"}));
  EXPECT_EQ(extensions, (std::vector<std::string>{".A", ".a", ".b"}));
}

TEST(RawManifestReader, DatetimeForTheExtensionMapIsOneReservedEntry) {
  // A datetime where the extension map belongs becomes a map with one entry. That entry is keyed
  // by k_datetime_entry_key and holds the datetime's text as its value.
  const RawManifest raw = read_ok("scan.extensions = 1979-05-27T07:32:00Z\n");
  EXPECT_EQ(raw.scan->extensions,
            (TextMap{{std::string(k_datetime_entry_key), "1979-05-27T07:32:00Z"}}));
  // The reserved key does not start with '.', so it differs from dot-led extension keys like those
  // used in these tests.
  EXPECT_NE(k_datetime_entry_key.front(), '.');
}

// The message of a failing read, and where its report points (line and column).
struct ErrorCase {
  const char* name;
  std::string text;
  std::string message;
  // line and column are what locate_in_text gives for the start of the error's span, 1-based as
  // the cases show. A table header on the first line is at 1, 1.
  std::size_t line;
  std::size_t column;
};

// Checks each case's exact message and the position its span starts at. ASSERT_TRUE returns from
// this helper, so a case without a span also skips every case after it.
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReaderError error = read_error(c.text);
    EXPECT_EQ(error.message, c.message);
    ASSERT_TRUE(error.span) << "the error has no position";
    const TextPosition at = locate_in_text(c.text, error.span->begin);
    EXPECT_EQ(at.line, c.line);
    EXPECT_EQ(at.column, c.column);
  }
}

// A missing required key points at the start of the table that lacks it: the header line, the '{'
// of an inline table, or the first character of a datetime element. In "requirements = [ { title =
// 'x' } ]" the '{' is at column 18. Required fields are checked in declaration order and the first
// missing one is reported, so a group lacking both keys reports name. A datetime read as an empty
// record fails on its first required field.
TEST(RawManifestReader, MissingRequiredKeysPointAtTheTableThatLacksThem) {
  expect_errors({
      {"requirement without id", "[[requirements]]\ntitle = 'x'\n", "missing field `id`", 1, 1},
      {"a variant spelling is not the key", "[[requirements]]\nID = 'REQ-A'\n",
       "missing field `id`", 1, 1},
      {"inline requirement without id", "requirements = [ { title = 'x' } ]\n",
       "missing field `id`", 1, 18},
      {"group with neither key", "x = 1\n[[groups]]\n", "missing field `name`", 2, 1},
      {"group with only a name", "[[groups]]\nname = 'core'\n", "missing field `requirements`", 1,
       1},
      {"signoff with only a url", "[[signoffs]]\nurl = 'u'\n", "missing field `requirement`", 1, 1},
      {"signoff without a url", "[[signoffs]]\nrequirement = 'R'\nstage = 'doc'\n",
       "missing field `url`", 1, 1},
      {"datetime for a requirement", "requirements = [2024-01-01]\n", "missing field `id`", 1, 17},
      {"datetime for a group", "groups = [2024-01-01]\n", "missing field `name`", 1, 11},
      {"datetime for a signoff", "signoffs = [2024-01-01]\n", "missing field `requirement`", 1, 13},
  });
}

// A wrong length is reported at the array's '[' and names the count found and the count expected.
// A wrong element kind points at the element itself, for example column 56 for the 3 inside
// ['impl', 3]. An array of tables for a record reads as a sequence of maps: its first map meets
// the record's first field, hence "map, expected a string" for placement and types, or "expected a
// sequence" for scan and policy, at the first header.
TEST(RawManifestReader, PositionalFormsReportLengthAndElementErrors) {
  expect_errors({
      {"placement too short", "placement = ['on']\n",
       "invalid length 1, expected struct RawPlacement with 2 elements", 1, 13},
      {"placement empty", "placement = []\n",
       "invalid length 0, expected struct RawPlacement with 2 elements", 1, 13},
      {"scan's first element must be a list", "scan = ['src']\n",
       "invalid type: string \"src\", expected a sequence", 1, 9},
      {"scan too short", "scan = [['src']]\n",
       "invalid length 1, expected struct RawScan with 4 elements", 1, 8},
      {"scan's extension element must be a map", "scan = [[], [], 'x', 'auto']\n",
       "invalid type: string \"x\", expected a map", 1, 17},
      {"policy empty", "policy = []\n",
       "invalid length 0, expected struct RawPolicy with 1 element", 1, 10},
      {"policy's element must be a list", "policy = ['doc']\n",
       "invalid type: string \"doc\", expected a sequence", 1, 11},
      {"type empty", "[types]\nFEATURE = []\n",
       "invalid length 0, expected struct RawTypeDef with 1 element", 2, 11},
      {"stage empty", "[stages]\nreview = []\n",
       "invalid length 0, expected struct RawStageDef with 1 element", 2, 10},
      {"requirement one short", "requirements = [['REQ-A', 'Login', 'FEATURE', ['impl']]]\n",
       "invalid length 4, expected struct RawRequirement with 5 elements", 1, 17},
      {"requirement's list element of the wrong kind",
       "requirements = [['REQ-A', 'Login', 'FEATURE', ['impl', 3], 'must']]\n",
       "invalid type: integer `3`, expected a string", 1, 56},
      {"group too short", "groups = [['core']]\n",
       "invalid length 1, expected struct RawGroup with 2 elements", 1, 11},
      {"signoff too short", "signoffs = [['REQ-A', 'doc']]\n",
       "invalid length 2, expected struct RawSignoff with 3 elements", 1, 13},
      {"array of tables for placement", "x = 1\n[[placement]]\nenforce = 'on'\n[[placement]]\n",
       "invalid type: map, expected a string", 2, 1},
      {"array of tables for scan", "[[scan]]\n", "invalid type: map, expected a sequence", 1, 1},
      {"array of tables for policy", "[[policy]]\n", "invalid type: map, expected a sequence", 1,
       1},
      {"array of tables for a type", "[[types.FEATURE]]\n", "invalid type: map, expected a string",
       1, 1},
  });
}

// Each scalar is named by kind and value as the reader holds it, not as written. Hex 0x1F shows as
// 31, and floats always carry a fraction or exponent form, such as 1e3 as 1000.0. NaN and -inf
// keep their own spellings.
TEST(RawManifestReader, ScalarsAreRefusedWithTheirKindName) {
  expect_errors({
      {"boolean placement", "placement = true\n",
       "invalid type: boolean `true`, expected struct RawPlacement", 1, 13},
      {"integer scan", "scan = 2\n", "invalid type: integer `2`, expected struct RawScan", 1, 8},
      {"hex integer named in decimal", "scan = 0x1F\n",
       "invalid type: integer `31`, expected struct RawScan", 1, 8},
      {"float scan", "scan = 2.0\n", "invalid type: floating point `2.0`, expected struct RawScan",
       1, 8},
      {"float with exponent", "scan = 1e3\n",
       "invalid type: floating point `1000.0`, expected struct RawScan", 1, 8},
      {"nan", "scan = nan\n", "invalid type: floating point `NaN`, expected struct RawScan", 1, 8},
      {"negative infinity", "scan = -inf\n",
       "invalid type: floating point `-inf`, expected struct RawScan", 1, 8},
      {"string policy", "policy = 'doc'\n",
       "invalid type: string \"doc\", expected struct RawPolicy", 1, 10},
      {"string type", "[types]\nFEATURE = 'Visible behaviour'\n",
       "invalid type: string \"Visible behaviour\", expected struct RawTypeDef", 2, 11},
      {"string stage", "stages.review = 'x'\n",
       "invalid type: string \"x\", expected struct RawStageDef", 1, 17},
      {"string requirement", "requirements = ['REQ-A']\n",
       "invalid type: string \"REQ-A\", expected struct RawRequirement", 1, 17},
      {"integer group", "groups = [1]\n", "invalid type: integer `1`, expected struct RawGroup", 1,
       11},
      {"float signoff", "signoffs = [0.5]\n",
       "invalid type: floating point `0.5`, expected struct RawSignoff", 1, 13},
      {"escaped string in a name", "scan = \"a\\tb\\u00e9\\u0301\"\n",
       "invalid type: string \"a\\tb\xc3\xa9\\u{301}\", expected struct RawScan", 1, 8},
  });
}

// A datetime in a text or list field is reported as a map, consistent with its reading as a table.
// In place of the types or stages map, the message instead names the datetime's text as a string
// refused as a type or stage record, matching the one-entry form seen for the extension map. A
// [requirements] header is a map where a sequence belongs, and [[stages]] the reverse; both point
// at the header.
TEST(RawManifestReader, ValuesOfTheWrongKindForAField) {
  expect_errors({
      {"boolean for a text", "[placement]\nmodule_banner = true\n",
       "invalid type: boolean `true`, expected a string", 2, 17},
      {"datetime for a text", "[[requirements]]\nid = 'A'\ntitle = 1979-05-27\n",
       "invalid type: map, expected a string", 3, 9},
      {"datetime for a list", "[scan]\nroots = 1979-05-27\n",
       "invalid type: map, expected a sequence", 2, 9},
      {"table for a list", "[scan]\nroots = { a = 'b' }\n",
       "invalid type: map, expected a sequence", 2, 9},
      {"element of a list", "[policy]\nrequired_stages = ['doc', 3]\n",
       "invalid type: integer `3`, expected a string", 2, 27},
      {"string for the requirements list", "requirements = 'REQ-A'\n",
       "invalid type: string \"REQ-A\", expected a sequence", 1, 16},
      {"table for the requirements list", "[requirements]\nid = 'REQ-A'\n",
       "invalid type: map, expected a sequence", 1, 1},
      {"datetime for the groups list", "groups = 2024-01-01\n",
       "invalid type: map, expected a sequence", 1, 10},
      {"array for the types map", "types = []\n", "invalid type: sequence, expected a map", 1, 9},
      {"array of tables for the stages map", "[[stages]]\n",
       "invalid type: sequence, expected a map", 1, 1},
      {"integer for the extension map", "scan.extensions = 3\n",
       "invalid type: integer `3`, expected a map", 1, 19},
      {"integer for an extension's family", "[scan.extensions]\n'.kt' = 3\n",
       "invalid type: integer `3`, expected a string", 2, 9},
      {"datetime for the types map", "types = 2024-01-01\n",
       "invalid type: string \"2024-01-01\", expected struct RawTypeDef", 1, 9},
      {"datetime for the stages map", "stages = 2024-01-01\n",
       "invalid type: string \"2024-01-01\", expected struct RawStageDef", 1, 10},
      {"integer for a description", "[stages.review]\ndescription = 1\n",
       "invalid type: integer `1`, expected a string", 2, 15},
  });
}

TEST(RawManifestReader, TheFirstErrorInDocumentOrderWins) {
  expect_errors({
      {"requirement before a bad scan table",
       "[[requirements]]\ntitle = 'no id'\n[scan]\nroots = 1\n", "missing field `id`", 1, 1},
      {"the first bad key of a record", "[[requirements]]\ntitle = 1\nid = 2\n",
       "invalid type: integer `1`, expected a string", 2, 9},
      {"the first bad element of a list",
       "[[groups]]\nname = 'a'\nrequirements = ['x']\n"
       "[[groups]]\nname = 1\n[[groups]]\n",
       "invalid type: integer `1`, expected a string", 5, 8},
  });
}

// Duplicate keys and tables are rejected while the TOML text itself is read. The report names the
// key and its enclosing table, or the document root, and points at the second definition.
TEST(RawManifestReader, RedefinitionsAreRefusedByTheTomlReader) {
  expect_errors({
      {"key twice in a table", "[scan]\ngit = 'off'\ngit = 'auto'\n",
       "duplicate key `git` in table `scan`", 3, 1},
      {"table twice", "[placement]\n[placement]\n", "duplicate key `placement` in document root", 2,
       1},
  });
}

// The key path names keys only, never array indices. The third requirement's bad title gives just
// requirements and title, and a positional scan slot adds no entry, so the bad extension gives
// scan and .kt.
TEST(RawManifestReader, KeyPathsNameKeysOnly) {
  ReaderError error = read_error(
      "[[requirements]]\nid = 'A'\n[[requirements]]\nid = 'B'\n[[requirements]]\nid = 'C'\n"
      "title = 7\n");
  EXPECT_EQ(error.key_path, (std::vector<std::string>{"requirements", "title"}));
  error = read_error("[types.FEATURE]\ndescription = false\n");
  EXPECT_EQ(error.key_path, (std::vector<std::string>{"types", "FEATURE", "description"}));
  error = read_error("scan = [[], [], { '.kt' = 1 }, 'auto']\n");
  EXPECT_EQ(error.key_path, (std::vector<std::string>{"scan", ".kt"}));
}

// Each top-level key maps to its index in declaration order, 0 through 7, and anything else gives
// 8. Matching is exact: case differences, a trailing space, the empty key and the near miss
// "group" all give 8.
TEST(RawManifestReader, IdentifiesTopLevelKeysExactly) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"scan", 0},     {"policy", 1}, {"requirements", 2}, {"types", 3}, {"stages", 4},
      {"signoffs", 5}, {"groups", 6}, {"placement", 7},    {"Scan", 8},  {"scan ", 8},
      {"", 8},         {"group", 8},
  };
  for (const auto& [key, index] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(identify_raw_manifest_key(key), index);
  }
}

// These strings are the ones in the error messages above. Passing true appends the element count,
// with "element" for one and "elements" otherwise.
TEST(RawManifestReader, DescribesRecords) {
  EXPECT_EQ(describe_raw_record<RawScan>(false), "struct RawScan");
  EXPECT_EQ(describe_raw_record<RawPolicy>(true), "struct RawPolicy with 1 element");
  EXPECT_EQ(describe_raw_record<RawSignoff>(true), "struct RawSignoff with 3 elements");
}

}  // namespace
}  // namespace quillspan
