# After the commit: a tagged function appended to src/a.rs, one to a file whose name holds a
# blank, and to the notes an added line that begins with "++" (shown by git as "+++") before
# an added tagged line. Only the tags on added lines are queued; REQ-A's old tags and its
# signoff are not.
git init -q
git add -A
git commit -qm base
printf '\n// [impl->REQ-B]\nfn added() {}\n' >> src/a.rs
printf '\n// [impl->REQ-B]\nfn also_added() {}\n' >> "src/my file.rs"
printf '++ b/not-a-header\n\nNew line. [doc->REQ-A]\n' >> docs/notes.md
