// Owning handles for the tree-sitter objects that one index build creates: the tree a parse
// yields and the cursors that walk it. Each releases its object exactly once.
#pragma once

#include <tree_sitter/api.h>

#include <memory>

namespace quillspan {

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};

// A syntax tree; null when the parse yielded none.
using TreeHandle = std::unique_ptr<TSTree, TreeDeleter>;

// A tree cursor started on one node; it cannot move above that node.
class CursorHandle {
 public:
  explicit CursorHandle(TSNode node) : m_cursor(ts_tree_cursor_new(node)) {}
  ~CursorHandle() { ts_tree_cursor_delete(&m_cursor); }
  CursorHandle(const CursorHandle&) = delete;
  CursorHandle& operator=(const CursorHandle&) = delete;

  TSTreeCursor* get() { return &m_cursor; }

 private:
  TSTreeCursor m_cursor;
};

}  // namespace quillspan
