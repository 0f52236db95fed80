# quillspan.toml is a link to config/quillspan.toml, committed as it is now: at HEAD the
# manifest is the link's target, unchanged, so no requirement is linted or queued.
ln -s config/quillspan.toml quillspan.toml
git init -q
git add -A
git commit -qm init
