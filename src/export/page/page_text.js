// The page's texts that depend on nothing but their arguments: a row's movement cell, the count
// line and the sentence that says what the movement is measured against. A plain script for the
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

  // 共 n 名 · 点击人物查看排名走势
  function countText(n) {
    return '\u5171 ' + n + ' \u540d \u00b7 \u70b9\u51fb\u4eba\u7269\u67e5\u770b\u6392\u540d\u8d70\u52bf';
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

  return { moveCell: moveCell, countText: countText, basisText: basisText };
})();
if (typeof module === 'object' && module.exports) module.exports = KelvashText;
