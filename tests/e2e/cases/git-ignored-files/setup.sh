# Ignores build/ and commits everything but src/new.rs, which stays untracked. The ignore
# file is written here so that it does not hide the fixture's build/ from this repository.
printf 'build/\n' > .gitignore
git init -q
git add quillspan.toml .gitignore src/lib.rs
git commit -qm init
