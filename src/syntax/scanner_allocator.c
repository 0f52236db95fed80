/* The allocation functions of the grammar scanners that call calloc and free directly (bash
 * and Python): their scanner.c is compiled with those two names mapped onto these (see
 * cmake/tree_sitter.cmake), which hand the request to tree-sitter's current allocator. The
 * scanner's state is then allocated like everything else of its parser: it counts against the
 * parse's ceiling, a parse that is abandoned releases it with the rest, and a request the
 * system refuses runs out of memory as any other of the parser's does. */
#include <stddef.h>

#include "alloc.h" /* the library's own, declaring its current allocator */

void* quillspan_scanner_calloc(size_t count, size_t size) { return ts_current_calloc(count, size); }

void quillspan_scanner_free(void* block) { ts_current_free(block); }
