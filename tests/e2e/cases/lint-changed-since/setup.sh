# Commits the manifest as it was before the change, then puts the changed one back: REQ-A
# retitled, REQ-C moved, REQ-D and REQ-H new (REQ-H with REQ-B's unchanged title), REQ-E's
# spacing changed, REQ-F's absent title now empty, REQ-G's absent title now set, REQ-GONE
# removed.
mv quillspan.toml current.toml
cat > quillspan.toml <<'TOML'
[[requirements]]
id = "REQ-A"
title = "Old title for A"

[[requirements]]
id = "REQ-B"
title = "Stable title stays"

[[requirements]]
id = "REQ-C"
title = "Moving title stays put"

[[requirements]]
id = "REQ-E"
title = "Keep two spaces"

[[requirements]]
id = "REQ-F"

[[requirements]]
id = "REQ-G"

[[requirements]]
id = "REQ-GONE"
title = "Only at the revision"
TOML
git init -q
git add quillspan.toml
git commit -qm before
mv current.toml quillspan.toml
