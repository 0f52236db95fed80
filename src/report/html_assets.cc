// The style sheet and the script of the HTML report as raw string constants. Both are fixed
// texts: the page's Content-Security-Policy allows exactly these by their SHA-256 hashes, and
// the script reads everything it needs from the markup (row attributes and cell texts), so no
// repository text is ever embedded in it.
#include "report/html_assets.h"

namespace quillspan {

namespace {

constexpr std::string_view k_style = R"css(
:root{color-scheme:light dark;--fg:#1f2328;--bg:#fff;--mut:#59636e;--line:#d1d9e0;--head:#f6f8fa;
--ok:#1a7f37;--okbg:#dafbe1;--miss:#b3261e;--missbg:#ffebe9;--ext:#0550ae;--extbg:#ddf4ff;--warn:#8a5a00}
@media (prefers-color-scheme:dark){:root{--fg:#e6edf3;--bg:#0d1117;--mut:#9198a1;--line:#3d444d;
--head:#151b23;--ok:#57d364;--okbg:#12261e;--miss:#ff8e86;--missbg:#2d1214;--ext:#79c0ff;
--extbg:#0c2d6b;--warn:#e3b341}}
*{box-sizing:border-box}
body{margin:0;padding:1rem 1.5rem 3rem;font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:var(--fg);background:var(--bg)}
h1{font-size:1.5rem;margin:0 0 .25rem}
h2{font-size:1.2rem;margin:1.75rem 0 .5rem}
a{color:var(--ext)}
code{font:12.5px/1.4 ui-monospace,SFMono-Regular,Menlo,Consolas,monospace}
.meta,.note,.legend,.empty{color:var(--mut);margin:.25rem 0}
.cards{display:flex;flex-wrap:wrap;gap:1rem;align-items:flex-start}
table{border-collapse:collapse}
th,td{border:1px solid var(--line);padding:.25rem .5rem;text-align:left;vertical-align:top}
thead th{background:var(--head);position:sticky;top:0;z-index:1}
td.n{text-align:right;font-variant-numeric:tabular-nums}
.bar{width:10rem;height:.7rem;vertical-align:middle;margin-right:.4rem}
.bar .bg{fill:var(--missbg)}
.bar .fg{fill:var(--ok)}
.must{color:var(--miss);font-weight:600}
.should{color:var(--warn);font-weight:600}
.could{color:var(--mut)}
.c{white-space:nowrap}
.c.ok{color:var(--ok);background:var(--okbg)}
.c.miss{color:var(--miss);background:var(--missbg);font-weight:600}
.c.extra{color:var(--ext);background:var(--extbg)}
.c.none{color:var(--mut)}
.legend span{margin-right:1rem;white-space:nowrap}
.matrix{width:max-content;min-width:100%;border-top:1px solid var(--line);border-left:1px solid var(--line)}
.flist{min-width:max-content;border-top:1px solid var(--line);border-left:1px solid var(--line)}
.fhead,.f{display:grid;grid-template-columns:4.5rem 10rem 10rem minmax(10rem,18rem) minmax(14rem,1fr)}
.fhead>*,.f>*{border-right:1px solid var(--line);border-bottom:1px solid var(--line);padding:.25rem .5rem;overflow-wrap:anywhere}
.fhead{position:sticky;top:0;z-index:1;background:var(--head);font-weight:600}
.f{content-visibility:auto;contain-intrinsic-size:auto none auto 2rem}
.head,.req{display:grid;grid-auto-flow:column;grid-template-columns:10rem minmax(12rem,1fr) 6.5rem 7rem 5.5rem;grid-auto-columns:6.5rem}
.head>*,.req>*,.ev>*{border-right:1px solid var(--line);border-bottom:1px solid var(--line);padding:.25rem .5rem;overflow-wrap:anywhere}
.head{position:sticky;top:0;z-index:1;background:var(--head);font-weight:600}
.head>*{overflow-wrap:normal}
.r{content-visibility:auto;contain-intrinsic-size:auto none auto 2rem}
.req{scroll-margin-top:3rem;cursor:pointer}
.g{display:inline-block;border:1px solid var(--line);border-radius:1em;padding:0 .5em;margin:0 .2em .1em 0;font-size:.9em}
.filters{display:flex;flex-wrap:wrap;gap:.5rem 1rem;align-items:center;margin:.5rem 0}
.filters input[type=search]{min-width:16rem}
.count{color:var(--mut)}
html:not(.js) .filters,html:not(.js) .x,html:not(.js) .legend .js{display:none}
.js .ev{display:none}
.js .open>.ev{display:block}
.req:target>:first-child,.open>.req>:first-child{box-shadow:inset 3px 0 0 var(--ext)}
.ev>*{background:var(--head)}
.x{border:0;background:none;color:var(--mut);cursor:pointer;font:inherit;padding:0 .3rem 0 0}
.x::before{content:"\25B8"}
.open .x::before{content:"\25BE"}
.sort{border:0;background:none;color:inherit;font:inherit;font-weight:600;padding:0;cursor:pointer}
[aria-sort=ascending] .sort::after{content:" \25B4"}
[aria-sort=descending] .sort::after{content:" \25BE"}
.evd{margin:0;display:grid;grid-template-columns:max-content 1fr;gap:.25rem 1rem}
.evd dt{font-weight:600}
.evd dd{margin:0}
.evd ul{margin:0;padding-left:1.1rem}
.name{overflow-wrap:anywhere}
)css";

constexpr std::string_view k_script = R"js(
(function () {
  'use strict';
  document.documentElement.className = 'js';
  var KEYS = ['q', 'status', 'missing', 'type', 'group', 'sort'];
  var SORTS = ['id', 'title', 'type', 'groups', 'priority'];
  var RANK = {must: 0, should: 1, could: 2};

  document.addEventListener('DOMContentLoaded', function () {
    var table = document.querySelector('.matrix');
    var panel = document.querySelector('.filters');
    if (!table || !panel) return;
    var controls = {};
    Array.prototype.forEach.call(panel.querySelectorAll('[name]'), function (el) {
      controls[el.name] = el;
    });
    var count = panel.querySelector('.count');
    var collator = new Intl.Collator('en', {numeric: true});
    var sort = '';
    var ordered = '';  // the order the rows are in

    // One record per requirement, read once from the markup: the filters then compare
    // strings and never touch the DOM except to toggle `hidden`.
    var rows = Array.prototype.map.call(table.querySelectorAll('.r'), function (body, index) {
      var row = body.firstElementChild;
      var data = row.dataset;
      var title = row.children[1].textContent;
      return {
        body: body,
        row: row,
        index: index,
        id: data.requirement,
        title: title,
        key: (data.requirement + '\n' + title).toLowerCase(),
        type: data.type || '',
        groups: data.groups ? data.groups.split(' ') : [],
        missing: data.missing ? data.missing.split(' ') : [],
        complete: data.complete === 'yes',
        findings: data.findings !== '0',
        rank: RANK[data.priority]
      };
    });
    var byId = new Map();
    rows.forEach(function (r) { byId.set(r.id, r); });

    function state() {
      var s = {sort: sort};
      KEYS.forEach(function (k) { if (k !== 'sort') s[k] = controls[k].value; });
      return s;
    }

    function setControl(el, value) {
      el.value = value;
      if (el.value !== value) el.value = '';
    }

    function matches(r, s, terms) {
      if (s.status === 'incomplete' && r.complete) return false;
      if (s.status === 'findings' && !r.findings) return false;
      if (s.missing && r.missing.indexOf(s.missing) < 0) return false;
      if (s.type && r.type !== s.type) return false;
      if (s.group && r.groups.indexOf(s.group) < 0) return false;
      for (var i = 0; i < terms.length; i++) {
        if (r.key.indexOf(terms[i]) < 0) return false;
      }
      return true;
    }

    // Shows the matching rows and hides the others in one pass.
    function filter() {
      var s = state();
      var terms = s.q.toLowerCase().split(/\s+/).filter(Boolean);
      var shown = 0;
      for (var i = 0; i < rows.length; i++) {
        var r = rows[i];
        var hide = !matches(r, s, terms);
        if (r.body.hidden !== hide) r.body.hidden = hide;
        if (!hide) shown++;
      }
      count.textContent = shown + ' of ' + rows.length + ' requirements shown';
    }

    function compare(a, b, key) {
      if (key === 'priority') return a.rank - b.rank;
      if (key === 'groups') return collator.compare(a.groups.join(' '), b.groups.join(' '));
      return collator.compare(a[key], b[key]);
    }

    // Puts the requirement groups in the order of `sort` ("key" or "-key"; empty: the
    // report's order) and marks the sorted column.
    function order() {
      if (sort === ordered) return;
      ordered = sort;
      var desc = sort.charAt(0) === '-';
      var key = desc ? sort.slice(1) : sort;
      var sorted = rows.slice();
      if (key) {
        sorted.sort(function (a, b) {
          var c = compare(a, b, key);
          return (desc ? -c : c) || a.index - b.index;
        });
      }
      var fragment = document.createDocumentFragment();
      sorted.forEach(function (r) { fragment.appendChild(r.body); });
      table.appendChild(fragment);
      Array.prototype.forEach.call(table.querySelectorAll('.head [data-sort]'), function (th) {
        if (th.dataset.sort === key) {
          th.setAttribute('aria-sort', desc ? 'descending' : 'ascending');
        } else {
          th.removeAttribute('aria-sort');
        }
      });
    }

    // The view goes into the fragment as "#q=...&status=...", so a link reproduces it; the
    // default view has no fragment.
    function remember() {
      var s = state();
      var params = new URLSearchParams();
      KEYS.forEach(function (k) { if (s[k]) params.set(k, s[k]); });
      var text = params.toString();
      history.replaceState(null, '', text ? '#' + text : location.pathname + location.search);
    }

    function expand(r, open) {
      r.body.classList.toggle('open', open);
      var button = r.row.querySelector('.x');
      if (button) button.setAttribute('aria-expanded', open ? 'true' : 'false');
    }

    function reset() {
      KEYS.forEach(function (k) { if (k !== 'sort') setControl(controls[k], ''); });
    }

    // A fragment names either one requirement (its id, as the row links write it) or a
    // view; a requirement that the current filters hide is shown by clearing them.
    function restore() {
      var raw = location.hash.slice(1);
      var decoded = raw;
      try { decoded = decodeURIComponent(raw); } catch (e) { /* keep the raw text */ }
      var r = byId.get(raw) || byId.get(decoded);
      if (!raw) {
        // Back at the address without a fragment: the default view.
        reset();
        sort = '';
        order();
        filter();
        return;
      }
      if (r) {
        if (r.body.hidden) { reset(); filter(); }
        expand(r, true);
        r.row.scrollIntoView({block: 'start', inline: 'nearest'});
        return;
      }
      if (raw.indexOf('=') < 0) return;
      var params = new URLSearchParams(raw);
      KEYS.forEach(function (k) {
        var v = params.get(k) || '';
        if (k === 'sort') {
          sort = SORTS.indexOf(v.replace(/^-/, '')) >= 0 ? v : '';
        } else {
          setControl(controls[k], v);
        }
      });
      order();
      filter();
    }

    // Both the search box and the selects fire `input` on every change.
    panel.addEventListener('input', function () { filter(); remember(); });
    panel.querySelector('.reset').addEventListener('click', function () {
      reset();
      sort = '';
      order();
      filter();
      remember();
    });
    table.addEventListener('click', function (event) {
      var target = event.target;
      if (target.closest('a')) return;
      var th = target.closest('.head [data-sort]');
      if (th) {
        var key = th.dataset.sort;
        sort = sort === key ? '-' + key : key;
        order();
        remember();
        return;
      }
      var row = target.closest('.req');
      if (row) {
        var r = byId.get(row.dataset.requirement);
        expand(r, !r.body.classList.contains('open'));
      }
    });
    window.addEventListener('hashchange', restore);

    reset();
    filter();
    if (location.hash) restore();
  });
})();
)js";

}  // namespace

std::string_view html_report_style() { return k_style; }

std::string_view html_report_script() { return k_script; }

}  // namespace quillspan
