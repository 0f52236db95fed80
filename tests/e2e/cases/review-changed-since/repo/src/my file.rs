fn spaced() {}
