// [impl->REQ-IGNORED]
fn ignored() {}
