// The page's texts that depend on nothing but their arguments: a row's value and movement cells,
// the count lines and the sentence that says what the movement is measured against. A plain script for the
// page (it comes before ranking_page.js in rankings-data.js) and a module for Node's test runner.
var KelvashText = (function () {
  'use strict';
  // 上次计算, 1天前, 7天前
  var SINCE = ['\u4e0a\u6b21\u8ba1\u7b97', '1\u5929\u524d', '7\u5929\u524d'];

  // A row's movement as the data holds it (places up, minus places down, 0 the same, null new,
  // false or missing unknown): the cell's class and text.
  function moveCell(m) {
    if (m === null) return ['move new', '\u65b0'];  // 新
    if (m === false || m === undefined || m === 0) return ['move', ''];
    return m > 0 ? ['move up', '\u25b2' + m] : ['move down', '\u25bc' + (-m)];
  }

  // A value as Chinese readers read a large number: up to 9999 as it is, then in 万 (10^4) or
  // 亿 (10^8) with its first four digits, cut, never rounded up: 12345 is 1.234万, 5720000 is
  // 572万, 123456789 is 1.234亿. The order of the values never turns over. With more `digits`,
  // the digits past the four come between: [the four digits' text, the digits added, the unit]
  // (5720001 with seven: ['572', '.0001', '万']).
  function valueParts(v, digits) {
    var all = String(v);
    if (all.length <= 4 || all.charAt(0) === '-') return [all, '', ''];
    var unit = all.length > 8 ? 8 : 4;
    var whole = all.length - unit;
    function fraction(n) {
      var f = all.slice(whole, Math.max(n, whole)).replace(/0+$/, '');
      return f ? '.' + f : '';
    }
    var four = fraction(4), more = digits > 4 ? fraction(digits) : four;
    return [all.slice(0, whole) + four, more.slice(four.length), unit === 8 ? '\u4ebf' : '\u4e07'];
  }
  function valueText(v, digits) {
    var parts = valueParts(v, digits);
    return parts[0] + parts[1] + parts[2];
  }
  // The digits a ranking's values (in rank order) are shown with, where four would not do: in a
  // run of neighbouring rows whose four digits look alike but whose values differ (5720009 and
  // 5720001 both 572万), every row of the run shows as many digits as tell its values apart
  // (572.0009万, 572.0001万), so that each rank is explained by what the rows show; on a phone,
  // where the value's column has no room for them, such a row shows its exact value under its
  // name instead. Equal values keep equal texts. Rows that four digits serve are not in the object.
  function valueDigits(values) {
    var more = {};
    for (var i = 0; i < values.length;) {
      var j = i + 1, need = 4, text = valueText(values[i]);
      for (; j < values.length; j++) {
        var next = valueText(values[j]);
        if (next !== text) break;
        if (values[j] !== values[j - 1]) {
          var a = String(values[j - 1]), b = String(values[j]), d = 0;
          while (d < a.length && a.charAt(d) === b.charAt(d)) d++;
          need = Math.max(need, d + 1);
        }
      }
      if (need > 4) for (var k = i; k < j; k++) more[k] = need;
      i = j;
    }
    return more;
  }
  // The exact value, its digits grouped by three: 5,720,000.
  function exactText(v) {
    return String(v).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  // How wide a text is, in tenths of an em, counted as the export counts it: a digit or other
  // ASCII character a little wider than most fonts draw it, anything else a full em.
  function tenths(text) {
    var n = 0;
    for (var i = 0; i < text.length; i++) n += text.charCodeAt(i) < 0x80 ? 64 : 100;
    return Math.ceil(n / 10);
  }
  function em(text) {
    var t = tenths(text);
    return Math.floor(t / 10) + '.' + (t % 10) + 'em';
  }
  function widest(a, b) { return tenths(b) > tenths(a) ? b : a; }
  // A text in the tie-breaker's smaller type (0.8 em) as digits as wide, to size its column by:
  // the export counts it the same way.
  function asSmall(text) {
    return new Array(Math.ceil(tenths(text) / 8) + 1).join('0');
  }
  // The line under a value that shows what orders equal values: 进度 123, Lv 150.
  function tieText(label, n) { return label + ' ' + n; }
  // The style of the table that sizes its rank, value and movement columns to these texts: the
  // value's on a phone (without the digits past four, --value-p) and on the narrowest screens
  // (--value-n) apart.
  function columnWidths(rank, value, move, phone, narrow) {
    return '--rank:' + em(rank) + ';--value:' + em(value) + ';--move:' + em(move) + ';--value-p:' + em(phone) +
        ';--value-n:' + em(narrow);
  }

  // 共 n 名, and · 点击人物查看排名走势 where a tap on a row opens its chart.
  function countText(n, hint) {
    return '\u5171 ' + n + ' \u540d' + (hint ? ' \u00b7 \u70b9\u51fb\u4eba\u7269\u67e5\u770b\u6392\u540d\u8d70\u52bf' : '');
  }
  // 搜索“q”:找到 n 个人物,在 m 个排行中
  function searchCountText(query, hits, groups) {
    return '\u641c\u7d22\u201c' + query + '\u201d\uff1a' + (hits
      ? '\u627e\u5230 ' + hits + ' \u4e2a\u4eba\u7269\uff0c\u5728 ' + groups + ' \u4e2a\u6392\u884c\u4e2d'
      : '\u6ca1\u6709\u627e\u5230');
  }

  // A character's chart: from its first listed day (the history's columns before it are days
  // before the character was ever listed), the rank now and its best with the last day it held it,
  // and one day's rank. 0 in the history is a day off the list.
  function firstListed(ranks) {
    for (var k = 0; k < ranks.length; k++) if (ranks[k] > 0) return k;
    return ranks.length;
  }
  // A row's days for its chart: those of its history file before the data's own day (the file
  // holds the days before the newest computation's, and may be a day older than the data), then
  // the data's computation with the row's rank now. The k-th array of a name is its row's; one
  // missing, or without one rank per day, stands for days off the list.
  function chartSeries(file, name, k, now, rank) {
    var times = [], ranks = [];
    var days = file && file.times instanceof Array ? file.times : [];
    var rows = file && file.rows && Object.prototype.hasOwnProperty.call(file.rows, name) ? file.rows[name] : null;
    var own = rows instanceof Array && rows[k] instanceof Array && rows[k].length === days.length ? rows[k] : null;
    for (var d = 0; d < days.length; d++) {
      if (String(days[d]).slice(0, 10) >= now.slice(0, 10)) continue;
      times.push(String(days[d]));
      ranks.push(own && own[d] > 0 ? own[d] : 0);
    }
    times.push(now);
    ranks.push(rank);
    return { times: times, ranks: ranks };
  }
  // 现在第 12 名 · 最好第 3 名 (2026-12-01) / 现在未上榜 · ...
  function chartSummary(times, ranks) {
    var best = 0, when = '';
    for (var k = 0; k < ranks.length; k++) {
      if (ranks[k] > 0 && (!best || ranks[k] <= best)) { best = ranks[k]; when = times[k].slice(0, 10); }
    }
    var now = ranks[ranks.length - 1];
    return (now > 0 ? '\u73b0\u5728\u7b2c ' + now + ' \u540d' : '\u73b0\u5728\u672a\u4e0a\u699c') +
        (best ? ' \u00b7 \u6700\u597d\u7b2c ' + best + ' \u540d (' + when + ')' : '');
  }
  // 2026-12-05 23:00 · 第 15 名 / 2026-12-05 23:00 · 未上榜
  function dayText(time, rank) {
    return time + ' \u00b7 ' + (rank > 0 ? '\u7b2c ' + rank + ' \u540d' : '\u672a\u4e0a\u699c');
  }

  // The view in the address's fragment, so that any static server serves it and a copied address
  // opens the same view: #r=3&b=2&c=1&q=王&n=张三&k=1 (ranking, baseline, climbers, search, a
  // character and which of the rows bearing that name). Anything unreadable is left out.
  function addressOf(view) {
    var parts = ['r=' + view.ranking];
    if (view.baseline !== null && view.baseline !== undefined) parts.push('b=' + view.baseline);
    if (view.climbers) parts.push('c=1');
    if (view.query) parts.push('q=' + encodeURIComponent(view.query));
    if (view.name !== null && view.name !== undefined) {
      parts.push('n=' + encodeURIComponent(view.name));
      if (view.nth) parts.push('k=' + view.nth);
    }
    return '#' + parts.join('&');
  }
  function readAddress(hash) {
    var view = { ranking: null, baseline: null, climbers: false, query: '', name: null, nth: 0 };
    var whole = /^(0|[1-9][0-9]{0,4})$/;
    String(hash || '').replace(/^#/, '').split('&').forEach(function (part) {
      var eq = part.indexOf('='), key = part.slice(0, eq), value;
      if (eq < 0) return;
      try { value = decodeURIComponent(part.slice(eq + 1).replace(/\+/g, ' ')); } catch (e) { return; }
      if (key === 'r' && whole.test(value)) view.ranking = Number(value);
      else if (key === 'b' && /^[0-2]$/.test(value)) view.baseline = Number(value);
      else if (key === 'c') view.climbers = value === '1';
      else if (key === 'q') view.query = value;
      else if (key === 'n') view.name = value;
      else if (key === 'k' && whole.test(value)) view.nth = Number(value);
    });
    return view;
  }

  // 更新于 5 分钟前: how long ago the rankings were computed, from the times in milliseconds; a
  // computation that a clock puts ahead of the reader's is 刚刚 (just now).
  function agoText(computed, now) {
    var minutes = Math.floor((now - computed) / 60000);
    var text = minutes < 1 ? '\u521a\u521a'  // 刚刚
        : minutes < 60 ? minutes + ' \u5206\u949f\u524d'  // 分钟前
        : minutes < 48 * 60 ? Math.floor(minutes / 60) + ' \u5c0f\u65f6\u524d'  // 小时前
        : Math.floor(minutes / 1440) + ' \u5929\u524d';  // 天前
    return '\u66f4\u65b0\u4e8e ' + text;  // 更新于
  }

  // 下次更新 06:00: when the plug-in's schedule computes next (the data's next, ISO 8601 and the
  // server's local minute), with its date when that is a day or more after the computation; ''
  // once the time has come, as the new rankings may be late or not come at all.
  function nextText(computed, next, now) {
    var at = next ? Date.parse(next[0]) : NaN;
    if (isNaN(at) || now >= at) return '';
    var soon = at - Date.parse(computed) < 24 * 3600000;
    return '\u4e0b\u6b21\u66f4\u65b0 ' + next[1].slice(soon ? 11 : 5, 16);  // 下次更新
  }

  // The sentence under the tools: against which computation the movement is measured (its time
  // when known), or that there is nothing to compare with yet; and what the climbers view holds.
  function basisText(measured, baseline, time, climbersShown) {
    var text = !measured ? '\u9996\u6b21\u8ba1\u7b97\uff0c\u6682\u65e0\u5347\u964d'  // 首次计算,暂无升降
        // 升降:与 1天前 (2026-12-15 14:00) 相比
        : '\u5347\u964d\uff1a\u4e0e ' + SINCE[baseline] + (time ? ' (' + time + ')' : '') + ' \u76f8\u6bd4';
    // ;飙升榜:上升最多的前 100 名
    if (climbersShown) text += '\uff1b\u98d9\u5347\u699c\uff1a\u4e0a\u5347\u6700\u591a\u7684\u524d ' + climbersShown + ' \u540d';
    return text;
  }

  return { moveCell: moveCell, valueParts: valueParts, valueText: valueText, valueDigits: valueDigits, exactText: exactText, countText: countText,
           searchCountText: searchCountText, basisText: basisText, widest: widest, asSmall: asSmall, tieText: tieText,
           columnWidths: columnWidths, firstListed: firstListed, chartSeries: chartSeries, chartSummary: chartSummary, dayText: dayText,
           addressOf: addressOf, readAddress: readAddress, agoText: agoText, nextText: nextText };
})();
if (typeof module === 'object' && module.exports) module.exports = KelvashText;
