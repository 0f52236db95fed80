---------------------------- MODULE Counter ----------------------------
\* The counter never passes its bound. [doc->REQ-COUNT-1]
EXTENDS Naturals
(* a block comment is not a comment here [impl->REQ-COUNT-2] *)
VARIABLE n
Init == n = 0 \* [impl->REQ-COUNT-1] [impl -> REQ-BAD]
Next == n' = n + 1  \* [nostage->REQ-X] [see [unit->REQ-COUNT-1]]
=============================================================================
