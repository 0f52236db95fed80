// Tag symbol resolution: each context file of a change contract that has a grammar is read
// again and indexed (syntax errors tolerated), and every tag in it is given the qualified
// name of the definition its line attaches to.
#include "trace/symbols.h"

#include <optional>
#include <string>
#include <utility>

#include "scan/reread.h"
#include "syntax/syntax_index.h"
#include "trace/placement_rules.h"

namespace quillspan {

void resolve_tag_symbols(const std::string& dir, const std::vector<std::string>& roots,
                         DiscoveryMode discovery, ChangeContract& contract) {
  for (ContextFile& file : contract.context_files) {
    const std::optional<Language> language = language_for_path(file.path);
    if (!language) continue;
    const std::optional<std::string> text = read_scanned_file(dir, roots, discovery, file.path);
    if (!text) continue;
    const std::optional<SyntaxIndex> index = index_source(*text, *language);
    if (!index) continue;

    file.resolution = "syntactic";
    const ItemLocator definitions(*index, ItemLocator::Items::definitions_only);
    for (TagAnnotation& tag : file.tags) {
      std::optional<AttachedItem> symbol = find_attached_item(definitions, tag.line);
      tag.enclosing_symbol =
          symbol ? std::optional<std::string>(std::move(symbol->name)) : std::nullopt;
    }
  }
}

}  // namespace quillspan
