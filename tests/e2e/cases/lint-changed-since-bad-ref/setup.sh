git init -q
git add quillspan.toml
git commit -qm init
