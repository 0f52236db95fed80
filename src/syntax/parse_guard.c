/* The tracking allocator behind every tree-sitter allocation, and the guarded parse. Each
 * block carries a small header that links it into one of two lists: the blocks allocated
 * since the current guarded parse began, or all others. A guarded parse runs under setjmp and
 * hands the lexer its text in chunks of at most 4 KiB, counting the bytes it hands out. The
 * allocation that would take the parse past its allocation ceiling, and the chunk that would
 * take it past its reading ceiling, jump back instead of returning, and every block of the
 * parse's list is freed, the parser and the grammar's scanner state among them. The parser is
 * then never touched again, so the state it was left in mid-operation does not matter. A
 * progress callback cannot do this: the library calls it between operations, and inside one,
 * error recovery can allocate gigabytes and an external scanner can read the rest of the text
 * again at every token. An allocation that the system refuses while the parse is within its
 * ceiling is no verdict on the text but the process running out of memory, and ends the run
 * as it does anywhere else. */
#include "syntax/parse_guard.h"

#include <setjmp.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdlib.h>

/* The header in front of every block; its size keeps the block as aligned as malloc's. */
typedef struct Block {
  _Alignas(max_align_t) struct Block* prev;
  struct Block* next;
} Block;

_Static_assert(sizeof(Block) % _Alignof(max_align_t) == 0, "header keeps blocks aligned");

/* Circular lists with a sentinel each. Single-threaded program: plain globals will do, as the
 * library's allocation hooks take no context. */
static Block g_parse_blocks = {&g_parse_blocks, &g_parse_blocks};
static Block g_other_blocks = {&g_other_blocks, &g_other_blocks};

/* The largest chunk of text the lexer gets at once: reading further costs another read. */
enum { k_chunk_bytes = 4096 };

static struct {
  bool active;
  uint64_t limit;     /* the allocation counter may not pass this */
  uint64_t read_left; /* bytes of text the lexer may still be handed */
  TSInput input;      /* the caller's input, which the metered read serves from */
  jmp_buf abandon;
} g_guard;

/* Bytes requested from the tracking allocator since the program started. */
static uint64_t g_allocated_bytes;

static void link_after(Block* place, Block* block) {
  block->prev = place;
  block->next = place->next;
  place->next->prev = block;
  place->next = block;
}

static void unlink_block(Block* block) {
  block->prev->next = block->next;
  block->next->prev = block->prev;
}

/* Moves every block of `from` to the end of `to`. */
static void splice(Block* from, Block* to) {
  if (from->next == from) return;
  from->next->prev = to->prev;
  to->prev->next = from->next;
  from->prev->next = to;
  to->prev = from->prev;
  from->next = from;
  from->prev = from;
}

/* Ends the program as running out of memory does anywhere else, inside a guarded parse as
 * outside one; defined with the index. */
_Noreturn void quillspan_parser_out_of_memory(void);

/* Called before an allocation of `size` bytes: leaves the guarded parse when the bytes would
 * take it past its ceiling, and returns the list a new block joins. Only the ceiling abandons
 * a parse, so that a file is set aside for what its text makes the parser do, never for what
 * the machine has left. */
static Block* admit(uint64_t size) {
  if (!g_guard.active) return &g_other_blocks;
  if (size > g_guard.limit - g_allocated_bytes) longjmp(g_guard.abandon, 1);
  return &g_parse_blocks;
}

static void* tracked_malloc(size_t size) {
  Block* const list = admit(size);
  Block* block = size <= SIZE_MAX - sizeof(Block) ? malloc(sizeof(Block) + size) : NULL;
  if (block == NULL) quillspan_parser_out_of_memory();
  g_allocated_bytes += size;
  link_after(list, block);
  return block + 1;
}

static void* tracked_calloc(size_t count, size_t size) {
  const size_t bytes = count != 0 && size > SIZE_MAX / count ? SIZE_MAX : count * size;
  Block* const list = admit(bytes);
  Block* block = bytes <= SIZE_MAX - sizeof(Block) ? calloc(1, sizeof(Block) + bytes) : NULL;
  if (block == NULL) quillspan_parser_out_of_memory();
  g_allocated_bytes += bytes;
  link_after(list, block);
  return block + 1;
}

/* A block that moves keeps its place in its list. */
static void* tracked_realloc(void* pointer, size_t size) {
  if (pointer == NULL) return tracked_malloc(size);
  (void)admit(size);
  Block* old = (Block*)pointer - 1;
  Block* const prev = old->prev;
  unlink_block(old);
  Block* block = size <= SIZE_MAX - sizeof(Block) ? realloc(old, sizeof(Block) + size) : NULL;
  if (block == NULL) quillspan_parser_out_of_memory();
  g_allocated_bytes += size;
  link_after(prev, block);
  return block + 1;
}

static void tracked_free(void* pointer) {
  if (pointer == NULL) return;
  Block* block = (Block*)pointer - 1;
  unlink_block(block);
  free(block);
}

/* Installed before main, so that no block the library frees was allocated without a header. */
__attribute__((constructor)) static void install_tracking_allocator(void) {
  ts_set_allocator(tracked_malloc, tracked_calloc, tracked_realloc, tracked_free);
}

static void release_parse_blocks(void) {
  while (g_parse_blocks.next != &g_parse_blocks) {
    Block* block = g_parse_blocks.next;
    unlink_block(block);
    free(block);
  }
}

/* The caller's read, in chunks of at most k_chunk_bytes, each counted against the budget. */
static const char* metered_read(void* payload, uint32_t byte_index, TSPoint position,
                                uint32_t* bytes_read) {
  (void)payload;
  const char* chunk = g_guard.input.read(g_guard.input.payload, byte_index, position, bytes_read);
  if (*bytes_read > k_chunk_bytes) *bytes_read = k_chunk_bytes;
  if (*bytes_read > g_guard.read_left) longjmp(g_guard.abandon, 1);
  g_guard.read_left -= *bytes_read;
  return chunk;
}

TSTree* quillspan_parse_within_budget(const TSLanguage* language, TSInput input,
                                      TSParseOptions options, uint64_t allocation_budget,
                                      uint64_t read_budget) {
  /* Blocks of an earlier parse that are still alive (its tree, say) are no longer this
   * parse's to release. */
  splice(&g_parse_blocks, &g_other_blocks);
  g_guard.limit = UINT64_MAX;
  g_guard.read_left = read_budget;
  g_guard.input = input;
  g_guard.active = true;
  if (setjmp(g_guard.abandon) != 0) {
    g_guard.active = false;
    release_parse_blocks();
    return NULL;
  }
  TSParser* parser = ts_parser_new();
  TSTree* tree = NULL;
  if (ts_parser_set_language(parser, language)) {
    g_guard.limit = allocation_budget <= UINT64_MAX - g_allocated_bytes
                        ? g_allocated_bytes + allocation_budget
                        : UINT64_MAX;
    const TSInput metered = {NULL, metered_read, input.encoding, input.decode};
    tree = ts_parser_parse_with_options(parser, NULL, metered, options);
  }
  g_guard.active = false;
  ts_parser_delete(parser);
  return tree;
}
