# Tool.
param([string]$Name = "demo")
function Get-Area {
  param([int]$Side)
  return $Side * $Side
}
class Widget {
  [int]$Side
  [int] Area() { return $this.Side * $this.Side }
}
foreach ($i in 1..3) { if ($i -gt 1) { Write-Output (Get-Area -Side $i) } }
try { throw "x" } catch { Write-Error $_ } finally { }
<# block
comment #>
