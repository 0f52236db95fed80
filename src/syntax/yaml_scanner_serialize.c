/* The serialize entry point of the YAML grammar's external scanner, wrapped. The scanner
 * writes its header and then one 4-byte record per indentation level while its write
 * position is below the library's 1024-byte state buffer, so an indentation stack deeper
 * than 253 levels ends with a record that straddles the end of the buffer and overwrites the
 * two bytes after it (in the parser's own struct). The scanner's definition is renamed at
 * compile time (see cmake/tree_sitter.cmake); this one lets it write into a buffer with room
 * to spare and hands the library only the whole records that fit, as the scanner means to. */
#include <stdint.h>
#include <string.h>

unsigned quillspan_yaml_scanner_serialize_unbounded(void *payload, char *buffer);

enum {
  k_state_buffer_size = 1024, /* TREE_SITTER_SERIALIZATION_BUFFER_SIZE of the library */
  k_header_size = 10,         /* five 16-bit fields */
  k_record_size = 4,          /* two 16-bit fields per indentation level */
  k_max_overrun = 64
};

unsigned tree_sitter_yaml_external_scanner_serialize(void *payload, char *buffer) {
  union {
    int64_t align;
    char bytes[k_state_buffer_size + k_max_overrun];
  } wide;
  unsigned length = quillspan_yaml_scanner_serialize_unbounded(payload, wide.bytes);
  if (length > k_state_buffer_size) {
    length = k_header_size +
             (k_state_buffer_size - k_header_size) / k_record_size * k_record_size;
  }
  memcpy(buffer, wide.bytes, length);
  return length;
}
