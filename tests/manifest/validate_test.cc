// The validators on their own: name rules, glob pattern validity, stage sets and order, the
// extension map, git strategy, placement settings, signoffs and groups.
#include "manifest/validate.h"

#include <gtest/gtest.h>

#include <string>

namespace quillspan {
namespace {

// Tests each manifest validator on its own against tables of inputs and exact expected results, so
// every error string here must match the validator's text byte for byte. Most tests loop over a
// local Case array under SCOPED_TRACE, so a failing row names its input. Validators that return a
// Result are checked by their error text when they fail and by the kept value when they pass. For
// names, the cases pin two shapes: a lower name is a lowercase letter followed by lowercase
// letters, digits, '-' or '_', and an upper name is the same with uppercase letters. So "9a", "-a"
// and "_A" fail on the first character, "Api" and "aPI" fail on mixed case, "a b" and "a.b" fail
// on a character outside the set, and the byte-escaped entries and the empty string match neither
// shape.
TEST(NameRules, LowerAndUpperNames) {
  struct Case {
    std::string text;
    bool lower;
    bool upper;
  };
  const Case cases[] = {
      {"review", true, false},       {"a", true, false},
      {"a-b_9", true, false},        {"API", false, true},
      {"CORE_2-X", false, true},     {"", false, false},
      {"Api", false, false},         {"aPI", false, false},
      {"9a", false, false},          {"-a", false, false},
      {"_A", false, false},          {"a b", false, false},
      {"a.b", false, false},         {"\xc3\xa9t\xc3\xa9", false, false},
      {"caf\xc3\xa9", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both predicates run on every text, and no row expects true for both, so the two shapes never
    // overlap.
    EXPECT_EQ(is_lower_name(c.text), c.lower);
    EXPECT_EQ(is_upper_name(c.text), c.upper);
  }
}

TEST(GlobValidity, RejectsOnlyTheRefusedForms) {
  struct Case {
    std::string pattern;
    bool valid;
  };
  const Case cases[] = {
      {"**/target/**", true},
      {"*.min.js", true},
      {"docs/[!_]*.md", true},
      {"**", true},
      {"a/**/b", true},
      {"", true},
      {"[]]", true},  // "]" right after "[" belongs to the set
      {"[!]]", true},
      {"[a-z]?", true},
      {"[*]", true},  // "*" inside a set is a member
      {"[***]x", true},
      {"\xc3\xa9[\xc3\xa9]", true},
      {"a**", false},
      {"***", false},
      {"**a", false},
      {"a/**b", false},
      {"a/***/b", false},
      {"[abc", false},
      {"[", false},
      {"[]", false},
      {"[a", false},
      {"[!]", false},
      {"[!", false},
      {"x[]y", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(is_valid_glob_pattern(c.pattern), c.valid);
  }
}

// Built-ins come first in the fixed order doc, impl, unit, int, whatever the declaration order.
// Custom stages follow, sorted by bytes: "arch" comes before "review", and "a" comes before "a-b"
// because a prefix sorts first. A default Manifest yields only the four built-ins.
TEST(Stages, OrderedStagesPutBuiltinsFirstThenCustomByBytes) {
  Manifest manifest;
  manifest.stages = {StageDef{"review", {}}, StageDef{"arch", {}}};
  EXPECT_EQ(ordered_stages(manifest),
            (std::vector<std::string>{"doc", "impl", "unit", "int", "arch", "review"}));
  EXPECT_EQ(known_stage_set(manifest), (StageSet{"doc", "impl", "unit", "int", "arch", "review"}));
  manifest.stages = {StageDef{"a-b", {}}, StageDef{"a", {}}};
  EXPECT_EQ(ordered_stages(manifest),
            (std::vector<std::string>{"doc", "impl", "unit", "int", "a", "a-b"}));
  EXPECT_EQ(ordered_stages(Manifest{}), (std::vector<std::string>{"doc", "impl", "unit", "int"}));
}

// An empty list passes, and repeats pass ("doc" twice). On failure only the first unknown name is
// reported ('bogus', not 'other'), and the second argument is copied into the message as the field
// path.
TEST(Stages, CheckStageListNamesTheFirstUnknownStage) {
  // The set holds the four built-ins plus "review", so "doc" is known without being declared.
  const StageSet known = build_stage_set({StageDef{"review", {}}});
  EXPECT_TRUE(check_stage_list({}, "policy.required_stages", known));
  EXPECT_TRUE(check_stage_list({"doc", "review", "doc"}, "x", known));
  const Result<void> result =
      check_stage_list({"doc", "bogus", "other"}, "requirements[R].required_stages", known);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "manifest_error: invalid stage 'bogus' in requirements[R].required_stages");
}

// Matching is exact, so case and surrounding spaces both fail. The enum order could < should <
// must lets callers compare severities directly.
TEST(Priority, ParsesExactNamesOnly) {
  EXPECT_EQ(parse_priority("could"), Priority::could);
  EXPECT_EQ(parse_priority("should"), Priority::should);
  EXPECT_EQ(parse_priority("must"), Priority::must);
  EXPECT_EQ(parse_priority("Must"), std::nullopt);
  EXPECT_EQ(parse_priority(" must"), std::nullopt);
  EXPECT_EQ(priority_name(Priority::should), "should");
  EXPECT_LT(Priority::could, Priority::should);
  EXPECT_LT(Priority::should, Priority::must);
}

// The shape check runs before the membership check: "Api" gets the invalid-shape message with or
// without a declared list. A well-formed type fails only when a list is given and does not contain
// it.
TEST(RequirementType, MessagesForMalformedAndUndeclaredTypes) {
  const std::vector<TypeDef> core = {TypeDef{"CORE", {}}};
  // An empty type list puts no limit on the type, so any well-formed type such as "API" passes.
  EXPECT_TRUE(check_requirement_type("API", {}, "REQ-A"));
  EXPECT_TRUE(check_requirement_type("CORE", core, "REQ-A"));
  EXPECT_EQ(check_requirement_type("API", core, "REQ-A").error(),
            "manifest_error: unknown type 'API' in requirements[REQ-A]");
  EXPECT_EQ(
      check_requirement_type("Api", {}, "REQ-A").error(),
      "manifest_error: invalid type 'Api' in requirements[REQ-A] (expected [A-Z][A-Z0-9_-]*)");
  EXPECT_EQ(
      check_requirement_type("Api", core, "REQ-A").error(),
      "manifest_error: invalid type 'Api' in requirements[REQ-A] (expected [A-Z][A-Z0-9_-]*)");
}

// Each key loses its leading dot and is lower-cased, for example ".KT" becomes "kt" and ".Tla2"
// becomes "tla2". Family names map to kinds: c_like to c_cpp, hash to shell, and python, markdown
// and tla to their own kinds. In the escaped key only the ASCII 'X' changes; the escaped bytes
// stay as they are.
TEST(ScanExtensions, BuildsTheLowerCasedMap) {
  const auto extensions = validate_scan_extensions(TextMap{{".KT", "c_like"},
                                                           {".gd", "hash"},
                                                           {".pyi", "python"},
                                                           {".mdx", "markdown"},
                                                           {".Tla2", "tla"},
                                                           {".\xc3\x89X", "hash"}});
  ASSERT_TRUE(extensions) << extensions.error();
  const std::map<std::string, FileKind> expected = {
      {"kt", FileKind::c_cpp},     {"gd", FileKind::shell}, {"pyi", FileKind::python},
      {"mdx", FileKind::markdown}, {"tla2", FileKind::tla}, {"\xc3\x89x", FileKind::shell}};
  EXPECT_EQ(extensions.value(), expected);
  // An absent map is not an error and yields an empty map.
  EXPECT_TRUE(validate_scan_extensions(std::nullopt).value().empty());
}

// The cases pin the order of checks for one key: leading dot, then exactly one extension after it,
// then a case-insensitive clash with a built-in (".RS", ".Md"), then an exact-case family name
// ("C_LIKE" fails), then a repeat after lower-casing. In the ".KT"/".kt" case the message quotes
// '.kt', the later key in byte order.
TEST(ScanExtensions, Messages) {
  struct Case {
    TextMap raw;
    std::string message;
  };
  // Every unknown-family message lists the families in this fixed order.
  const std::string expected_families = "(expected one of c_like, hash, python, markdown, tla)";
  const Case cases[] = {
      {{{"kt", "c_like"}},
       "manifest_error: scan extension 'kt' must start with '.' (like \".kt\")"},
      {{{"", "c_like"}}, "manifest_error: scan extension '' must start with '.' (like \".kt\")"},
      {{{".", "c_like"}},
       "manifest_error: scan extension '.' must name a single extension (like \".kt\")"},
      {{{".tar.gz", "c_like"}},
       "manifest_error: scan extension '.tar.gz' must name a single extension (like \".kt\")"},
      {{{".RS", "c_like"}},
       "manifest_error: scan extension '.RS' collides with a built-in extension"},
      {{{".Md", "hash"}},
       "manifest_error: scan extension '.Md' collides with a built-in extension"},
      {{{".kt", "C_LIKE"}},
       "manifest_error: scan extension '.kt' uses unknown family 'C_LIKE' " + expected_families},
      {{{".KT", "c_like"}, {".kt", "hash"}},
       "manifest_error: scan extension '.kt' is declared more than once (extensions are "
       "case-insensitive)"},
      // Keys are judged in byte order: ".Z" comes before ".a".
      {{{".a", "bad"}, {".Z", "worse"}},
       "manifest_error: scan extension '.Z' uses unknown family 'worse' " + expected_families},
      // The family is judged before the repetition.
      {{{".KT", "c_like"}, {".kt", "nope"}},
       "manifest_error: scan extension '.kt' uses unknown family 'nope' " + expected_families},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = validate_scan_extensions(c.raw);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
}

// A missing value means auto, but an empty string is an error. Only the exact lowercase words
// "auto" and "off" are accepted.
TEST(GitStrategy, AutoOffOrMessage) {
  EXPECT_EQ(parse_git_strategy(std::nullopt).value(), GitStrategy::auto_);
  EXPECT_EQ(parse_git_strategy("auto").value(), GitStrategy::auto_);
  EXPECT_EQ(parse_git_strategy("off").value(), GitStrategy::off);
  EXPECT_EQ(parse_git_strategy("").error(),
            "manifest_error: scan git '' is not a valid strategy (expected auto or off)");
  EXPECT_EQ(parse_git_strategy("Auto").error(),
            "manifest_error: scan git 'Auto' is not a valid strategy (expected auto or off)");
}

// With no section at all, the defaults are enforce on and module_banner reject. A missing enforce
// value inside RawPlacement also defaults to on. The enforce setting is checked first, so {"ON",
// "allow"} reports only enforce.
TEST(Placement, SettingsAndMessages) {
  const PlacementSettings defaults = parse_placement_settings(std::nullopt).value();
  EXPECT_EQ(defaults.enforce, PlacementEnforce::on);
  EXPECT_EQ(defaults.module_banner, ModuleBannerPolicy::reject);
  const PlacementSettings banner = parse_placement_settings(RawPlacement{{}, "accept"}).value();
  EXPECT_EQ(banner.enforce, PlacementEnforce::on);
  EXPECT_EQ(banner.module_banner, ModuleBannerPolicy::accept);
  const PlacementSettings off = parse_placement_settings(RawPlacement{"off", "reject"}).value();
  EXPECT_EQ(off.enforce, PlacementEnforce::off);
  EXPECT_EQ(off.module_banner, ModuleBannerPolicy::reject);
  EXPECT_EQ(parse_placement_settings(RawPlacement{"ON", "allow"}).error(),
            "manifest_error: placement enforce 'ON' is not a valid setting (expected on or off)");
  EXPECT_EQ(parse_placement_settings(RawPlacement{"off", "allow"}).error(),
            "manifest_error: placement module_banner 'allow' is not a valid setting (expected "
            "reject or accept)");
}

// Builds two requirements with only their ids set; every other field keeps its default. Each call
// returns new values.
std::vector<Requirement> requirements_ab() {
  Requirement a;
  a.id = "REQ-A";
  Requirement b;
  b.id = "REQ-B";
  return {a, b};
}

// Entries are checked in order, and the index of the first bad one is reported. Within an entry,
// the requirement id is checked before the stage, and the stage before the url. In the first case
// entry 1 is reported for its requirement, although its stage and url are also bad. A url counts
// as empty when it has only blank content, including the tab, escaped bytes and newline case.
TEST(Signoffs, EachFaultInItsOrder) {
  // An empty declaration list leaves only the built-ins known, which covers "doc" and "unit".
  const StageSet known = build_stage_set({});
  struct Case {
    std::vector<RawSignoff> raw;
    std::string message;
  };
  const Case cases[] = {
      {{{"REQ-A", "doc", "u"}, {"REQ-Z", "bogus", " "}},
       "manifest_error: signoffs[1] references undeclared requirement 'REQ-Z'"},
      {{{"REQ-A", "bogus", " "}}, "manifest_error: signoffs[0] uses invalid stage 'bogus'"},
      {{{"REQ-A", "doc", "   "}}, "manifest_error: signoffs[0] has empty url"},
      {{{"REQ-A", "doc", "\t\xe3\x80\x80\n"}}, "manifest_error: signoffs[0] has empty url"},
      {{{"REQ-A", "doc", ""}}, "manifest_error: signoffs[0] has empty url"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = validate_signoffs(c.raw, requirements_ab(), known);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
  // Repeated signoffs are both kept, and the url is stored untrimmed, with its spaces.
  const auto kept =
      validate_signoffs({{"REQ-B", "unit", " https://x "}, {"REQ-B", "unit", " https://x "}},
                        requirements_ab(), known);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept.value().size(), 2u);
  EXPECT_EQ(kept.value()[0].url, " https://x ");
}

// Checks run in this order: group name shape, then duplicate name, then each member id against the
// declared requirements. The name is judged before the members, so "Core" is reported for its name
// although REQ-Z is also undeclared. Only the first undeclared member is named (REQ-Z, not REQ-Y).
TEST(Groups, EachFaultInItsOrder) {
  struct Case {
    std::vector<RawGroup> raw;
    std::string message;
  };
  const Case cases[] = {
      {{{"Core", {"REQ-Z"}}},
       "manifest_error: invalid group name 'Core' (expected [a-z][a-z0-9_-]*)"},
      {{{"", {}}}, "manifest_error: invalid group name '' (expected [a-z][a-z0-9_-]*)"},
      {{{"core", {}}, {"core", {"REQ-Z"}}}, "manifest_error: duplicate group name 'core'"},
      {{{"core", {"REQ-A", "REQ-Z", "REQ-Y"}}},
       "manifest_error: group 'core' references undeclared requirement 'REQ-Z'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = validate_groups(c.raw, requirements_ab());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
  // Repeated members stay repeated, and a group with no members is kept.
  const auto kept = validate_groups({{"core", {"REQ-A", "REQ-A"}}, {"ui", {}}}, requirements_ab());
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept.value().size(), 2u);
  EXPECT_EQ(kept.value()[0].requirements, (std::vector<std::string>{"REQ-A", "REQ-A"}));
}

}  // namespace
}  // namespace quillspan
