// load_manifest on real directories: reading, the parse message, every validation message,
// the order in which checks run, scan roots resolved against the repository root, and the
// complete manifest that docs/usage.md shows.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/manifest.h"
#include "manifest/raw_manifest.h"
#include "manifest/requirement_lines.h"
#include "util/process.h"

namespace quillspan {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with its contents.
class TempRepo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillspan-manifest-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(manifest_path(), fs::perms::owner_all, ignored);
    fs::remove_all(m_dir, ignored);
  }

  fs::path manifest_path() const { return m_dir / "quillspan.toml"; }
  std::string dir() const { return m_dir.string(); }

  void write_manifest(std::string_view text) const {
    std::ofstream out(manifest_path(), std::ios::binary);
    out << text;
  }

  Result<Manifest> load(std::string_view text) const {
    write_manifest(text);
    return load_manifest(dir());
  }

  std::string load_error(std::string_view text) const {
    Result<Manifest> manifest = load(text);
    if (manifest) {
      ADD_FAILURE() << "loaded without error";
      return {};
    }
    return manifest.error();
  }

  Manifest load_ok(std::string_view text) const {
    Result<Manifest> manifest = load(text);
    if (!manifest) {
      ADD_FAILURE() << manifest.error();
      return {};
    }
    return std::move(manifest).value();
  }

  fs::path m_dir;
};

using LoadManifest = TempRepo;

TEST_F(LoadManifest, EmptyFileLoadsWithDefaults) {
  const Manifest manifest = load_ok("");
  EXPECT_EQ(manifest.roots, (std::vector<std::string>{"."}));
  EXPECT_TRUE(manifest.exclude.empty());
  EXPECT_TRUE(manifest.requirements.empty());
  EXPECT_TRUE(manifest.types.empty());
  EXPECT_TRUE(manifest.stages.empty());
  EXPECT_TRUE(manifest.signoffs.empty());
  EXPECT_TRUE(manifest.groups.empty());
  EXPECT_TRUE(manifest.extensions.empty());
  EXPECT_EQ(manifest.git, GitStrategy::auto_);
  EXPECT_EQ(manifest.placement.enforce, PlacementEnforce::on);
  EXPECT_EQ(manifest.placement.module_banner, ModuleBannerPolicy::reject);
  // Empty [scan] and [policy] tables are the same as absent ones.
  const Manifest empty_tables =
      load_ok("[scan]\n[policy]\n[placement]\n[[requirements]]\nid = 'R'\n");
  EXPECT_EQ(empty_tables.roots, (std::vector<std::string>{"."}));
  EXPECT_EQ(empty_tables.requirements[0].required_stages,
            (std::vector<std::string>{"doc", "impl", "unit"}));
}

TEST_F(LoadManifest, FullManifestKeepsWhatWasWritten) {
  fs::create_directory(m_dir / "src");
  const Manifest manifest = load_ok(
      "[scan]\n"
      "roots = ['./src/', 'src/..']\n"
      "exclude = ['**/target/**', '*.min.js', 'docs/[!_]*.md']\n"
      "extensions = { '.KT' = 'c_like', '.gd' = 'hash' }\n"
      "git = 'off'\n"
      "[policy]\n"
      "required_stages = ['doc', 'review']\n"
      "[stages.review]\n"
      "description = 'Peer review'\n"
      "[stages.arch]\n"
      "[types.FEATURE]\n"
      "description = 'Feature'\n"
      "[[requirements]]\n"
      "id = 'REQ-A'\n"
      "title = 'Login'\n"
      "type = 'FEATURE'\n"
      "priority = 'could'\n"
      "required_stages = ['doc', 'doc']\n"
      "[[requirements]]\n"
      "id = ''\n"
      "[[requirements]]\n"
      "id = 'lower-case'\n"
      "required_stages = []\n"
      "[[signoffs]]\n"
      "requirement = 'REQ-A'\n"
      "stage = 'review'\n"
      "url = '  https://example.test/r  '\n"
      "[[groups]]\n"
      "name = 'core'\n"
      "requirements = ['REQ-A', 'REQ-A']\n"
      "[placement]\n"
      "module_banner = 'accept'\n");
  EXPECT_EQ(manifest.roots, (std::vector<std::string>{"./src/", "src/.."}));
  EXPECT_EQ(manifest.exclude,
            (std::vector<std::string>{"**/target/**", "*.min.js", "docs/[!_]*.md"}));
  EXPECT_EQ(manifest.extensions,
            (std::map<std::string, FileKind>{{"kt", FileKind::c_cpp}, {"gd", FileKind::shell}}));
  EXPECT_EQ(manifest.git, GitStrategy::off);
  ASSERT_EQ(manifest.stages.size(), 2u);
  EXPECT_EQ(manifest.stages[0].name, "arch");
  EXPECT_EQ(manifest.stages[1].name, "review");
  EXPECT_EQ(manifest.stages[1].description, "Peer review");
  ASSERT_EQ(manifest.types.size(), 1u);
  EXPECT_EQ(manifest.types[0].name, "FEATURE");
  ASSERT_EQ(manifest.requirements.size(), 3u);
  const Requirement& a = manifest.requirements[0];
  EXPECT_EQ(a.id, "REQ-A");
  EXPECT_EQ(a.title, "Login");
  EXPECT_EQ(a.type, "FEATURE");
  EXPECT_EQ(a.priority, Priority::could);
  EXPECT_EQ(a.required_stages, (std::vector<std::string>{"doc", "doc"}));
  EXPECT_EQ(manifest.requirements[1].id, "");
  EXPECT_EQ(manifest.requirements[1].priority, Priority::must);
  EXPECT_EQ(manifest.requirements[1].required_stages, (std::vector<std::string>{"doc", "review"}));
  EXPECT_FALSE(manifest.requirements[1].title);
  EXPECT_TRUE(manifest.requirements[2].required_stages.empty());
  ASSERT_EQ(manifest.signoffs.size(), 1u);
  EXPECT_EQ(manifest.signoffs[0].url, "  https://example.test/r  ");
  ASSERT_EQ(manifest.groups.size(), 1u);
  EXPECT_EQ(manifest.groups[0].requirements, (std::vector<std::string>{"REQ-A", "REQ-A"}));
  EXPECT_EQ(manifest.placement.enforce, PlacementEnforce::on);
  EXPECT_EQ(manifest.placement.module_banner, ModuleBannerPolicy::accept);
}

// The body of the first fenced toml block after the line `heading` of `page`, or none.
std::optional<std::string> toml_block_after(const std::string& page, const std::string& heading) {
  std::istringstream lines(page);
  std::string line;
  while (std::getline(lines, line) && line != heading) {
  }
  while (std::getline(lines, line) && line != "```toml") {
  }
  std::string body;
  while (std::getline(lines, line)) {
    if (line == "```") return body;
    body += line + "\n";
  }
  return std::nullopt;
}

// The example a reader copies from docs/usage.md, read from the page itself: it must set
// every key of every table, and load once its scan roots exist.
TEST_F(LoadManifest, UsageExampleSetsEveryKeyAndLoads) {
  std::ifstream in(QUILLSPAN_USAGE_DOC, std::ios::binary);
  ASSERT_TRUE(in) << QUILLSPAN_USAGE_DOC;
  std::ostringstream page_text;
  page_text << in.rdbuf();
  const std::string page = page_text.str();
  const std::optional<std::string> text = toml_block_after(page, "### A complete manifest");
  ASSERT_TRUE(text) << "no toml block under the heading \"### A complete manifest\"";

  ReadResult<RawManifest> read = parse_raw_manifest(*text);
  ASSERT_TRUE(read) << render_reader_report(read.error(), *text);
  const RawManifest& raw = *read;
  ASSERT_TRUE(raw.scan);
  EXPECT_TRUE(raw.scan->roots && raw.scan->exclude && raw.scan->extensions && raw.scan->git);
  ASSERT_TRUE(raw.policy);
  EXPECT_TRUE(raw.policy->required_stages);
  ASSERT_TRUE(raw.placement);
  EXPECT_TRUE(raw.placement->enforce && raw.placement->module_banner);
  const auto some_requirement = [&raw](auto has_key) {
    return std::any_of(raw.requirements.begin(), raw.requirements.end(), has_key);
  };
  EXPECT_TRUE(some_requirement([](const RawRequirement& r) { return r.title.has_value(); }));
  EXPECT_TRUE(some_requirement([](const RawRequirement& r) { return r.type.has_value(); }));
  EXPECT_TRUE(some_requirement([](const RawRequirement& r) { return r.priority.has_value(); }));
  EXPECT_TRUE(
      some_requirement([](const RawRequirement& r) { return r.required_stages.has_value(); }));
  EXPECT_TRUE(std::any_of(raw.types.begin(), raw.types.end(),
                          [](const auto& entry) { return entry.second.description.has_value(); }));
  EXPECT_TRUE(std::any_of(raw.stages.begin(), raw.stages.end(),
                          [](const auto& entry) { return entry.second.description.has_value(); }));
  EXPECT_FALSE(raw.signoffs.empty());
  EXPECT_FALSE(raw.groups.empty());

  // Only roots inside the directory are made; validation refuses any other root anyway.
  for (const std::string& root : *raw.scan->roots) {
    const fs::path inside = fs::path(root).lexically_normal();
    if (!inside.empty() && inside.is_relative() && *inside.begin() != "..") {
      fs::create_directories(m_dir / inside);
    }
  }
  const Manifest manifest = load_ok(*text);
  EXPECT_EQ(manifest.requirements.size(), raw.requirements.size());
}

TEST_F(LoadManifest, EmptyPolicyListMeansNoStageRequired) {
  const Manifest manifest = load_ok("policy.required_stages = []\n[[requirements]]\nid = 'R'\n");
  EXPECT_TRUE(manifest.requirements[0].required_stages.empty());
}

// [unit->REQ-MANIFEST-VALID]
TEST_F(LoadManifest, ValidationMessages) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"custom stage breaking the rule sorts before a collision", "[stages.doc]\n[stages.Zeta]\n",
       "manifest_error: invalid custom stage name 'Zeta' (expected [a-z][a-z0-9_-]*)"},
      {"custom stage named like a built-in", "[stages.doc]\n",
       "manifest_error: custom stage 'doc' collides with a built-in stage"},
      {"a built-in name in upper case is just invalid", "[stages.DOC]\n",
       "manifest_error: invalid custom stage name 'DOC' (expected [a-z][a-z0-9_-]*)"},
      {"requirement type name", "[types.Api]\n",
       "manifest_error: invalid requirement type 'Api' (expected [A-Z][A-Z0-9_-]*)"},
      {"policy names an undeclared stage", "[policy]\nrequired_stages = ['doc', 'review']\n",
       "manifest_error: invalid stage 'review' in policy.required_stages"},
      {"root escaping", "scan.roots = ['.', '..']\n",
       "manifest_error: scan root '..' escapes the repository root"},
      {"root missing", "scan.roots = ['missing']\n",
       "manifest_error: scan root 'missing' is unreadable or does not exist"},
      {"root absolute", "scan.roots = ['/']\n",
       "manifest_error: scan root '/' must not be absolute"},
      {"exclude absolute", "scan.exclude = ['/target']\n",
       "manifest_error: scan exclude '/target' must not be absolute"},
      {"exclude a**", "scan.exclude = ['ok/**', 'a**']\n",
       "manifest_error: scan exclude 'a**' is not a valid glob pattern"},
      {"exclude ***", "scan.exclude = ['***']\n",
       "manifest_error: scan exclude '***' is not a valid glob pattern"},
      {"exclude **a", "scan.exclude = ['**a']\n",
       "manifest_error: scan exclude '**a' is not a valid glob pattern"},
      {"exclude [abc", "scan.exclude = ['[abc']\n",
       "manifest_error: scan exclude '[abc' is not a valid glob pattern"},
      {"extension without a dot", "scan.extensions = { kt = 'c_like' }\n",
       "manifest_error: scan extension 'kt' must start with '.' (like \".kt\")"},
      {"extension map given as a datetime", "scan.extensions = 1979-05-27\n",
       "manifest_error: scan extension '$__datetime' must start with '.' (like \".kt\")"},
      {"extension colliding", "scan.extensions = { '.RS' = 'c_like' }\n",
       "manifest_error: scan extension '.RS' collides with a built-in extension"},
      {"extension repeated in another case",
       "scan.extensions = { '.kt' = 'hash', '.KT' = 'c_like' }\n",
       "manifest_error: scan extension '.kt' is declared more than once (extensions are "
       "case-insensitive)"},
      {"git strategy", "scan.git = 'Auto'\n",
       "manifest_error: scan git 'Auto' is not a valid strategy (expected auto or off)"},
      {"duplicate requirement id wins over the later entry's other faults",
       "[[requirements]]\nid = 'REQ-A'\n[[requirements]]\nid = 'REQ-A'\npriority = 'Must'\n",
       "manifest_error: duplicate requirement id 'REQ-A'"},
      {"priority", "[[requirements]]\nid = 'REQ-A'\npriority = 'Must'\n",
       "manifest_error: invalid priority 'Must' in requirements[REQ-A] (expected must, should, or "
       "could)"},
      {"stage list before priority",
       "[[requirements]]\nid = 'REQ-A'\npriority = 'Must'\nrequired_stages = ['doc', 'bogus']\n",
       "manifest_error: invalid stage 'bogus' in requirements[REQ-A].required_stages"},
      {"priority before type", "[[requirements]]\nid = 'REQ-A'\ntype = 'Api'\npriority = 'x'\n",
       "manifest_error: invalid priority 'x' in requirements[REQ-A] (expected must, should, or "
       "could)"},
      {"malformed type without declared types", "[[requirements]]\nid = 'REQ-A'\ntype = 'Api'\n",
       "manifest_error: invalid type 'Api' in requirements[REQ-A] (expected [A-Z][A-Z0-9_-]*)"},
      {"undeclared type", "[types.CORE]\n[[requirements]]\nid = 'REQ-A'\ntype = 'API'\n",
       "manifest_error: unknown type 'API' in requirements[REQ-A]"},
      {"signoff naming an undeclared requirement",
       "[[requirements]]\nid = 'REQ-A'\n"
       "[[signoffs]]\nrequirement = 'REQ-A'\nstage = 'doc'\nurl = 'u'\n"
       "[[signoffs]]\nrequirement = 'REQ-Z'\nstage = 'doc'\nurl = 'u'\n",
       "manifest_error: signoffs[1] references undeclared requirement 'REQ-Z'"},
      {"signoff with a custom stage that is not declared",
       "[[requirements]]\nid = 'REQ-A'\n"
       "[[signoffs]]\nrequirement = 'REQ-A'\nstage = 'review'\nurl = 'u'\n",
       "manifest_error: signoffs[0] uses invalid stage 'review'"},
      {"signoff url of spaces",
       "[[requirements]]\nid = 'REQ-A'\n"
       "[[signoffs]]\nrequirement = 'REQ-A'\nstage = 'doc'\nurl = '   '\n",
       "manifest_error: signoffs[0] has empty url"},
      {"signoff reported before group",
       "[[groups]]\nname = 'Core'\nrequirements = []\n"
       "[[signoffs]]\nrequirement = 'REQ-Z'\nstage = 'doc'\nurl = 'u'\n",
       "manifest_error: signoffs[0] references undeclared requirement 'REQ-Z'"},
      {"group name", "[[groups]]\nname = 'Core'\nrequirements = []\n",
       "manifest_error: invalid group name 'Core' (expected [a-z][a-z0-9_-]*)"},
      {"group twice",
       "[[groups]]\nname = 'core'\nrequirements = []\n[[groups]]\nname = 'core'\nrequirements = "
       "[]\n",
       "manifest_error: duplicate group name 'core'"},
      {"group member undeclared", "[[groups]]\nname = 'core'\nrequirements = ['REQ-Z']\n",
       "manifest_error: group 'core' references undeclared requirement 'REQ-Z'"},
      {"placement enforce first", "[placement]\nenforce = 'ON'\nmodule_banner = 'allow'\n",
       "manifest_error: placement enforce 'ON' is not a valid setting (expected on or off)"},
      {"placement module banner", "[placement]\nenforce = 'off'\nmodule_banner = 'allow'\n",
       "manifest_error: placement module_banner 'allow' is not a valid setting (expected reject or "
       "accept)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_error(c.text), c.message);
  }
}

// [unit->REQ-MANIFEST-VALID]
TEST_F(LoadManifest, ChecksRunInAFixedOrderWhateverTheFileOrder) {
  // One fault per check, in check order. The file lists them backwards; removing the first
  // remaining fault each time must reveal the next one.
  struct Fault {
    std::string line;
    std::string message;
  };
  const Fault faults[] = {
      {"stages.Zeta = {}", "invalid custom stage name 'Zeta' (expected [a-z][a-z0-9_-]*)"},
      {"types.Api = {}", "invalid requirement type 'Api' (expected [A-Z][A-Z0-9_-]*)"},
      {"policy.required_stages = ['bogus']", "invalid stage 'bogus' in policy.required_stages"},
      {"scan.roots = ['..']", "scan root '..' escapes the repository root"},
      {"scan.exclude = ['***']", "scan exclude '***' is not a valid glob pattern"},
      {"scan.extensions.kt = 'c_like'", "scan extension 'kt' must start with '.' (like \".kt\")"},
      {"scan.git = ''", "scan git '' is not a valid strategy (expected auto or off)"},
      {"requirements = [{ id = 'REQ-A', priority = 'high' }]",
       "invalid priority 'high' in requirements[REQ-A] (expected must, should, or could)"},
      {"signoffs = [['REQ-Z', 'doc', 'u']]",
       "signoffs[0] references undeclared requirement 'REQ-Z'"},
      {"groups = [['Core', []]]", "invalid group name 'Core' (expected [a-z][a-z0-9_-]*)"},
      {"placement.enforce = 'yes'",
       "placement enforce 'yes' is not a valid setting (expected on or off)"},
  };
  const std::size_t count = std::size(faults);
  for (std::size_t first = 0; first < count; ++first) {
    std::string text;
    for (std::size_t i = count; i-- > first;) text += faults[i].line + "\n";
    SCOPED_TRACE(text);
    EXPECT_EQ(load_error(text), "manifest_error: " + faults[first].message);
  }
}

// [unit->REQ-MANIFEST-SYNTAX]
TEST_F(LoadManifest, ParseFailureCarriesTheWholeReport) {
  EXPECT_EQ(load_error("# quillspan\n[placement]\nmodule_banner = true\n"),
            "manifest_error: cannot parse quillspan.toml (TOML parse error at line 3, column 17\n"
            "  |\n"
            "3 | module_banner = true\n"
            "  |                 ^^^^\n"
            "invalid type: boolean `true`, expected a string\n"
            ")");
  EXPECT_EQ(load_error("[scan]\ngit = 'off'\ngit = 'auto'\n"),
            "manifest_error: cannot parse quillspan.toml (TOML parse error at line 3, column 1\n"
            "  |\n"
            "3 | git = 'auto'\n"
            "  | ^^^\n"
            "duplicate key `git` in table `scan`\n"
            ")");
}

TEST_F(LoadManifest, ReadFailures) {
  EXPECT_EQ(load_manifest(dir()).error(),
            "manifest_error: cannot read quillspan.toml (No such file or directory (os error 2))");
  EXPECT_EQ(load("title = '\xff'\n").error(),
            "manifest_error: cannot read quillspan.toml (stream did not contain valid UTF-8)");
  fs::remove(manifest_path());
  fs::create_directory(manifest_path());
  EXPECT_EQ(load_manifest(dir()).error(),
            "manifest_error: cannot read quillspan.toml (Is a directory (os error 21))");
}

// A manifest that is a link is followed only when it resolves to a regular file inside the
// repository, which shows nothing the repository does not hold; a link elsewhere could point
// the parse report at any file of the machine, such as /proc/self/environ. Nothing but a
// regular file is opened, so a FIFO cannot hold the load up. Missing targets, loops and
// directories keep the system's text.
TEST_F(LoadManifest, LinkedAndSpecialManifests) {
  constexpr std::string_view k_good = "[[requirements]]\nid = \"REQ-LINKED\"\n";
  const std::string outside_link =
      "a symbolic link to a file outside the repository is not followed";
  const std::string special_link =
      "a symbolic link to something other than a regular file is not followed";
  // Its name begins with the repository's, so a test by text prefix would take it as inside.
  const fs::path outside = m_dir.parent_path() / (m_dir.filename().string() + "-outside");
  fs::create_directories(outside);
  fs::create_directories(m_dir / "config");
  fs::create_directories(m_dir / "dir.toml");
  std::ofstream(outside / "quillspan.toml") << k_good;
  std::ofstream(m_dir / "config/quillspan.toml") << k_good;
  fs::create_symlink("config/quillspan.toml", m_dir / "second.toml");
  fs::create_symlink(m_dir / "config/quillspan.toml", outside / "back-inside.toml");
  ASSERT_EQ(::mkfifo((m_dir / "pipe.toml").c_str(), 0644), 0);

  enum class Kind { link, fifo, socket };
  struct Case {
    Kind kind;
    std::string target;
    std::string error;  // empty: the manifest loads
  };
  const std::vector<Case> cases = {
      {Kind::link, "config/quillspan.toml", ""},
      {Kind::link, (m_dir / "config/quillspan.toml").string(), ""},
      {Kind::link, "second.toml", ""},
      {Kind::link, (outside / "back-inside.toml").string(), ""},
      {Kind::link, (outside / "quillspan.toml").string(), outside_link},
      {Kind::link, "../" + outside.filename().string() + "/quillspan.toml", outside_link},
      {Kind::link, "/proc/self/environ", outside_link},
      {Kind::link, "/dev/zero", outside_link},
      {Kind::link, (outside / "missing.toml").string(), os_error_text(ENOENT)},
      {Kind::link, "missing.toml", os_error_text(ENOENT)},
      {Kind::link, "quillspan.toml", os_error_text(ELOOP)},
      {Kind::link, "dir.toml", os_error_text(EISDIR)},
      {Kind::link, "pipe.toml", special_link},
      {Kind::fifo, "", "not a regular file"},
      {Kind::socket, "", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind == Kind::link ? "link to " + c.target
                                      : (c.kind == Kind::fifo ? "FIFO" : "socket"));
    std::error_code ignored;
    fs::remove(manifest_path(), ignored);
    switch (c.kind) {
      case Kind::link:
        fs::create_symlink(c.target, manifest_path());
        break;
      case Kind::fifo:
        ASSERT_EQ(::mkfifo(manifest_path().c_str(), 0644), 0);
        break;
      case Kind::socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = manifest_path().string();
        ASSERT_LT(name.size(), sizeof(address.sun_path));
        std::copy(name.begin(), name.end(), address.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        break;
      }
    }
    const Result<Manifest> manifest = load_manifest(dir());
    if (c.error.empty()) {
      ASSERT_TRUE(manifest) << manifest.error();
      ASSERT_EQ(manifest->requirements.size(), 1u);
      EXPECT_EQ(manifest->requirements[0].id, "REQ-LINKED");
    } else {
      ASSERT_FALSE(manifest);
      EXPECT_EQ(manifest.error(), "manifest_error: cannot read quillspan.toml (" + c.error + ")");
    }
  }
  fs::remove_all(outside);
}

TEST_F(LoadManifest, UnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  write_manifest("");
  fs::permissions(manifest_path(), fs::perms::none);
  EXPECT_EQ(load_manifest(dir()).error(),
            "manifest_error: cannot read quillspan.toml (Permission denied (os error 13))");
}

TEST_F(LoadManifest, ScanRootsResolveInsideTheRepository) {
  const fs::path outside = m_dir.parent_path() / (m_dir.filename().string() + "-outside");
  fs::create_directory(outside);
  fs::create_directories(m_dir / "src" / "lib");
  fs::create_directory_symlink(outside, m_dir / "out-link");
  fs::create_directory_symlink(m_dir / "src", m_dir / "in-link");
  fs::create_symlink(m_dir / "missing", m_dir / "dangling");
  std::ofstream(m_dir / "src" / "file.rs") << "";

  EXPECT_EQ(load_ok("scan.roots = []\n").roots, std::vector<std::string>{});
  EXPECT_EQ(
      load_ok("scan.roots = ['.', 'src/..', 'in-link', 'src/lib/../lib', 'src/file.rs']\n").roots,
      (std::vector<std::string>{".", "src/..", "in-link", "src/lib/../lib", "src/file.rs"}));
  EXPECT_EQ(load_error("scan.roots = ['out-link']\n"),
            "manifest_error: scan root 'out-link' escapes the repository root");
  EXPECT_EQ(load_error("scan.roots = ['dangling']\n"),
            "manifest_error: scan root 'dangling' is unreadable or does not exist");
  EXPECT_EQ(load_error("scan.roots = ['src/file.rs/x']\n"),
            "manifest_error: scan root 'src/file.rs/x' is unreadable or does not exist");
  // A sibling whose name starts with the repository's name is not inside it.
  const std::string sibling = "../" + outside.filename().string();
  EXPECT_EQ(load_error("scan.roots = ['" + sibling + "']\n"),
            "manifest_error: scan root '" + sibling + "' escapes the repository root");
  EXPECT_EQ(load_error("scan.roots = ['" + outside.string() + "']\n"),
            "manifest_error: scan root '" + outside.string() + "' must not be absolute");
  fs::remove_all(outside);
}

TEST_F(LoadManifest, RepositoryRootReachedThroughALink) {
  fs::create_directory(m_dir / "real");
  fs::create_directory(m_dir / "real" / "src");
  fs::create_directory_symlink(m_dir / "real", m_dir / "link");
  std::ofstream(m_dir / "real" / "quillspan.toml") << "scan.roots = ['src', '.']\n";
  const Result<Manifest> manifest = load_manifest((m_dir / "link").string());
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest.value().roots, (std::vector<std::string>{"src", "."}));

  // A manifest link is judged against the resolved repository, not the path it was given.
  fs::rename(m_dir / "real" / "quillspan.toml", m_dir / "real" / "src" / "quillspan.toml");
  fs::create_symlink("src/quillspan.toml", m_dir / "real" / "quillspan.toml");
  const Result<Manifest> linked = load_manifest((m_dir / "link").string());
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_EQ(linked.value().roots, (std::vector<std::string>{"src", "."}));
}

// The text handed back is the one that was validated: the lines of the entries come from it,
// so a manifest rewritten after the load cannot move them.
TEST_F(LoadManifest, TextKeptFromTheLoadGivesTheLinesOfItsEntries) {
  const std::string text =
      "[[requirements]]\n"
      "id = \"REQ-A\"\n"
      "title = \"Lock the account\"\n";
  write_manifest(text);
  const Result<LoadedManifest> loaded = load_manifest_with_text(dir());
  ASSERT_TRUE(loaded) << loaded.error();
  write_manifest("# moved\n# down\n" + text);

  EXPECT_EQ(loaded->text, text);
  ASSERT_EQ(loaded->manifest.requirements.size(), 1u);
  EXPECT_EQ(loaded->manifest.requirements[0].id, "REQ-A");
  const auto lines = requirement_lines(loaded->text);
  ASSERT_EQ(lines.count("REQ-A"), 1u);
  EXPECT_EQ(lines.at("REQ-A").id_line, 2u);
  EXPECT_EQ(lines.at("REQ-A").title_line, 3u);

  // A failing load gives the message of load_manifest.
  write_manifest("[[requirements]]\nid = 3\n");
  const Result<LoadedManifest> failed = load_manifest_with_text(dir());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), load_manifest(dir()).error());
}

}  // namespace
}  // namespace quillspan
