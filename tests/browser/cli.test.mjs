// `zunmerge merge --dry-run` from the command line: it leaves the save directory and the counter
// file as they were, byte for byte and without new files, and its summary, less its first line,
// is the summary the real run then prints. ZUNMERGE names the built binary.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

const zunmerge = process.env.ZUNMERGE;

// Every file and folder below `folder`, each file with the hash of its bytes.
function snapshot(folder) {
  const out = {};
  for (const entry of fs.readdirSync(folder, { recursive: true, withFileTypes: true })) {
    const full = path.join(entry.parentPath ?? entry.path, entry.name);
    const key = path.relative(folder, full);
    out[key] = entry.isDirectory()
      ? 'folder'
      : crypto.createHash('sha256').update(fs.readFileSync(full)).digest('hex');
  }
  return out;
}

function run(args) {
  return execFileSync(zunmerge, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

test('a dry run changes nothing and reports what the real run then reports', () => {
  assert.ok(zunmerge, 'ZUNMERGE must name the built zunmerge (see run.sh)');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zunmerge-dry-run-test-'));
  try {
    const data = path.join(work, 'data');
    const scratch = path.join(work, 'scratch');
    fs.mkdirSync(scratch);
    run(['gen', '--out', data, '--accounts', '80', '--seed', '5']);
    // The dry run forces nothing to disk; the real runs compared with it do not either.
    const merge = ['merge', '--settings', path.join(data, 'run.ini'), '--text-pairs',
      path.join(data, 'text-pairs.txt'), '--clock', '2026-12-12 12:00:00', '--no-sync'];
    // An earlier run leaves a save directory for the dry run to leave alone.
    run(merge);
    const before = snapshot(data);
    assert.ok(before[path.join('merged', 'Zun.DB')]);

    const dry = run([...merge, '--dry-run', '--scratch', scratch]);
    const dryJson = JSON.parse(run([...merge, '--dry-run', '--scratch', scratch, '--json']));
    assert.deepEqual(snapshot(data), before);
    assert.deepEqual(fs.readdirSync(scratch), []);

    const real = run(merge);
    const realJson = JSON.parse(run([...merge, '--json']));
    const [marker, ...rest] = dry.split('\n');
    assert.match(marker, /^dry run: /);
    assert.equal(rest.join('\n'), real);
    assert.equal(dryJson.dry_run, true);
    delete dryJson.dry_run;
    assert.deepEqual(dryJson, realJson);
    assert.ok(realJson.character_renames.length > 0);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
