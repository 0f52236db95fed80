# The manifest is not committed, so it does not exist at HEAD: every requirement counts.
git init -q
printf "readme\n" > README
git add README
git commit -qm init
