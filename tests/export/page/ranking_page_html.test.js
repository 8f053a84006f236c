// The page's markup skeleton: its policy admits its one inline script by that script's own hash, so
// an edit of the loader that forgets the hash is caught here and not in a player's browser.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const skeleton = fs.readFileSync(path.join(__dirname, '../../../src/export/page/ranking_page.html'), 'utf8')
  .replace(/\r\n/g, '\n');

test('the policy names the inline script\'s hash and nothing else runs', () => {
  const scripts = [...skeleton.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  assert.equal(scripts.length, 1);
  const policy = skeleton.match(/script-src ([^;"]*)/)[1].split(' ');
  const digest = crypto.createHash('sha256').update(scripts[0], 'utf8').digest('base64');
  assert.deepEqual(policy, ["'self'", `'sha256-${digest}'`]);
  assert.doesNotMatch(skeleton, /\son[a-z]+=/, 'no inline event handler');
});

test('the inline script is valid JavaScript', () => {
  const script = skeleton.match(/<script>([\s\S]*?)<\/script>/)[1];
  assert.doesNotThrow(() => new Function(script));
});
