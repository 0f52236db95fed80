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
        rank: RANK[data.priority],
        groupKey: data.groups || '',
        chunk: null  // the chunk the row belongs in
      };
    });
    var byId = new Map();
    rows.forEach(function (r) { byId.set(r.id, r); });

    // The rows of the matrix and of the findings come in chunks (html_report.cc). A chunk is
    // rendered only near the window (`content-visibility: auto`, report.css): loading, sorting
    // and filtering lay out the chunks in view before the next frame. On a page of at most
    // RENDER_ALL_ROWS rows in chunks, the script then renders the other chunks for good
    // (class "v") while the page is idle, one at a time and nearest to the window first, so
    // that soon the whole page can be captured and its height holds still; a chunk whose rows
    // a sort or filter changes goes back to being rendered near the window until its turn
    // comes again. On a larger page, every frame (and a new width above all) would then pay
    // for the whole page, so the chunks away from the window stay unrendered (printing renders
    // them all). A chunk not rendered is as high as when it was last rendered, or as its shown
    // rows times ROW_HEIGHT.
    var ROW_HEIGHT = 34;
    var RENDER_ALL_ROWS = 1000;
    var RENDER_MS = 40;  // idle time left that is worth starting a chunk in
    function chunkOf(element) {
      var chunk = {element: element, size: element.childElementCount, rows: null, stale: false,
                   near: false, estimate: element.childElementCount * ROW_HEIGHT};
      element.style.containIntrinsicBlockSize = 'auto ' + chunk.estimate + 'px';
      return chunk;
    }
    var chunks = Array.prototype.map.call(table.querySelectorAll('.k'), chunkOf);
    var chunkOfElement = new Map();
    for (var c = 0, start = 0; c < chunks.length; start += chunks[c].size, c++) {
      chunks[c].rows = rows.slice(start, start + chunks[c].size);
      for (var i = 0; i < chunks[c].rows.length; i++) chunks[c].rows[i].chunk = chunks[c];
      chunkOfElement.set(chunks[c].element, chunks[c]);
    }
    var findingChunks = Array.prototype.map.call(document.querySelectorAll('.flist .k'), chunkOf);
    findingChunks.forEach(function (chunk) { chunkOfElement.set(chunk.element, chunk); });
    var allChunks = chunks.concat(findingChunks);
    // The chunks not rendered for good yet, when the page renders them all.
    var pending = allChunks.slice();
    var renderAll = pending.reduce(function (sum, chunk) { return sum + chunk.size; }, 0) <=
                    RENDER_ALL_ROWS;
    if (!renderAll) pending = [];

    // After the rows of the given matrix chunks changed: each one is rendered near the window
    // only, until its turn in idle time, with a height estimated from its shown rows; a chunk
    // that shows none is hidden. The browser forgets a chunk's rendered height at the next
    // frame, as its size is no longer `auto ...`; after that frame the size is `auto ...`
    // again, so that the height of its next rendering is kept.
    function fitChunks(list) {
      list.forEach(function (chunk) {
        var shown = 0;
        chunk.rows.forEach(function (r) { if (!r.body.hidden) shown++; });
        if (renderAll && chunk.element.classList.contains('v')) {
          chunk.element.classList.remove('v');
          pending.push(chunk);
        }
        chunk.element.hidden = shown === 0;
        chunk.estimate = shown * ROW_HEIGHT;
        chunk.element.style.containIntrinsicBlockSize = chunk.estimate + 'px';
      });
      requestAnimationFrame(function () {
        setTimeout(function () {
          list.forEach(function (chunk) {
            chunk.element.style.containIntrinsicBlockSize = 'auto ' + chunk.estimate + 'px';
          });
        }, 0);
      });
      later();
    }

    // Puts the rows that belong in `chunk` into it, taking them from wherever they are, if a
    // sort has changed them.
    var staleCount = 0;
    function fill(chunk) {
      if (!chunk.stale) return;
      chunk.stale = false;
      chunk.element.replaceChildren.apply(
          chunk.element, chunk.rows.map(function (r) { return r.body; }));
      if (--staleCount === 0) {
        table.removeEventListener('contentvisibilityautostatechange', onStateChange, true);
      }
    }

    // A chunk whose rows a sort has not moved in yet gets them when it is rendered. The
    // listener is there only while such chunks are, as every chunk that comes into view or
    // leaves it fires the event.
    function onStateChange(event) {
      var chunk = chunkOfElement.get(event.target);
      if (chunk && !event.skipped) fill(chunk);
    }
    function markStale(chunk) {
      if (chunk.stale) return;
      chunk.stale = true;
      if (staleCount++ === 0) {
        table.addEventListener('contentvisibilityautostatechange', onStateChange, true);
      }
    }

    // Which chunks are within a window's height of the window, kept up to date by the browser
    // as the page scrolls, so that a sort finds them without reading the layout.
    var observed = false;
    if (allChunks.length && window.IntersectionObserver) {
      var observer = new IntersectionObserver(function (entries) {
        observed = true;
        entries.forEach(function (entry) {
          var chunk = chunkOfElement.get(entry.target);
          chunk.near = entry.isIntersecting;
          if (chunk.near) unhide(chunk);
        });
        later();
      }, {rootMargin: '100% 0px'});
      allChunks.forEach(function (chunk) { observer.observe(chunk.element); });
    }

    // Entering the page by keyboard from outside it, or leaving it with Shift+Tab from its
    // first control, makes the browser look through every element of the page for a positive
    // tabindex, which renders every chunk rendered only near the window on its way (seconds at
    // thousands of rows). While the focus is outside the page, and for such a Shift+Tab, the
    // chunks away from the window that are not rendered for good are therefore hidden until
    // found (`hidden="until-found"`): not focusable, so that the search passes them over, and
    // still searched by the browser's find in page, which shows a chunk where it finds a
    // match. A chunk shows again as it comes near the window, and every chunk once an element
    // of the page has the focus; the chunks rendered for good stay, so that a capture of the
    // page taken from outside it is whole.
    function unhide(chunk) {
      if (chunk.element.getAttribute('hidden') === 'until-found') chunk.element.hidden = false;
    }
    function hideFar() {
      if (!observed) return;
      allChunks.forEach(function (chunk) {
        if (!chunk.near && !chunk.element.hidden && !chunk.element.classList.contains('v')) {
          chunk.element.setAttribute('hidden', 'until-found');
        }
      });
    }
    // Shown again after the task in which an element took the focus or the pointer went down
    // in the page, not when the window regains the focus: a Tab into the page gives the window
    // the focus first and looks for the element to focus in a later task.
    function unhideAllLater() {
      setTimeout(function () {
        allChunks.forEach(unhide);
        later();
      }, 0);
    }
    window.addEventListener('blur', hideFar);
    document.addEventListener('focusin', unhideAllLater);
    document.addEventListener('pointerdown', unhideAllLater);
    document.addEventListener('keydown', function (event) {
      if (event.key !== 'Tab' || !event.shiftKey) return;
      var target = event.target;
      if (target === document.body || target === document.documentElement ||
          target === panel.querySelector('input, select, button')) {
        hideFar();
      }
    });

    // The index in `pending` of the shown chunk nearest to the window, or -1.
    function nearest() {
      var best = -1;
      var bestDistance = Infinity;
      var height = window.innerHeight;
      for (var i = 0; i < pending.length; i++) {
        if (pending[i].element.hidden) continue;
        var box = pending[i].element.getBoundingClientRect();
        var distance = box.bottom < 0 ? -box.bottom : Math.max(0, box.top - height);
        if (distance < bestDistance) {
          best = i;
          bestDistance = distance;
        }
      }
      return best;
    }

    // Renders `chunk` for good, laying it out now (reading its size), within the idle time
    // that this task was given rather than in a long frame later.
    function render(chunk) {
      fill(chunk);
      chunk.element.classList.add('v');
      chunk.element.getBoundingClientRect();
    }

    // Idle work: first the queued functions (a sort's rows for the chunks away from the window,
    // the orders of the sortable columns), then rendering chunks for good.
    var queue = [];
    var scheduled = false;
    // The browser calls back when the page is idle, or after STARVED_MS without idle time.
    // Without requestIdleCallback: a task now and then, given the longest idle period.
    var STARVED_MS = 500;
    var whenIdle = window.requestIdleCallback ? function (callback) {
      window.requestIdleCallback(callback, {timeout: STARVED_MS});
    } : function (callback) {
      setTimeout(function () {
        var end = performance.now() + 50;
        callback({timeRemaining: function () { return Math.max(0, end - performance.now()); }});
      }, 50);
    };
    // Each call runs at least one queued function, and renders a chunk when the idle time
    // left allows or when it has not for STARVED_MS, so that a busy page still gets there.
    var starvedSince = 0;
    function pump(deadline) {
      scheduled = false;
      var ran = 0;
      while (queue.length && (ran++ === 0 || deadline.timeRemaining() > 0)) queue.shift()();
      if (!queue.length) {
        var now = performance.now();
        if (deadline.timeRemaining() >= RENDER_MS || deadline.didTimeout ||
            (starvedSince && now - starvedSince >= STARVED_MS)) {
          starvedSince = 0;
          var next = nearest();
          if (next >= 0) render(pending.splice(next, 1)[0]);
        } else if (!starvedSince) {
          starvedSince = now;
        }
      }
      if (queue.length || nearest() >= 0) later();
    }
    function later(task) {
      if (task) queue.push(task);
      if (!scheduled && (queue.length || pending.length)) {
        scheduled = true;
        whenIdle(pump);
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
      var changed = new Set();
      var shown = 0;
      for (var i = 0; i < rows.length; i++) {
        var r = rows[i];
        var hide = !matches(r, s, terms);
        if (r.body.hidden !== hide) {
          r.body.hidden = hide;
          if (r.chunk) changed.add(r.chunk);
        }
        if (!hide) shown++;
      }
      fitChunks(Array.from(changed));
      count.textContent = shown + ' of ' + rows.length + ' requirements shown';
    }

    function compare(a, b, key) {
      if (key === 'priority') return a.rank - b.rank;
      if (key === 'groups') return collator.compare(a.groupKey, b.groupKey);
      return collator.compare(a[key], b[key]);
    }

    // The rows in the order of `sort` ("key" or "-key"; empty: the report's order), each
    // order computed once. Rows that compare equal keep the report's order either way.
    var orders = {'': rows};
    function sortedRows(sort) {
      if (orders[sort]) return orders[sort];
      var desc = sort.charAt(0) === '-';
      var key = desc ? sort.slice(1) : sort;
      var ascending = orders[key];
      if (!ascending) {
        ascending = rows.slice();
        ascending.sort(function (a, b) { return compare(a, b, key) || a.index - b.index; });
        orders[key] = ascending;
      }
      if (!desc) return ascending;
      // Descending: the runs of equal rows in reverse, each run in the report's order.
      var result = [];
      for (var end = ascending.length; end > 0;) {
        var begin = end - 1;
        while (begin > 0 && compare(ascending[begin - 1], ascending[end - 1], key) === 0) begin--;
        for (var i = begin; i < end; i++) result.push(ascending[i]);
        end = begin;
      }
      orders[sort] = result;
      return result;
    }

    // Puts the requirement groups in the order of `sort` and marks the sorted column. Each
    // chunk is given its share of the new order; the chunks near the window take their rows
    // at once, the others when rendered or in idle time, so that a sort moves few rows before
    // the next frame.
    function order() {
      if (sort === ordered) return;
      ordered = sort;
      var desc = sort.charAt(0) === '-';
      var key = desc ? sort.slice(1) : sort;
      var sorted = sortedRows(sort);
      if (!chunks.length) {
        var fragment = document.createDocumentFragment();
        fragment.append.apply(fragment, sorted.map(function (r) { return r.body; }));
        table.appendChild(fragment);
      } else {
        var top = -window.innerHeight;
        var bottom = 2 * window.innerHeight;
        var near = chunks.map(function (chunk) {
          if (observed) return chunk.near;
          var box = chunk.element.getBoundingClientRect();
          return !chunk.element.hidden && box.bottom > top && box.top < bottom;
        });
        for (var c = 0, start = 0; c < chunks.length; start += chunks[c].size, c++) {
          chunks[c].rows = sorted.slice(start, start + chunks[c].size);
          for (var i = 0; i < chunks[c].rows.length; i++) chunks[c].rows[i].chunk = chunks[c];
          markStale(chunks[c]);
        }
        chunks.forEach(function (chunk, c) {
          if (near[c]) {
            fill(chunk);
          } else {
            later(function () { fill(chunk); });
          }
        });
        fitChunks(chunks);
      }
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
      if (r.chunk) {
        fill(r.chunk);
        unhide(r.chunk);
      }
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
    // Idle work after the load: the orders of the sortable columns either way, so that the
    // first sort by a column only moves rows; then rendering every chunk.
    if (chunks.length) {
      SORTS.forEach(function (key) {
        later(function () { sortedRows(key); });
        later(function () { sortedRows('-' + key); });
      });
    }
    later();
  });
})();
