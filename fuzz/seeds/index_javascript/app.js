// App.
import fs from "fs";
export const LIMIT = 3;
class Widget extends Base {
  area() { return this.side ** 2; }
  static make() { return new Widget(); }
}
function* gen() { yield 1; }
const f = async (x) => { for (const y of x) { if (y) { break; } } };
export default function main() { return `a ${`b ${LIMIT}`}`; }
