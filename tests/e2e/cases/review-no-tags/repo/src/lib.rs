fn untagged() {}
