// [impl->REQ-A]
fn old() {}
