// [impl->REQ-UNTRACKED]
pub fn b() {}
