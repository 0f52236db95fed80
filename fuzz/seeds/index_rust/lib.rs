//! Shapes.
use std::fmt;
/// A shape.
#[derive(Debug)]
pub struct Square { side: u32 }
impl fmt::Display for Square {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "{}", self.side) }
}
mod inner { pub fn area(s: &super::Square) -> u32 { s.side * s.side } }
macro_rules! sq { ($x:expr) => { Square { side: $x } }; }
const MAX: u32 = 10;
fn main() { let s = sq!(3); if s.side > MAX { loop { break; } } }
