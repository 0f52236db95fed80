# The git repository is the parent directory, so quillspan runs in its subdirectory repo/.
# After the commit, repo/src/a.rs gains REQ-C's tag at line 5, and the parent's own src/a.rs
# is rewritten at lines 1 to 4: that file lies outside the current directory and must not
# count for repo/src/a.rs, whose lines 1 to 4 did not change.
cd ..
mkdir src
printf 'old\n' > src/a.rs
git init -q
git add -A
git commit -qm base
printf 'one\ntwo\nthree\nfour\n' > src/a.rs
printf '// [impl->REQ-C]\nfn three() {}\n' >> repo/src/a.rs
