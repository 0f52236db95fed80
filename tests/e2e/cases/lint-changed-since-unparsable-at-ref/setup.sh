# The manifest at HEAD is not TOML: every current requirement counts as changed.
mv quillspan.toml current.toml
printf 'not = toml = at all\n' > quillspan.toml
git init -q
git add quillspan.toml
git commit -qm broken
mv current.toml quillspan.toml
