# Commits src/d/a.rs, then replaces the tracked directory src/d in the working tree by a link
# to the same files under other/: git still lists src/d/a.rs, and the scan reads it through
# the link, so placement judges it too and finds the misplaced unit tag.
git init -q
git add -A
git commit -qm init
mv src/d other
ln -s ../other src/d
