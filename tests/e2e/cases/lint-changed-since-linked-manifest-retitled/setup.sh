# quillspan.toml is a link to config/quillspan.toml; after the commit REQ-B is retitled in the
# linked file, so REQ-B alone is linted and queued.
ln -s config/quillspan.toml quillspan.toml
git init -q
git add -A
git commit -qm init
sed -i 's/Compare the titles at the revision/Compare the new titles at the revision/' \
  config/quillspan.toml
