# At HEAD quillspan.toml is a link to a file outside the repository, which holds the same
# requirements: a manifest outside the repository is never read, so at HEAD there is none and
# every requirement is queued; nothing of the outside file is printed.
{ printf '# OUTSIDE-FILE-TEXT\n'; cat quillspan.toml; } > ../outside-quillspan.toml
mv quillspan.toml current.toml
ln -s ../outside-quillspan.toml quillspan.toml
git init -q
git add quillspan.toml
git commit -qm init
rm quillspan.toml
mv current.toml quillspan.toml
