/* Widgets. [doc->REQ-W-1]
 * still open [impl->REQ-W-2] */ int x = 1; // [unit->REQ-W-1]
const char* s = "// [impl->REQ-HIDDEN]"; // [impl->REQ-W-3]
char q = '"'; // [impl->REQ-AFTER-QUOTE]
auto t = `// [impl->REQ-TEMPLATE]`;
// [impl->req-lower] [impl->REQ-] [impl->REQ--A] [impl->REQ-A->B] [impl->REQ-A] [impl->REQ-A]
/* never closed [int->REQ-OPEN]
