// The script of quillspan-report's HTML page: search, filters, sorting and expanding over
// the markup, which is complete without it. It reads everything from the markup (row
// attributes and cell texts) and holds no text of the repository itself.
//
// The fragment: "#?q=...&status=..." (starting with "?") is a view of the filters and the
// sort; any other fragment names a requirement by its percent-encoded id, as the row links
// write it. A requirement link encodes every "?" of an id, so the two never meet. A fragment
// without the "?" that names no requirement but reads as a view ("#q=lock") is taken as one.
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

    // The rows of the matrix and of the findings come in chunks (html_report.cc), each
    // rendered only near the window (`content-visibility: auto`, report.css): loading and
    // sorting then lay out the chunks in view and not every row. A chunk outside the window
    // is as high as its shown rows times ROW_HEIGHT until it is rendered.
    var ROW_HEIGHT = 34;
    var chunks = Array.prototype.map.call(table.querySelectorAll('.k'), function (element) {
      var size = element.childElementCount;
      element.style.containIntrinsicBlockSize = size * ROW_HEIGHT + 'px';
      return {element: element, size: size, shown: size};
    });
    Array.prototype.forEach.call(document.querySelectorAll('.flist .k'), function (element) {
      element.style.containIntrinsicBlockSize = element.childElementCount * ROW_HEIGHT + 'px';
    });

    // Sets each chunk's height estimate to its shown rows, and hides a chunk that shows none.
    function fitChunks() {
      for (var c = 0; c < chunks.length; c++) {
        var chunk = chunks[c];
        var shown = 0;
        for (var row = chunk.element.firstElementChild; row; row = row.nextElementSibling) {
          if (!row.hidden) shown++;
        }
        if (shown === chunk.shown) continue;
        chunk.shown = shown;
        chunk.element.hidden = shown === 0;
        chunk.element.style.containIntrinsicBlockSize = shown * ROW_HEIGHT + 'px';
      }
    }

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
      fitChunks();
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
      // Each chunk (or the matrix, when it has none) takes its share of the new order in one
      // move; nothing reads layout.
      var bodies = sorted.map(function (r) { return r.body; });
      if (!chunks.length) {
        var fragment = document.createDocumentFragment();
        fragment.append.apply(fragment, bodies);
        table.appendChild(fragment);
      }
      for (var c = 0, start = 0; c < chunks.length; start += chunks[c].size, c++) {
        var part = bodies.slice(start, start + chunks[c].size);
        chunks[c].element.replaceChildren.apply(chunks[c].element, part);
      }
      fitChunks();
      Array.prototype.forEach.call(table.querySelectorAll('.head [data-sort]'), function (th) {
        if (th.dataset.sort === key) {
          th.setAttribute('aria-sort', desc ? 'descending' : 'ascending');
        } else {
          th.removeAttribute('aria-sort');
        }
      });
    }

    // The view goes into the fragment as "#?q=...&status=...", so a link reproduces it; the
    // default view has no fragment.
    function remember() {
      var s = state();
      var params = new URLSearchParams();
      KEYS.forEach(function (k) { if (s[k]) params.set(k, s[k]); });
      var text = params.toString();
      history.replaceState(null, '', text ? '#?' + text : location.pathname + location.search);
    }

    function expand(r, open) {
      r.body.classList.toggle('open', open);
      var button = r.row.querySelector('.x');
      if (button) button.setAttribute('aria-expanded', open ? 'true' : 'false');
    }

    function reset() {
      KEYS.forEach(function (k) { if (k !== 'sort') setControl(controls[k], ''); });
    }

    // The requirement that the fragment text `raw` (without "#") names, if any.
    function named(raw) {
      if (raw.charAt(0) === '?') return undefined;
      var decoded = raw;
      try { decoded = decodeURIComponent(raw); } catch (e) { /* keep the raw text */ }
      return byId.get(decoded) || byId.get(raw);
    }

    // Opens the row of `r` and brings it into view; a row that the filters hide is shown by
    // clearing them.
    function reveal(r) {
      if (r.body.hidden) { reset(); filter(); }
      expand(r, true);
      r.row.scrollIntoView({block: 'start', inline: 'nearest'});
    }

    function applyView(query) {
      var params = new URLSearchParams(query);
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

    function restore() {
      var raw = location.hash.slice(1);
      if (!raw) {
        // Back at the address without a fragment: the default view.
        reset();
        sort = '';
        order();
        filter();
        return;
      }
      var r = named(raw);
      if (r) {
        reveal(r);
      } else if (raw.charAt(0) === '?') {
        applyView(raw.slice(1));
      } else if (raw.indexOf('=') >= 0) {
        applyView(raw);
      }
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
    // A link to the fragment the address already has fires no hashchange: following a
    // requirement's link again (after its row was closed) opens the row here. The link of a
    // requirement whose id is empty is "#", which only this handler can follow.
    document.addEventListener('click', function (event) {
      var link = event.target.closest('a[href^="#"]');
      if (!link || event.defaultPrevented || event.button !== 0 || event.ctrlKey ||
          event.metaKey || event.shiftKey || event.altKey) {
        return;
      }
      var href = link.getAttribute('href');
      var r = named(href.slice(1));
      if (r && (href === location.hash || href === '#')) {
        event.preventDefault();
        reveal(r);
      }
    });

    reset();
    filter();
    if (location.hash) {
      restore();
    } else if (document.activeElement === document.body) {
      // With nothing focused and no starting point, the browser looks for the first Tab's
      // target through every element of the page, rendering each chunk on the way (seconds
      // at thousands of rows). Focusing the body for a moment and leaving it sets the
      // starting point at the top, from where the first Tab finds the first control at once.
      var body = document.body;
      body.tabIndex = -1;
      body.focus({preventScroll: true});
      body.blur();
      body.removeAttribute('tabindex');
    }
  });
})();
