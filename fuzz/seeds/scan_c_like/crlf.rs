// [impl->REQ-CRLF-1]
int y; /* [unit->REQ-CRLF-2]
*/
