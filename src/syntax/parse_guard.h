/* A tree-sitter parse with hard ceilings on what it may allocate and on how much text its
 * lexer may read. tree-sitter's allocations go through a tracking allocator and its text
 * through a metered read; a guarded parse whose next allocation or read would pass its
 * ceiling is abandoned from inside that call, and every block it had allocated, the parser's
 * own included, is released. C, so that only C frames stand between the point where the parse
 * starts and the point where it is abandoned. */
#ifndef QUILLSPAN_SYNTAX_PARSE_GUARD_H
#define QUILLSPAN_SYNTAX_PARSE_GUARD_H

#include <stdint.h>
#include <tree_sitter/api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Makes a parser for `language` and parses `input` with `options`. The parse may request at
 * most `allocation_budget` bytes beyond what making the parser took, and its lexer may be
 * handed at most `read_budget` bytes of text (the text is handed out in chunks of at most
 * 4 KiB, so text read again counts again); at the allocation or read that would pass either,
 * the parse is abandoned. An allocation that the system refuses within the ceiling ends the
 * process as running out of memory does anywhere else (the out-of-memory line, status 2).
 * Returns the tree, or NULL when the language is refused, the progress callback cancelled the
 * parse or it was abandoned. The callbacks of `input` and `options` must not allocate through
 * tree-sitter. */
TSTree* quillspan_parse_within_budget(const TSLanguage* language, TSInput input,
                                      TSParseOptions options, uint64_t allocation_budget,
                                      uint64_t read_budget);

#ifdef __cplusplus
}
#endif

#endif
