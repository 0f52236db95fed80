# At HEAD quillspan.toml links to a/q.toml; since then the file has moved to b/q.toml with
# the same text and the link with it. a/q.toml is gone from the working tree, so only HEAD's
# own tree can give the old manifest: nothing has changed, nothing is queued.
ln -s a/q.toml quillspan.toml
git init -q
git add -A
git commit -qm init
mv a b
ln -sfn b/q.toml quillspan.toml
