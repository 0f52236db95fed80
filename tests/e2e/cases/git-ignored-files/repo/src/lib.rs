// [impl->REQ-A]
pub fn a() {}
