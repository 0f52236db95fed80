// App.
export interface Shape { area(): number; }
type Pair<T> = [T, T];
enum Kind { A, B }
namespace NS { export const x = 1; }
declare module "m" { export function f(): void; }
abstract class Base implements Shape { abstract area(): number; }
export class Square extends Base { constructor(private side: number) { super(); } area() { return this.side ** 2; } }
function id<T>(x: T): T { return x; }
