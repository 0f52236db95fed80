# Nothing changes after the commit, so no requirement is linted or queued.
git init -q
git add quillspan.toml
git commit -qm init
