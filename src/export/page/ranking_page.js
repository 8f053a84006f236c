// The page's script, after the data in rankings-data.js (page_text.js comes just before it): it
// builds the rows in sight from the data, searches the data, switches rankings and baselines, and
// draws a character's history on request. Names only ever go in as text (textContent), never as
// markup.
(function () {
  'use strict';
  // Newer data loaded into a page already showing: that page takes it in place.
  if (window.KelvashPageUpdate) {
    window.KelvashPageUpdate(window.KELVASH_DATA);
    return;
  }
  var data = window.KELVASH_DATA;
  var texts = data.texts, count = data.rankings.length;
  // Each ranking is JSON text, read the first time it is needed: the page does not stall reading
  // all fourteen at once, and the rest are read while the browser is idle.
  var parsed = [];
  function ranking(r) {
    if (!parsed[r]) parsed[r] = JSON.parse(data.rankings[r]);
    return parsed[r];
  }
  // A data file whole as a script but not as data (its first ranking unreadable) stops here, before
  // any tool is enabled: the loader then says that the file is broken.
  ranking(0);
  function $(id) { return document.getElementById(id); }
  var tabs = document.querySelectorAll('#tabs [role=tab]');
  var panel = $('panel'), body = $('rows'), head = $('board').tHead.rows[0].cells;
  var status = $('status'), empty = $('empty'), basis = $('basis');
  var search = $('search'), chooser = $('baseline'), climbers = $('climbers');
  var CLIMBERS_SHOWN = 100;

  // mark: the row shown for a shared link, a search result or a rank jumped to, highlighted.
  var state = { ranking: 0, baseline: data.baseline, climbers: false, query: '', mark: null };
  // What the list shows: [ranking, row], or [ranking, -1, count] for the heading of a ranking's
  // search results. Only the items in and near the window are built; two spacers stand for the rest.
  var items = [];
  var rowHeight = 48, first = 0, last = 0;
  var lowerNames = [];

  function cell(tr, className, text) {
    var td = document.createElement('td');
    td.className = className;
    td.textContent = text;
    tr.appendChild(td);
    return td;
  }
  // Per ranking, the rows whose values need more than four digits to tell them from their
  // neighbours' (KelvashText.valueDigits), found the first time one of its rows is shown.
  var moreDigits = [];
  function digitsOf(r, i) {
    if (!moreDigits[r]) moreDigits[r] = KelvashText.valueDigits(ranking(r).value);
    return moreDigits[r][i];
  }
  function moveOf(r, i) {
    var moves = ranking(r).move[state.baseline];
    return KelvashText.moveCell(moves ? moves[i] : false);
  }
  function buildRow(r, i) {
    var R = ranking(r);
    var tr = document.createElement('tr');
    tr.className = state.mark && state.mark.r === r && state.mark.i === i ? 'item marked' : 'item';
    tr.setAttribute('data-r', r);
    tr.setAttribute('data-i', i);
    cell(tr, 'num rank', String(R.rank[i]));
    var name = document.createElement('td');
    name.className = 'name';
    var who = document.createElement('button');
    who.type = 'button';
    who.className = 'who';
    who.textContent = R.name[i];
    var sub = document.createElement('span');
    sub.className = 'sub';
    var digits = digitsOf(r, i);
    // On a phone, a value that four digits do not tell from its neighbours' exactly, under the name.
    if (digits) {
      var exact = document.createElement('span');
      exact.className = 'exact';
      exact.textContent = KelvashText.exactText(R.value[i]) + ' \u00b7 ';
      sub.appendChild(exact);
    }
    sub.appendChild(document.createTextNode(texts[R.job[i]] + ' ' + texts[R.sex[i]]));
    name.appendChild(who);
    name.appendChild(sub);
    tr.appendChild(name);
    cell(tr, 'job', texts[R.job[i]]);
    cell(tr, 'sex', texts[R.sex[i]]);
    var parts = KelvashText.valueParts(R.value[i], digits);
    var value = cell(tr, 'num value', parts[1] ? parts[0] : parts[0] + parts[2]);
    // The digits that tell it from a neighbour that looks alike in four, where there is room.
    if (parts[1]) {
      var more = document.createElement('span');
      more.className = 'more';
      more.textContent = parts[1];
      value.appendChild(more);
      value.appendChild(document.createTextNode(parts[2]));
    }
    value.title = KelvashText.exactText(R.value[i]);
    // Under a value that a neighbour shares, what orders them: the rank is explained on the row.
    if (R.tie && R.tie[i] >= 0) {
      var tie = document.createElement('span');
      tie.className = 'tie';
      // The label apart: the narrowest screens show the number alone.
      var label = document.createElement('span');
      label.className = 'tie-label';
      label.textContent = R.tieLabel + ' ';
      tie.appendChild(label);
      tie.appendChild(document.createTextNode(String(R.tie[i])));
      value.appendChild(tie);
    }
    var move = moveOf(r, i);
    cell(tr, move[0], move[1]);
    return tr;
  }
  // A ranking's heading among search results, over its own value: 富豪排行 · 3 | 金币 | 升降.
  function buildHeading(r, count) {
    var R = ranking(r);
    var tr = document.createElement('tr');
    tr.className = 'group';
    var th = document.createElement('th');
    th.colSpan = 4;
    th.scope = 'colgroup';
    th.textContent = R.caption + ' \u00b7 ' + count;
    tr.appendChild(th);
    var value = document.createElement('th');
    value.className = 'num value';
    value.scope = 'col';
    value.textContent = R.columns[4];
    tr.appendChild(value);
    var move = document.createElement('th');
    move.className = 'move';
    move.scope = 'col';
    move.textContent = '\u5347\u964d';  // 升降
    tr.appendChild(move);
    return tr;
  }
  function spacer(height) {
    var tr = document.createElement('tr');
    tr.className = 'gap';
    tr.setAttribute('aria-hidden', 'true');
    var td = document.createElement('td');
    td.colSpan = 6;
    td.style.height = height + 'px';
    tr.appendChild(td);
    return tr;
  }

  // The items from `from` to `to` between their spacers.
  // A row that the keyboard's focus is on is rebuilt like any other; the focus goes to the same
  // item when it is still in sight, else to the first row in sight, and never falls to the
  // document.
  function focusedItem() {
    var active = document.activeElement;
    if (!active || !body.contains(active)) return -1;
    var tr = active.closest('tr.item');
    if (!tr) return -1;
    return tr.k !== undefined ? tr.k : Number(tr.getAttribute('data-i'));  // the page's own rows
  }
  function refocus(k) {
    var headHeight = head[0].getBoundingClientRect().height, top = body.getBoundingClientRect().top;
    var rowTop = top + k * rowHeight;
    if (k < first || k >= last || rowTop < headHeight || rowTop + rowHeight > window.innerHeight) {
      k = Math.ceil((headHeight - top) / rowHeight);
      k = Math.min(last - 1, Math.max(first, k));
    }
    var rows = body.rows;
    for (var j = k - first + 1; j < rows.length; j++) {
      var who = rows[j].querySelector('.who');
      if (who) { who.focus({ preventScroll: true }); return; }
    }
  }
  function draw(from, to) {
    var focused = focusedItem();
    first = from;
    last = to;
    var rows = document.createDocumentFragment();
    rows.appendChild(spacer(from * rowHeight));
    for (var k = from; k < to; k++) {
      var it = items[k];
      var tr = it[1] < 0 ? buildHeading(it[0], it[2]) : buildRow(it[0], it[1]);
      tr.k = k;
      rows.appendChild(tr);
    }
    rows.appendChild(spacer((items.length - to) * rowHeight));
    body.textContent = '';
    body.appendChild(rows);
    if (focused >= 0) refocus(focused);
  }
  // Builds what the window shows, with half a screen around it, when it is not built yet.
  function update(force) {
    var top = body.getBoundingClientRect().top;
    var screen = Math.ceil(window.innerHeight / rowHeight);
    var from = Math.max(0, Math.floor(-top / rowHeight));
    var to = Math.min(items.length, from + screen + 1);
    if (!force && from >= first && to <= last) {
      var focused = focusedItem();
      if (focused >= 0) refocus(focused);  // a row scrolled out of sight hands on the focus
      return;
    }
    var margin = Math.ceil(screen / 2);
    draw(Math.max(0, from - margin), Math.min(items.length, to + margin));
  }
  var pending = false;
  window.addEventListener('scroll', function () {
    if (pending) return;
    pending = true;
    requestAnimationFrame(function () { pending = false; update(false); });
  }, { passive: true });
  window.addEventListener('resize', function () { update(true); });

  function lowerNamesOf(r) {
    if (!lowerNames[r]) lowerNames[r] = ranking(r).name.map(function (n) { return n.toLowerCase(); });
    return lowerNames[r];
  }
  function nameMatches(query) {
    var found = [];
    for (var r = 0; r < count; r++) {
      var names = lowerNamesOf(r), hits = [];
      for (var i = 0; i < names.length; i++) if (names[i].indexOf(query) >= 0) hits.push([r, i]);
      if (hits.length) found.push([r, -1, hits.length]), found.push.apply(found, hits);
    }
    return found;
  }
  function climbersOf(r) {
    var moves = ranking(r).move[state.baseline] || [], up = [];
    for (var i = 0; i < moves.length; i++) if (moves[i] > 0) up.push(i);
    up.sort(function (a, b) { return moves[b] - moves[a] || a - b; });
    return up.slice(0, CLIMBERS_SHOWN).map(function (i) { return [r, i]; });
  }

  // What the line above the list says of what it shows.
  function statusText() {
    if (state.query) {
      var groups = 0;
      for (var k = 0; k < items.length; k++) if (items[k][1] < 0) groups++;
      return KelvashText.searchCountText(search.value.trim(), items.length - groups, groups);
    }
    var n = ranking(state.ranking).rank.length;
    // The hint only where a tap opens a chart: a full ranking over http.
    return KelvashText.countText(n, n > 0 && !state.climbers && location.protocol !== 'file:');
  }
  // The rank, value and movement columns as wide as their widest text in what is shown, so that no
  // figure is cut and the names get the rest. The index.html rows carry the same widths for the
  // first ranking (written by the export with the same rule), so the first rows do not move.
  var board = $('board'), fitted = '';
  // A full ranking's widest texts per baseline, found once: a tab switch then only looks them up.
  var widestOf = {};
  // The value's widest text twice: with the tie-breakers' lines, and with them as the narrowest
  // screens show them (their number alone).
  function widestTexts(list) {
    var rank = '', value = '', move = '', phone = '', narrow = '';
    for (var k = 0; k < list.length; k++) {
      var it = list[k], R = ranking(it[0]);
      if (it[1] < 0) {
        value = KelvashText.widest(value, R.columns[4]);
        continue;
      }
      rank = KelvashText.widest(rank, String(R.rank[it[1]]));
      var four = KelvashText.valueText(R.value[it[1]]);
      value = KelvashText.widest(value, KelvashText.valueText(R.value[it[1]], digitsOf(it[0], it[1])));
      phone = KelvashText.widest(phone, four);
      narrow = KelvashText.widest(narrow, four);
      if (R.tie && R.tie[it[1]] >= 0) {
        var tie = KelvashText.asSmall(KelvashText.tieText(R.tieLabel, R.tie[it[1]]));
        value = KelvashText.widest(value, tie);
        phone = KelvashText.widest(phone, tie);
        narrow = KelvashText.widest(narrow, KelvashText.asSmall(String(R.tie[it[1]])));
      }
      move = KelvashText.widest(move, moveOf(it[0], it[1])[1]);
    }
    return [rank, value, move, phone, narrow];
  }
  function widestIn(r) {
    var key = r + ':' + state.baseline;
    if (!widestOf[key]) widestOf[key] = widestTexts(ranking(r).rank.map(function (_, i) { return [r, i]; }));
    return widestOf[key];
  }
  // What is shown is a full ranking, a part of it (the climbers) or parts of several (a search):
  // the widest texts of the rankings it comes from hold for it too.
  function fitColumns() {
    var rank = head[0].textContent, value = head[4].textContent, move = head[5].textContent, phone = value, narrow = value;
    var from = [state.ranking];
    if (state.query) from = items.filter(function (it) { return it[1] < 0; }).map(function (it) { return it[0]; });
    for (var k = 0; k < from.length; k++) {
      var texts = widestIn(from[k]);
      rank = KelvashText.widest(rank, texts[0]);
      value = KelvashText.widest(KelvashText.widest(value, texts[1]), ranking(from[k]).columns[4]);
      phone = KelvashText.widest(KelvashText.widest(phone, texts[3]), ranking(from[k]).columns[4]);
      narrow = KelvashText.widest(KelvashText.widest(narrow, texts[4]), ranking(from[k]).columns[4]);
      move = KelvashText.widest(move, texts[2]);
    }
    var widths = KelvashText.columnWidths(rank, value, move, phone, narrow);
    if (widths === fitted) return;
    fitted = widths;
    board.setAttribute('style', widths);
  }
  // The view in the address (replaced, not added: the back button leaves the page as before).
  var addressKept = false;
  function nthOf(r, i) {
    var names = ranking(r).name, n = 0;
    for (var j = 0; j < i; j++) if (names[j] === names[i]) n++;
    return n;
  }
  function rowOf(r, name, nth) {
    var names = ranking(r).name;
    for (var i = 0; i < names.length; i++) if (names[i] === name && nth-- === 0) return i;
    return -1;
  }
  // Written a moment after the view settles, not on every keystroke or tab: the browser takes its
  // time over each change of address, and a player typing a name should not wait for it.
  var rememberTimer = 0;
  function remember() {
    if (!addressKept) return;
    clearTimeout(rememberTimer);
    rememberTimer = setTimeout(writeAddress, 250);
  }
  // The address that the view last came from or went to. One that differs was changed from outside
  // (a link, an address typed or pasted): its hashchange, still to come, names the view to show,
  // and the view it replaces must not write itself back over it.
  var shownAddress = null;
  function writeAddress() {
    clearTimeout(rememberTimer);
    if (!addressKept || location.hash !== shownAddress) return;
    var view = { ranking: state.ranking, baseline: state.baseline === data.baseline ? null : state.baseline,
      climbers: state.climbers && !state.query, query: state.query ? search.value.trim() : '', name: null, nth: 0 };
    if (state.mark) {
      view.name = ranking(state.mark.r).name[state.mark.i];
      view.nth = nthOf(state.mark.r, state.mark.i);
    }
    var address = KelvashText.addressOf(view);
    if (location.hash !== address) history.replaceState(history.state, '', address);
    shownAddress = location.hash;
  }
  function sentence() {
    var b = state.baseline;
    basis.textContent = KelvashText.basisText(!!ranking(state.ranking).move[b], b, data.times[b],
                                              state.climbers && !state.query ? CLIMBERS_SHOWN : 0);
  }
  function show(keepScroll) {
    var r = state.ranking, R = ranking(r);
    // Measured before anything changes, so the browser answers from the layout it already has
    // instead of laying the page out an extra time.
    var top = panel.getBoundingClientRect().top;
    if (state.query) items = nameMatches(state.query);
    else if (state.climbers) items = climbersOf(r);
    else items = R.rank.map(function (_, i) { return [r, i]; });
    for (var c = 0; c < 5; c++) head[c].textContent = R.columns[c];
    // Search results come from every ranking: each group heads its own value.
    if (state.query) head[4].textContent = '\u6570\u503c';  // 数值
    climbers.setAttribute('aria-pressed', state.climbers && !state.query ? 'true' : 'false');
    fitColumns();
    var note = '';
    if (state.query && !items.length) note = '\u6ca1\u6709\u627e\u5230\u8fd9\u4e2a\u540d\u5b57';  // 没有找到这个名字
    else if (!items.length) note = state.climbers && R.rank.length ? '\u6682\u65e0\u4e0a\u5347' : '\u6682\u65e0\u6570\u636e';  // 暂无上升 / 暂无数据
    status.textContent = statusText();
    empty.textContent = note;
    empty.hidden = !note;
    sentence();
    if (keepScroll) {
      update(true);
      remember();
      return;
    }
    if (top < 0) window.scrollBy(0, top);
    // The list now starts in view, at its first item: build just the screenful, the quicker for
    // it; scrolling builds the rest and the margin around it.
    draw(0, Math.min(items.length, Math.ceil(window.innerHeight / rowHeight) + 1));
    remember();
  }

  function setTab(index) {
    for (var t = 0; t < tabs.length; t++) {
      var on = t === index;
      tabs[t].setAttribute('aria-selected', on ? 'true' : 'false');
      tabs[t].tabIndex = on ? 0 : -1;
    }
    panel.setAttribute('aria-labelledby', tabs[index].id);
    state.ranking = index;
  }
  function select(index, focus) {
    setTab(index);
    state.mark = null;
    if (state.query) { search.value = ''; state.query = ''; }
    show();
    // After the new rows are in, so that the one layout these need serves the rows as well.
    if (focus) tabs[index].focus();
    tabs[index].scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }
  for (var t = 0; t < tabs.length; t++) {
    tabs[t].addEventListener('click', function () { select(Number(this.getAttribute('data-index')), false); });
    tabs[t].addEventListener('keydown', function (e) {
      var at = Number(this.getAttribute('data-index')), to;
      if (e.key === 'ArrowRight') to = (at + 1) % tabs.length;
      else if (e.key === 'ArrowLeft') to = (at + tabs.length - 1) % tabs.length;
      else if (e.key === 'Home') to = 0;
      else if (e.key === 'End') to = tabs.length - 1;
      else return;
      e.preventDefault();
      select(to, true);
    });
  }
  // A mouse wheel over the strip of tabs scrolls the strip, where it has more than it shows.
  var strip = $('tabs');
  strip.addEventListener('wheel', function (e) {
    if (strip.scrollWidth <= strip.clientWidth || Math.abs(e.deltaX) >= Math.abs(e.deltaY)) return;
    var before = strip.scrollLeft;
    strip.scrollLeft += e.deltaY * (e.deltaMode === 1 ? 16 : 1);
    if (strip.scrollLeft !== before) e.preventDefault();
  });
  search.addEventListener('input', function () {
    state.query = search.value.trim().toLowerCase();
    state.mark = null;
    show();
  });
  if (chooser) {
    chooser.addEventListener('change', function () {
      state.baseline = Number(chooser.value);
      show();
    });
  }
  climbers.addEventListener('click', function () {
    state.climbers = !state.climbers;
    state.mark = null;
    if (state.query) { search.value = ''; state.query = ''; }
    show();
  });

  // A character's row inside its full ranking, in the middle of the screen with its neighbours
  // above and below, highlighted.
  function scrollToItem(k, focus) {
    var y = window.pageYOffset + body.getBoundingClientRect().top + k * rowHeight - (window.innerHeight - rowHeight) / 2;
    window.scrollTo(0, Math.max(0, Math.round(y)));
    update(true);
    var row = k >= first && k < last ? body.rows[k - first + 1] : null;
    if (focus && row) row.querySelector('.who').focus({ preventScroll: true });
  }
  function showCharacter(r, i, focus) {
    search.value = '';
    state.query = '';
    state.climbers = false;
    setTab(r);
    state.mark = { r: r, i: i };
    show();
    scrollToItem(i, focus);
  }
  function applyAddress() {
    shownAddress = location.hash;
    var want = KelvashText.readAddress(location.hash);
    var b = want.baseline !== null && chooser && chooser.querySelector('option[value="' + want.baseline + '"]')
        ? want.baseline : data.baseline;
    if (chooser) chooser.value = String(b);
    state.baseline = b;
    var r = want.ranking !== null && want.ranking < count ? want.ranking : 0;
    var i = want.name !== null ? rowOf(r, want.name, want.nth) : -1;
    if (i >= 0) return showCharacter(r, i, false);
    state.climbers = want.climbers;
    search.value = want.query;
    state.query = want.query.trim().toLowerCase();
    state.mark = null;
    setTab(r);
    show();
  }
  window.addEventListener('hashchange', applyAddress);

  // 跳到名次: the first row of that rank or below it in the ranking shown.
  var jump = $('jump');
  jump.addEventListener('keydown', function (e) {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    var wanted = Math.floor(Number(jump.value)), ranks = ranking(state.ranking).rank;
    if (!(wanted >= 1) || !ranks.length) return;
    var i = 0;
    while (i < ranks.length - 1 && ranks[i] < wanted) i++;
    showCharacter(state.ranking, i, false);
  });
  var toTop = $('to-top');
  toTop.addEventListener('click', function () {
    window.scrollTo(0, 0);
    search.focus({ preventScroll: true });
  });
  window.addEventListener('scroll', function () {
    var far = window.pageYOffset > 2 * window.innerHeight;
    if (toTop.hidden === far) toTop.hidden = !far;
  }, { passive: true });

  // 分享: the system's share sheet where there is one, else the address copied.
  var share = $('share'), shareNote = $('share-note'), noteTimer = 0;
  function say(text) {
    shareNote.textContent = text;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(function () { shareNote.textContent = ''; }, 5000);
  }
  function copied(ok) {
    // 已复制链接 / 请复制这个地址:
    say(ok ? '\u5df2\u590d\u5236\u94fe\u63a5' : '\u8bf7\u590d\u5236\u8fd9\u4e2a\u5730\u5740\uff1a' + location.href);
  }
  function copyByHand(text) {
    var area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    var ok = false;
    try { ok = document.execCommand('copy'); } catch (e) { ok = false; }
    document.body.removeChild(area);
    return ok;
  }
  share.addEventListener('click', function () {
    writeAddress();
    var url = location.href;
    if (navigator.share) {
      navigator.share({ title: document.title, url: url }).catch(function () {});
      return;
    }
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(url).then(function () { copied(true); }, function () { copied(copyByHand(url)); });
    } else {
      copied(copyByHand(url));
    }
  });

  // A character's rank over the last days, from history/<ranking>.json, asked for only now. The
  // chart starts on the character's first listed day, says the rank now and the best one with its
  // day, and reads out any day's rank on a tap, under the pointer or with the arrow keys; a day off
  // the list is marked as such. The dialog is an entry of the browser's history, so that the back
  // button closes it instead of leaving the page.
  var dialog = $('history'), chart = $('chart'), historyNote = $('history-note');
  var histories = {};
  var SVG = 'http://www.w3.org/2000/svg';
  function svg(tag, attributes, text) {
    var e = document.createElementNS(SVG, tag);
    for (var a in attributes) e.setAttribute(a, attributes[a]);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function drawChart(allTimes, allRanks) {
    var start = KelvashText.firstListed(allRanks);
    var times = allTimes.slice(start), ranks = allRanks.slice(start);
    var W = 320, H = 170, L = 44, R = 10, T = 12, B = 28;
    var listed = ranks.filter(function (v) { return v > 0; });
    var best = Math.min.apply(null, listed), worst = Math.max.apply(null, listed);
    var top = best, bottom = worst === best ? best + 1 : worst;
    var x = function (k) { return L + (times.length > 1 ? k * (W - L - R) / (times.length - 1) : (W - L - R) / 2); };
    var y = function (v) { return T + (v - top) * (H - T - B) / (bottom - top); };
    var summary = document.createElement('p');
    summary.className = 'summary';
    summary.textContent = KelvashText.chartSummary(times, ranks);
    chart.appendChild(summary);
    var root = svg('svg', { viewBox: '0 0 ' + W + ' ' + H, role: 'img', tabindex: '0',
      'aria-label': summary.textContent + '\u3002\u7528\u5de6\u53f3\u65b9\u5411\u952e\u9010\u65e5\u67e5\u770b' });  // 。用左右方向键逐日查看
    root.appendChild(svg('line', { 'class': 'axis', x1: L, y1: T, x2: W - R, y2: T }));
    root.appendChild(svg('line', { 'class': 'axis', x1: L, y1: H - B, x2: W - R, y2: H - B }));
    root.appendChild(svg('text', { x: L - 6, y: T + 4, 'text-anchor': 'end' }, '#' + top));
    root.appendChild(svg('text', { x: L - 6, y: H - B + 4, 'text-anchor': 'end' }, '#' + bottom));
    root.appendChild(svg('text', { x: L, y: H - 8 }, times[0].slice(5, 10)));
    if (times.length > 1) root.appendChild(svg('text', { x: W - R, y: H - 8, 'text-anchor': 'end' }, times[times.length - 1].slice(5, 10)));
    // One line per stretch of listed days; a day off the list is a hollow mark under the chart.
    var points = [];
    function flush() {
      if (points.length > 1) root.appendChild(svg('polyline', { 'class': 'line', points: points.join(' ') }));
      points = [];
    }
    for (var k = 0; k < ranks.length; k++) {
      if (ranks[k] > 0) points.push(x(k).toFixed(1) + ',' + y(ranks[k]).toFixed(1));
      else flush();
    }
    flush();
    for (k = 0; k < ranks.length; k++) {
      if (ranks[k] <= 0) root.appendChild(svg('circle', { 'class': 'off', cx: x(k).toFixed(1), cy: H - B, r: 2.5 }));
      else if (k === ranks.length - 1 || ranks.length < 40) {
        root.appendChild(svg('circle', { 'class': 'dot', cx: x(k).toFixed(1), cy: y(ranks[k]).toFixed(1), r: 3 }));
      }
    }
    var cursor = svg('line', { 'class': 'cursor', x1: 0, y1: T, x2: 0, y2: H - B });
    var mark = svg('circle', { 'class': 'mark', cx: 0, cy: 0, r: 4.5 });
    root.appendChild(cursor);
    root.appendChild(mark);
    var readout = document.createElement('p');
    readout.className = 'readout';
    readout.setAttribute('aria-live', 'polite');
    var at = ranks.length - 1;
    function pick(k) {
      at = Math.max(0, Math.min(ranks.length - 1, k));
      var cx = x(at).toFixed(1);
      cursor.setAttribute('x1', cx);
      cursor.setAttribute('x2', cx);
      mark.setAttribute('cx', cx);
      mark.setAttribute('cy', ranks[at] > 0 ? y(ranks[at]).toFixed(1) : H - B);
      readout.textContent = KelvashText.dayText(times[at], ranks[at]);
    }
    function pickAt(clientX) {
      var box = root.getBoundingClientRect();
      var vx = (clientX - box.left) * W / box.width;
      pick(times.length > 1 ? Math.round((vx - L) * (times.length - 1) / (W - L - R)) : 0);
    }
    root.addEventListener('pointermove', function (e) { pickAt(e.clientX); });
    root.addEventListener('pointerdown', function (e) { pickAt(e.clientX); });
    root.addEventListener('keydown', function (e) {
      var to = e.key === 'ArrowLeft' ? at - 1 : e.key === 'ArrowRight' ? at + 1
          : e.key === 'Home' ? 0 : e.key === 'End' ? ranks.length - 1 : null;
      if (to === null) return;
      e.preventDefault();
      pick(to);
    });
    chart.appendChild(root);
    chart.appendChild(readout);
    pick(at);
  }
  function closeChart() {
    if (history.state && history.state.chart) history.back();  // its entry goes, and popstate closes it
    else if (dialog.open) dialog.close();
  }
  // 在排行中查看: once the dialog and its entry are gone, the row in its full ranking.
  var shownRow = null, pendingRow = null;
  function afterChart() {
    if (!pendingRow || dialog.open || (history.state && history.state.chart)) return;
    var row = pendingRow;
    pendingRow = null;
    // After the browser has put back the scroll position of the entry it went back to.
    setTimeout(function () { showCharacter(row[0], row[1], true); }, 0);
  }
  $('history-show').addEventListener('click', function () {
    pendingRow = shownRow;
    closeChart();
  });
  window.addEventListener('popstate', function () {
    if (dialog.open && !(history.state && history.state.chart)) dialog.close();
    afterChart();
  });
  dialog.addEventListener('close', function () {
    if (history.state && history.state.chart) history.back();
    else afterChart();
  });
  function openHistory(r, i) {
    var R = ranking(r), name = R.name[i];
    shownRow = [r, i];
    $('history-title').textContent = name + ' \u00b7 ' + R.caption;
    chart.textContent = '';
    // 第 3 名 · 等级 150: the row's exact value beside its rank, and what orders it among equal
    // values where the list shows that (· 进度 5874)
    $('history-value').textContent = '\u7b2c ' + R.rank[i] + ' \u540d \u00b7 ' + R.columns[4] + ' ' + KelvashText.exactText(R.value[i]) +
        (R.tie && R.tie[i] >= 0 ? ' \u00b7 ' + KelvashText.tieText(R.tieLabel, R.tie[i]) : '');
    if (!dialog.open) {
      writeAddress();  // the entry under the chart's names the view it goes back to
      history.pushState({ chart: true }, '', location.href);
      dialog.showModal();
    }
    if (location.protocol === 'file:') {
      historyNote.textContent = '\u5386\u53f2\u8d70\u52bf\u9700\u8981\u901a\u8fc7\u7f51\u7ad9\u670d\u52a1\u5668\u6253\u5f00';  // 历史走势需要通过网站服务器打开
      return;
    }
    historyNote.textContent = '\u6b63\u5728\u52a0\u8f7d\u2026';  // 正在加载…
    // The k-th row with a name holds that name's k-th history, unless the data says which.
    var k = R.history ? R.history[i] : nthOf(r, i), rank = R.rank[i], now = data.computed[1].slice(0, 16);
    if (!histories[r]) {
      histories[r] = fetch('history/' + r + '.json', { cache: 'no-cache' }).then(function (response) {
        if (!response.ok) throw new Error(String(response.status));
        return response.json();
      });
    }
    histories[r].then(function (history) {
      if ($('history-title').textContent !== name + ' \u00b7 ' + R.caption) return;  // another row opened since
      // The file holds the days before today's; today's point is the row itself.
      var series = KelvashText.chartSeries(history, name, k, now, rank);
      var start = KelvashText.firstListed(series.ranks);
      historyNote.textContent = series.times[start].slice(0, 10) + ' \u2013 ' + series.times[series.times.length - 1].slice(0, 10);
      drawChart(series.times, series.ranks);
    }, function () {
      delete histories[r];
      historyNote.textContent = '\u6682\u65f6\u65e0\u6cd5\u52a0\u8f7d\u5386\u53f2\u8d70\u52bf';  // 暂时无法加载历史走势
    });
  }
  $('history-close').addEventListener('click', closeChart);
  body.addEventListener('click', function (e) {
    var tr = e.target.closest ? e.target.closest('tr.item') : null;
    if (tr) openHistory(Number(tr.getAttribute('data-r')), Number(tr.getAttribute('data-i')));
  });

  // The header names the time of the data, which is newer than the page after an export that
  // stopped between the two.
  var computed = document.querySelector('.time time');
  // The page and its data written by the same export: its rows and column widths are this data's.
  var sameExport = !!(computed && data.computed && computed.getAttribute('datetime') === data.computed[0]);
  if (computed && data.computed && !sameExport) {
    computed.setAttribute('datetime', data.computed[0]);
    computed.textContent = data.computed[1];
  }
  // 更新于 5 分钟前, kept current while the page is open; and 下次更新 06:00 while that is to come,
  // on the line the export laid out for it (one the script adds, when newer data has a schedule
  // that the page had not, comes with the update).
  var ago = $('ago');
  function sayAgo() {
    var now = Date.now(), at = data.computed ? Date.parse(data.computed[0]) : NaN;
    ago.textContent = isNaN(at) ? '' : '\u00b7 ' + KelvashText.agoText(at, now);
    ago.className = '';
    var next = $('next'), text = data.computed ? KelvashText.nextText(data.computed[0], data.next, now) : '';
    if (!next && text) {
      next = document.createElement('p');
      next.id = 'next';
      var line = document.querySelector('.time');
      line.parentNode.insertBefore(next, line.nextSibling);
    }
    if (!next) return;
    if (text) next.textContent = text;
    next.className = text ? 'time' : 'time pending';
  }
  sayAgo();
  setInterval(sayAgo, 30000);
  status.className = 'status';  // a note that the data was slow to come no longer holds
  search.disabled = false;
  climbers.disabled = false;
  jump.disabled = false;
  share.disabled = false;
  if (chooser) chooser.disabled = false;
  // A browser that restores the form on going back may have kept the player's choices.
  if (search.value) state.query = search.value.trim().toLowerCase();
  if (chooser) state.baseline = Number(chooser.value);
  // The first rows are in the page already, as this script builds them: keep them, and add the
  // spacers that stand for the rest. A page left by an export that stopped after the data but
  // before the page shows other rows than the data; those are built anew, so the list is one.
  // Little is done before the browser can draw again: the rows further down, the widths of the
  // other rankings and their names for the search come in later tasks, each one short.
  var servedRows = body.querySelectorAll('tr.item'), served = servedRows.length;
  function servedAsData() {
    if (served > ranking(0).rank.length) return false;
    if (sameExport) return true;
    for (var i = 0; i < served; i++) if (servedRows[i].outerHTML !== buildRow(0, i).outerHTML) return false;
    return true;
  }
  if (!state.query && state.baseline === data.baseline && served && servedAsData()) {
    items = ranking(0).rank.map(function (_, i) { return [0, i]; });
    first = 0;
    last = served;
    body.insertBefore(spacer(0), body.firstChild);
    body.appendChild(spacer((items.length - served) * rowHeight));
    sentence();
    status.textContent = statusText();
    // The export fitted the columns to this ranking already, by the same rule.
    if (sameExport) fitted = board.getAttribute('style') || '';
    else fitColumns();
  } else {
    show();
  }
  // A ranking tapped while the data was on its way (the page's loader kept it) opens now; else
  // the view that the address names, if any. From now on the address follows the view.
  var tapped = window.KELVASH_TAPPED;
  addressKept = true;
  shownAddress = location.hash;
  if (typeof tapped === 'number' && tapped >= 0 && tapped < count && tapped !== state.ranking) select(tapped, false);
  else if (location.hash.length > 1) applyAddress();
  // Once the browser has drawn this (its layout then is there to read at no cost): the height of a
  // built row, for the spacers, and the rows around the window.
  requestAnimationFrame(function () {
    setTimeout(function () {
      var built = body.querySelector('tr.item, tr.group');
      var height = built ? built.getBoundingClientRect().height : rowHeight;
      var changed = Math.abs(height - rowHeight) > 0.5;
      if (changed) rowHeight = height;
      update(changed);
    }, 0);
  });
  // Read the other rankings, and their names for the search, one at a time while idle.
  var next = 0;
  var idle = window.requestIdleCallback || function (f) { return setTimeout(f, 50); };
  function prepare() {
    if (next >= count) return;
    widestIn(next);
    lowerNamesOf(next++);
    idle(prepare);
  }
  idle(prepare);

  // A page left open checks for newer data while it is seen: every two minutes and when it comes
  // back into view. The request is conditional (the browser revalidates its copy), so an unchanged
  // file costs the server a 304; newer data is then loaded and shown in place, keeping the
  // ranking, the search, the scroll position and a highlighted row.
  var checking = false;
  function checkForUpdate() {
    if (checking || document.visibilityState !== 'visible' || location.protocol === 'file:') return;
    checking = true;
    fetch('rankings-data.js', { cache: 'no-cache' }).then(function (response) {
      return response.ok ? response.text() : '';
    }).then(function (text) {
      checking = false;
      var found = /"computed":\["([^"]*)"/.exec(text.slice(0, 400));
      if (!found || !data.computed || found[1] === data.computed[0]) return;
      var script = document.createElement('script');
      script.src = 'rankings-data.js';
      document.body.appendChild(script);
    }, function () { checking = false; });
  }
  setInterval(checkForUpdate, 120000);
  document.addEventListener('visibilitychange', checkForUpdate);
  window.KelvashPageUpdate = function (next) {
    var marked = state.mark ? [ranking(state.mark.r).name[state.mark.i], nthOf(state.mark.r, state.mark.i)] : null;
    data = next;
    texts = data.texts;
    parsed = [];
    lowerNames = [];
    widestOf = {};
    moreDigits = [];
    histories = {};
    state.mark = null;
    if (marked) {
      var i = rowOf(state.ranking, marked[0], marked[1]);
      if (i >= 0) state.mark = { r: state.ranking, i: i };
    }
    if (computed && data.computed) {
      computed.setAttribute('datetime', data.computed[0]);
      computed.textContent = data.computed[1];
    }
    sayAgo();
    show(true);
    say('\u6392\u884c\u5df2\u66f4\u65b0');  // 排行已更新
    next = 0;
    idle(prepare);
  };
  document.documentElement.setAttribute('data-ready', 'true');
})();
