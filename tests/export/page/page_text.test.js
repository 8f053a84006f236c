// The page's pure texts, under Node's own test runner: node --test tests/export/page/
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const text = require('../../../src/export/page/page_text.js');

test('a row\'s movement cell from the data\'s value', () => {
  const cases = [
    [3, ['move up', '\u25b23']],
    [1895, ['move up', '\u25b21895']],
    [-1, ['move down', '\u25bc1']],
    [-65534, ['move down', '\u25bc65534']],
    [0, ['move', '']],
    [null, ['move new', '\u65b0']],
    [false, ['move', '']],
    [undefined, ['move', '']],
  ];
  for (const [value, cell] of cases) assert.deepEqual(text.moveCell(value), cell, String(value));
});

test('the sentence names the baseline and its time, or that there is none yet', () => {
  const cases = [
    [[true, 1, '2026-12-15 14:00', 0], '\u5347\u964d\uff1a\u4e0e 1\u5929\u524d (2026-12-15 14:00) \u76f8\u6bd4'],
    [[true, 0, '2026-12-16 13:00', 0], '\u5347\u964d\uff1a\u4e0e \u4e0a\u6b21\u8ba1\u7b97 (2026-12-16 13:00) \u76f8\u6bd4'],
    [[true, 2, null, 0], '\u5347\u964d\uff1a\u4e0e 7\u5929\u524d \u76f8\u6bd4'],
    [[false, 0, null, 0], '\u9996\u6b21\u8ba1\u7b97\uff0c\u6682\u65e0\u5347\u964d'],
    [[true, 2, '2026-12-09 14:00', 100],
      '\u5347\u964d\uff1a\u4e0e 7\u5929\u524d (2026-12-09 14:00) \u76f8\u6bd4\uff1b\u98d9\u5347\u699c\uff1a\u4e0a\u5347\u6700\u591a\u7684\u524d 100 \u540d'],
  ];
  for (const [args, sentence] of cases) assert.equal(text.basisText(...args), sentence, JSON.stringify(args));
});

test('the count line', () => {
  assert.equal(text.countText(2000), '\u5171 2000 \u540d \u00b7 \u70b9\u51fb\u4eba\u7269\u67e5\u770b\u6392\u540d\u8d70\u52bf');
});
