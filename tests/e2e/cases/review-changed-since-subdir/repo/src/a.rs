// [impl->REQ-A]
fn one() {}
// [impl->REQ-B]
fn two() {}
