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

test('large values in 万 and 亿, cut to four digits; the exact value grouped by three', () => {
  const cases = [
    [0, '0', '0'],
    [150, '150', '150'],
    [9999, '9999', '9,999'],
    [10000, '1\u4e07', '10,000'],
    [12345, '1.234\u4e07', '12,345'],
    [99999, '9.999\u4e07', '99,999'],
    [5720000, '572\u4e07', '5,720,000'],
    [5001234, '500.1\u4e07', '5,001,234'],
    [99999999, '9999\u4e07', '99,999,999'],
    [100000000, '1\u4ebf', '100,000,000'],
    [123456789, '1.234\u4ebf', '123,456,789'],
    [4294967295, '42.94\u4ebf', '4,294,967,295'],
  ];
  for (const [value, shown, exact] of cases) {
    assert.equal(text.valueText(value), shown, String(value));
    assert.equal(text.exactText(value), exact, String(value));
  }
});

test('the count lines: the hint only where a tap opens a chart, a search says what it found', () => {
  assert.equal(text.countText(2000, true), '\u5171 2000 \u540d \u00b7 \u70b9\u51fb\u4eba\u7269\u67e5\u770b\u6392\u540d\u8d70\u52bf');
  assert.equal(text.countText(0, false), '\u5171 0 \u540d');
  assert.equal(text.searchCountText('\u738b_1', 7, 3),
    '\u641c\u7d22\u201c\u738b_1\u201d\uff1a\u627e\u5230 7 \u4e2a\u4eba\u7269\uff0c\u5728 3 \u4e2a\u6392\u884c\u4e2d');
  assert.equal(text.searchCountText('x', 0, 0), '\u641c\u7d22\u201cx\u201d\uff1a\u6ca1\u6709\u627e\u5230');
});

test('a chart starts on the first listed day and says the rank now and the best with its day', () => {
  const times = ['2026-12-01 23:00', '2026-12-02 23:00', '2026-12-03 23:00', '2026-12-04 23:00', '2026-12-05 23:00'];
  const cases = [
    [[0, 0, 5, 3, 4], 2, '\u73b0\u5728\u7b2c 4 \u540d \u00b7 \u6700\u597d\u7b2c 3 \u540d (2026-12-04)'],
    [[3, 0, 3, 7, 0], 0, '\u73b0\u5728\u672a\u4e0a\u699c \u00b7 \u6700\u597d\u7b2c 3 \u540d (2026-12-03)'],
    [[0, 0, 0, 0, 9], 4, '\u73b0\u5728\u7b2c 9 \u540d \u00b7 \u6700\u597d\u7b2c 9 \u540d (2026-12-05)'],
    [[0, 0, 0, 0, 0], 5, '\u73b0\u5728\u672a\u4e0a\u699c'],
  ];
  for (const [ranks, first, summary] of cases) {
    assert.equal(text.firstListed(ranks), first, JSON.stringify(ranks));
    assert.equal(text.chartSummary(times, ranks), summary, JSON.stringify(ranks));
  }
  assert.equal(text.dayText(times[1], 15), '2026-12-02 23:00 \u00b7 \u7b2c 15 \u540d');
  assert.equal(text.dayText(times[1], 0), '2026-12-02 23:00 \u00b7 \u672a\u4e0a\u699c');
});

test('the view in the address: written, read back, and anything unreadable left out', () => {
  const views = [
    [{ ranking: 0, baseline: null, climbers: false, query: '', name: null, nth: 0 }, '#r=0'],
    [{ ranking: 13, baseline: 2, climbers: true, query: '', name: null, nth: 0 }, '#r=13&b=2&c=1'],
    [{ ranking: 1, baseline: null, climbers: false, query: '\u738b_1 &#=', name: null, nth: 0 },
      '#r=1&q=%E7%8E%8B_1%20%26%23%3D'],
    [{ ranking: 0, baseline: 1, climbers: false, query: '', name: '</script>&k=2', nth: 1 },
      '#r=0&b=1&n=%3C%2Fscript%3E%26k%3D2&k=1'],
  ];
  for (const [view, address] of views) {
    assert.equal(text.addressOf(view), address);
    assert.deepEqual(text.readAddress(address), view, address);
  }
  const odd = [
    ['', {}],
    ['#r=x&b=7&k=-1&q=%E0%A4%A', {}],
    ['#r=99999&b=0&c=0&zz=1', { ranking: 99999, baseline: 0 }],
    ['#q=a+b', { query: 'a b' }],
  ];
  const none = { ranking: null, baseline: null, climbers: false, query: '', name: null, nth: 0 };
  for (const [address, view] of odd) assert.deepEqual(text.readAddress(address), { ...none, ...view }, address);
});

test('how long ago the rankings were computed', () => {
  const at = Date.parse('2026-12-16T14:00:00+08:00'), minute = 60000;
  const cases = [
    [-5 * minute, '\u521a\u521a'], [0, '\u521a\u521a'], [59999, '\u521a\u521a'],
    [minute, '1 \u5206\u949f\u524d'], [59 * minute + 59999, '59 \u5206\u949f\u524d'],
    [60 * minute, '1 \u5c0f\u65f6\u524d'], [47 * 60 * minute + 59 * minute, '47 \u5c0f\u65f6\u524d'],
    [48 * 60 * minute, '2 \u5929\u524d'], [10 * 1440 * minute, '10 \u5929\u524d'],
  ];
  for (const [since, words] of cases) assert.equal(text.agoText(at, at + since), '\u66f4\u65b0\u4e8e ' + words, String(since));
});

test('a tie-breaker\'s line, and the column room it needs in its smaller type', () => {
  assert.equal(text.tieText('Lv', 150), 'Lv 150');
  assert.equal(text.tieText('\u8fdb\u5ea6', 0), '\u8fdb\u5ea6 0');
  // As digits at least 0.8 of its width: 进度 30268 counts 5.9 em, its eight digits 5.2 em.
  const cases = [['\u8fdb\u5ea6 30268', '00000000'], ['Lv 150', '00000'], ['7', '0'], ['', '']];
  for (const [line, digits] of cases) assert.equal(text.asSmall(line), digits, line);
  assert.equal(text.columnWidths('2000', '500.0001\u4e07', '\u25b21895', '500\u4e07', '150'),
    '--rank:2.6em;--value:6.2em;--move:3.6em;--value-p:3.0em;--value-n:2.0em');
});

test('a chart\'s days: the history file\'s before the data\'s day, then the row\'s rank now', () => {
  const now = '2026-12-16 14:00';
  const file = {
    times: ['2026-12-13 23:00', '2026-12-14 23:00', '2026-12-15 23:00'],
    rows: { A: [[5, 4, 3], [0, 9, 8]], B: [[], [1, 2, 3]], C: [[1, 2]] },
  };
  const days = file.times.concat([now]);
  const cases = [
    // name, k, rank now, ranks drawn
    ['A', 0, 2, days, [5, 4, 3, 2]],
    ['A', 1, 7, days, [0, 9, 8, 7]],
    ['B', 0, 4, days, [0, 0, 0, 4]],  // a row never listed on the file's days
    ['B', 1, 4, days, [1, 2, 3, 4]],
    ['C', 0, 1, days, [0, 0, 0, 1]],  // not one rank per day
    ['D', 0, 6, days, [0, 0, 0, 6]],  // listed only today
    ['constructor', 0, 6, days, [0, 0, 0, 6]],
  ];
  for (const [name, k, rank, times, ranks] of cases) {
    assert.deepEqual(text.chartSeries(file, name, k, now, rank), { times, ranks }, name + k);
  }
  // A file a day older than the data: its days, then today; one that holds today's day already
  // (an older layout, or an export that stopped before the data): the data's point instead.
  const dayOld = { times: file.times.slice(0, 2), rows: { A: [[5, 4]] } };
  assert.deepEqual(text.chartSeries(dayOld, 'A', 0, now, 2),
    { times: ['2026-12-13 23:00', '2026-12-14 23:00', now], ranks: [5, 4, 2] });
  const withToday = { times: file.times.concat(['2026-12-16 13:00']), rows: { A: [[5, 4, 3, 9]] } };
  assert.deepEqual(text.chartSeries(withToday, 'A', 0, now, 2), { times: days, ranks: [5, 4, 3, 2] });
  assert.deepEqual(text.chartSeries(null, 'A', 0, now, 2), { times: [now], ranks: [2] });
});

test('when the schedule computes next, until that time has come', () => {
  const computed = '2026-12-16T14:00:00+08:00', at = Date.parse(computed), hour = 3600000;
  const soon = ['2026-12-16T15:00:00+08:00', '2026-12-16 15:00'];
  const tomorrow = ['2026-12-17T06:00:00+08:00', '2026-12-17 06:00'];
  const days = ['2026-12-20T18:00:00+08:00', '2026-12-20 18:00'];
  const cases = [
    [soon, at, '\u4e0b\u6b21\u66f4\u65b0 15:00'],
    [soon, at + hour - 1, '\u4e0b\u6b21\u66f4\u65b0 15:00'],
    [soon, at + hour, ''],  // due: the new rankings may be late, or not come at all
    [soon, at + 5 * hour, ''],
    [tomorrow, at + 2 * hour, '\u4e0b\u6b21\u66f4\u65b0 06:00'],
    [['2026-12-17T14:00:00+08:00', '2026-12-17 14:00'], at, '\u4e0b\u6b21\u66f4\u65b0 12-17 14:00'],
    [days, at + 30 * hour, '\u4e0b\u6b21\u66f4\u65b0 12-20 18:00'],
    [undefined, at, ''],
    [['not a time', '2026-12-16 15:00'], at, ''],
  ];
  for (const [next, now, words] of cases) assert.equal(text.nextText(computed, next, now), words, JSON.stringify([next, now - at]));
});

test('neighbours whose values differ never show alike: their run shows the digits that tell them apart', () => {
  // The same table as the export's own test (RankingPage.NeighboursWhoseValuesDifferNeverLookAlike).
  const cases = [
    [[5720009, 5720001, 5719000], ['572.0009\u4e07', '572.0001\u4e07', '571.9\u4e07']],
    [[5720900, 5720500, 5720500, 5720001], ['572.09\u4e07', '572.05\u4e07', '572.05\u4e07', '572\u4e07']],
    [[5720000, 5720000, 5710000], ['572\u4e07', '572\u4e07', '571\u4e07']],
    [[123456789, 123456780, 99999999], ['1.23456789\u4ebf', '1.2345678\u4ebf', '9999\u4e07']],
    [[12345, 12344, 12340, 12300], ['1.2345\u4e07', '1.2344\u4e07', '1.234\u4e07', '1.23\u4e07']],
    [[4294967295, 4294967294], ['42.94967295\u4ebf', '42.94967294\u4ebf']],
    [[9999, 9998], ['9999', '9998']],
    [[], []],
  ];
  for (const [values, shown] of cases) {
    const digits = text.valueDigits(values);
    assert.deepEqual(values.map((v, i) => text.valueText(v, digits[i])), shown, JSON.stringify(values));
  }
  // The digits past four come between the four digits' text and the unit: on a phone they go.
  const parts = [
    [5720001, 7, ['572', '.0001', '\u4e07']], [4999987, 7, ['499.9', '987', '\u4e07']],
    [5720500, 5, ['572', '.05', '\u4e07']], [12300, 5, ['1.23', '', '\u4e07']],
    [123456780, 9, ['1.234', '5678', '\u4ebf']], [5720001, undefined, ['572', '', '\u4e07']], [150, 7, ['150', '', '']],
  ];
  for (const [value, digits, split] of parts) assert.deepEqual(text.valueParts(value, digits), split, String(value));
});
