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
    // rendered only near the window (`content-visibility: auto`, report.css), so that loading,
    // sorting and filtering lay out just the chunks in view before the next frame; every row is
    // in the document at every moment, in the current order, so that printing, find in page,
    // screen readers and the keyboard all see the whole page.
    //
    // On a page of at most RENDER_ALL_ROWS rows in chunks, the script then renders the other
    // chunks for good (class "v") while the page is idle, one at a time and nearest to the
    // window first, so that soon the whole page can be captured and its height holds still; a
    // chunk whose rows a sort or filter changes goes back into the queue. On a larger page,
    // every frame (and a new width above all) would then pay for the whole page, so the chunks
    // away from the window stay unrendered (printing renders them all). A chunk not rendered
    // is as high as when it was last rendered, or as its shown rows times ROW_HEIGHT.
    var ROW_HEIGHT = 34;
    var RENDER_ALL_ROWS = 1000;
    var RENDER_MS = 40;  // idle time left that is worth rendering a chunk in
    function chunkOf(element) {
      var chunk = {element: element, size: element.childElementCount, rows: null,
                   shown: element.childElementCount,
                   estimate: element.childElementCount * ROW_HEIGHT};
      element.style.containIntrinsicBlockSize = 'auto ' + chunk.estimate + 'px';
      return chunk;
    }
    var chunks = Array.prototype.map.call(table.querySelectorAll('.k'), chunkOf);
    for (var c = 0, start = 0; c < chunks.length; start += chunks[c].size, c++) {
      chunks[c].rows = rows.slice(start, start + chunks[c].size);
      for (var i = 0; i < chunks[c].rows.length; i++) chunks[c].rows[i].chunk = chunks[c];
    }
    var findingChunks = Array.prototype.map.call(document.querySelectorAll('.flist .k'), chunkOf);
    var allChunks = chunks.concat(findingChunks);
    var renderAll = allChunks.reduce(function (sum, chunk) { return sum + chunk.size; }, 0) <=
                    RENDER_ALL_ROWS;
    // The chunks still to render for good.
    var pending = renderAll ? allChunks.slice() : [];

    // The rows of the matrix are each rendered only near the window for the frame after a
    // filter or a sort ("lazy", report.css). Not longer: each such row is one more place where
    // the browser's focus search over the whole page stops to lay it out, and on a page
    // rendered whole it would leave holes in a capture.
    var lazyUntilFrame = false;
    function lazyForAFrame() {
      if (!chunks.length || lazyUntilFrame) return;
      lazyUntilFrame = true;
      table.classList.add('lazy');
      requestAnimationFrame(function () {
        setTimeout(function () {
          lazyUntilFrame = false;
          table.classList.remove('lazy');
        }, 0);
      });
    }

    // After the rows of the given matrix chunks changed: on a page rendered whole, each one
    // waits for its turn in idle time again. A chunk whose number of shown rows changed, or
    // that is no longer rendered for good (which leaves the browser no height to remember),
    // gets a height estimated from its shown rows, and is hidden when it shows none. The
    // browser forgets a chunk's rendered height at the next frame, as its size is no longer
    // `auto ...`; after that frame the size is `auto ...` again, so that the height of its
    // next rendering is kept.
    function fitChunks(list) {
      if (list.length) lazyForAFrame();
      var resized = [];
      list.forEach(function (chunk) {
        var shown = 0;
        chunk.rows.forEach(function (r) { if (!r.body.hidden) shown++; });
        if (renderAll) {
          if (pending.indexOf(chunk) < 0) pending.push(chunk);
          chunk.element.classList.remove('v');
        } else if (shown === chunk.shown) {
          return;
        }
        chunk.shown = shown;
        chunk.element.hidden = shown === 0;
        chunk.estimate = shown * ROW_HEIGHT;
        chunk.element.style.containIntrinsicBlockSize = chunk.estimate + 'px';
        resized.push(chunk);
      });
      if (resized.length) {
        requestAnimationFrame(function () {
          setTimeout(function () {
            resized.forEach(function (chunk) {
              chunk.element.style.containIntrinsicBlockSize = 'auto ' + chunk.estimate + 'px';
            });
          }, 0);
        });
      }
      later();
    }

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
      chunk.element.classList.add('v');
      chunk.element.getBoundingClientRect();
    }

    // Idle work: first the queued functions (the orders of the sortable columns), then
    // rendering chunks for good.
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
      if (!queue.length && pending.length) {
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

    // The keyboard with nothing focused. The browser moves the focus from its starting point
    // (where the reader last clicked, or the element that last had the focus); with none, it
    // looks through every element of the page for the target, laying out every chunk not laid
    // out yet on its way (seconds at thousands of rows). Where the page knows that there is
    // none (after the load, and after the focus has left the page), a Tab starts from the top
    // of the page and a Shift+Tab from its end, which is where the browser would take the
    // focus from nowhere too: to the first control and to the last one.
    var pointerStart = false;  // the reader's last click set the starting point
    document.addEventListener('pointerdown', function () { pointerStart = true; }, true);
    document.addEventListener('focusin', function () { pointerStart = false; }, true);
    // Sets the starting point at `element`, or at the nearest ancestor of it that can take
    // the focus (an element that is not rendered cannot).
    function startAt(element) {
      for (; element; element = element.parentElement) {
        element.tabIndex = -1;
        element.focus({preventScroll: true});
        var focused = document.activeElement === element;
        element.blur();
        element.removeAttribute('tabindex');
        if (focused) break;
      }
      pointerStart = false;
    }
    // The deepest last element of the page.
    function lastElement() {
      var element = document.body;
      while (element.lastElementChild) element = element.lastElementChild;
      return element;
    }
    document.addEventListener('keydown', function (event) {
      if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey || pointerStart) {
        return;
      }
      var active = document.activeElement;
      if (active && active !== document.body && active !== document.documentElement) return;
      startAt(event.shiftKey ? lastElement() : document.body);
    }, true);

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
      shownCount = shown;
      count.textContent = shown + ' of ' + rows.length + ' requirements shown';
      describe();
    }

    // The line above the matrix that says what a filtered or sorted view shows, as the
    // printed page has no controls: "8 of 118 requirements · group: auth · sorted by Title,
    // descending". The default view has none.
    var view = document.querySelector('.view');
    var shownCount = rows.length;
    var FILTER_LABELS = {status: 'status', missing: 'missing stage', type: 'type', group: 'group'};
    function describe() {
      if (!view) return;
      var s = state();
      var parts = [shownCount + ' of ' + rows.length + ' requirements'];
      if (s.q.trim()) parts.push('search \u201C' + s.q.trim() + '\u201D');
      Object.keys(FILTER_LABELS).forEach(function (k) {
        var select = controls[k];
        if (s[k]) parts.push(FILTER_LABELS[k] + ': ' + select.options[select.selectedIndex].text);
      });
      if (sort) {
        var desc = sort.charAt(0) === '-';
        var th = table.querySelector('.head [data-sort="' + (desc ? sort.slice(1) : sort) + '"]');
        parts.push('sorted by ' + th.textContent + (desc ? ', descending' : ''));
      }
      view.textContent = parts.join(' \u00B7 ');
      view.hidden = parts.length === 1;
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

    // Puts the groups of `list` at the end of `parent`, in order. (Element.moveBefore would
    // keep a moved row's state, but Chromium then leaves the rows it moves into a chunk
    // unrendered.)
    function move(parent, list) {
      parent.append.apply(parent, list.map(function (r) { return r.body; }));
    }

    // Puts the requirement groups in the order of `sort` and marks the sorted column. Every
    // row moves at once, each chunk taking its share of the new order; only the chunks in view
    // are laid out before the next frame.
    function order() {
      if (sort === ordered) return;
      ordered = sort;
      var desc = sort.charAt(0) === '-';
      var key = desc ? sort.slice(1) : sort;
      var sorted = sortedRows(sort);
      if (!chunks.length) {
        move(table, sorted);
      } else {
        for (var c = 0, start = 0; c < chunks.length; start += chunks[c].size, c++) {
          chunks[c].rows = sorted.slice(start, start + chunks[c].size);
          for (var i = 0; i < chunks[c].rows.length; i++) chunks[c].rows[i].chunk = chunks[c];
          move(chunks[c].element, chunks[c].rows);
        }
        fitChunks(chunks);
      }
      Array.prototype.forEach.call(table.querySelectorAll('.head [data-sort]'), function (th) {
        if (th.dataset.sort === key) {
          th.setAttribute('aria-sort', desc ? 'descending' : 'ascending');
        } else {
          th.removeAttribute('aria-sort');
        }
      });
      describe();
    }

    // The view goes into the fragment as "#?q=...&status=...", so a link reproduces it; the
    // default view has no fragment. Chromium lays out the page to change the address, so the
    // handlers change it before they change the rows, while the layout is still clean.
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
    panel.addEventListener('input', function () { remember(); filter(); });
    panel.querySelector('.reset').addEventListener('click', function () {
      reset();
      sort = '';
      remember();
      order();
      filter();
    });
    table.addEventListener('click', function (event) {
      var target = event.target;
      if (target.closest('a')) return;
      var th = target.closest('.head [data-sort]');
      if (th) {
        var key = th.dataset.sort;
        sort = sort === key ? '-' + key : key;
        remember();
        order();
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

    // What the reader typed or chose in the controls before the script ran is kept and
    // applied; a fragment in the address wins over it.
    filter();
    if (location.hash) {
      restore();
    } else if (state().q || KEYS.some(function (k) { return k !== 'sort' && state()[k]; })) {
      remember();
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
