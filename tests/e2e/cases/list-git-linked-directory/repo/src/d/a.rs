// [impl->REQ-A]
pub fn read() -> u32 {
    LIMIT
}

// [unit->REQ-A]
const LIMIT: u32 = 3;
