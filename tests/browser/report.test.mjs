// The report pages in headless Chromium: they render from a file:// URL without loading anything,
// show their charts and tables, and the filter box of a rename table filters its rows.
//
// REPORT_DIR names the folder run.sh wrote merge.html, dry-run.html, verify.html and verify.json
// into (from sample sets whose hand-picked collisions rename "Bob" to "Boba", "Boba" to "Bobaa"
// and "龙风云天剑侠客" to "龙风云天剑侠a"); CHROMIUM the browser to drive.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

const reportDir = process.env.REPORT_DIR;
let context;
let profile;

before(async () => {
  assert.ok(reportDir, 'REPORT_DIR must name the folder with the reports (see run.sh)');
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zunmerge-chromium-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
});

after(async () => {
  await context?.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// Opens a report; `problems` collects script errors and every request that is not the page.
async function open(name) {
  const page = await context.newPage();
  const url = pathToFileURL(path.join(reportDir, name)).href;
  const problems = [];
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('request', (r) => {
    if (r.url() !== url) problems.push(`request: ${r.url()}`);
  });
  await page.goto(url);
  return { page, problems };
}

async function visibleRows(page, table) {
  return page
    .locator(`#${table} tbody tr:not([hidden])`)
    .evaluateAll((rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
}

test('the merge report shows the sets, the reasons, the counters, the stages and the audit', async () => {
  const { page, problems } = await open('merge.html');
  assert.equal(await page.title(), 'zunmerge merge report');
  // Four counts, each for the primary set, the secondary set and the result.
  assert.equal(await page.locator('#chart-sets rect.bar').count(), 12);
  const heights = await page
    .locator('#chart-sets rect.bar')
    .evaluateAll((bars) => bars.map((b) => Number(b.getAttribute('height'))));
  assert.ok(heights.every((h) => h > 0), `every set holds something: ${heights}`);
  assert.equal(await page.locator('#chart-dropped rect.bar').count(), 28);
  assert.equal(await page.locator('#chart-serials rect.bar').count(), 2);
  assert.match(await page.locator('#serial-ranges').textContent(), /ItemNumber handed out \[0, \d+\)/);
  assert.ok((await page.locator('#chart-stages rect.bar').count()) >= 10);
  for (const chart of ['#chart-sets', '#chart-dropped', '#chart-serials', '#chart-stages']) {
    const box = await page.locator(chart).boundingBox();
    assert.ok(box && box.width > 100 && box.height > 30, `${chart} is drawn`);
  }
  for (const table of ['account-renames', 'character-renames', 'guild-renames']) {
    assert.ok((await page.locator(`#${table} tbody tr`).count()) > 0, `${table} has rows`);
  }
  assert.ok(await page.locator('#audit-findings').isVisible());
  assert.ok(await page.locator('#audit-notes').isVisible());
  assert.match(await page.locator('#audit-verdict').textContent(), /findings\.$|^No findings\.$/);
  assert.equal(await page.locator('#dry-run').count(), 0);
  assert.deepEqual(problems, []);
});

test('the filter box of a rename table keeps only the rows that hold its text', async () => {
  const { page, problems } = await open('merge.html');
  const table = 'character-renames';
  const total = await page.locator(`#${table} tbody tr`).count();
  const filter = page.locator(`input[data-table="${table}"]`);
  const count = page.locator(`#${table}-count`);
  assert.equal(await count.textContent(), `${total} / ${total}`);

  await filter.fill('bob');  // letter case does not matter
  assert.deepEqual(await visibleRows(page, table), [
    ['Bob', 'Boba'],
    ['Boba', 'Bobaa'],
  ]);
  assert.equal(await count.textContent(), `2 / ${total}`);

  await filter.fill('龙风云天剑侠');  // GBK names are shown as text
  assert.deepEqual(await visibleRows(page, table), [['龙风云天剑侠客', '龙风云天剑侠a']]);

  await filter.fill('no such name');
  assert.deepEqual(await visibleRows(page, table), []);
  assert.equal(await count.textContent(), `0 / ${total}`);

  await filter.fill('');
  assert.equal((await visibleRows(page, table)).length, total);
  // The other tables are not filtered by this box.
  assert.equal(
    await page.locator('#account-renames tbody tr:not([hidden])').count(),
    await page.locator('#account-renames tbody tr').count(),
  );
  assert.deepEqual(problems, []);
});

test('the dry run report says it is one and shows the same renames', async () => {
  const dry = await open('dry-run.html');
  const real = await open('merge.html');
  assert.match(await dry.page.locator('#dry-run').textContent(), /Dry run/);
  for (const table of ['account-renames', 'character-renames', 'guild-renames']) {
    assert.deepEqual(await visibleRows(dry.page, table), await visibleRows(real.page, table));
  }
  assert.deepEqual(dry.problems, []);
});

test('the verify report lists what verify --json found', async () => {
  const audit = JSON.parse(fs.readFileSync(path.join(reportDir, 'verify.json'), 'utf8'));
  const { page, problems } = await open('verify.html');
  assert.equal(await page.locator('#chart-sets rect.bar').count(), 12);
  const findings = await visibleRows(page, 'audit-findings');
  assert.equal(findings.length, audit.findings.length);
  assert.deepEqual(
    findings.map((row) => row[0]),
    audit.findings.map((f) => f.kind),
  );
  assert.equal((await visibleRows(page, 'audit-notes')).length, audit.notes.length);

  // Filtering the findings by a kind keeps exactly the findings of that kind.
  if (audit.findings.length > 0) {
    const kind = audit.findings[0].kind;
    await page.locator('input[data-table="audit-findings"]').fill(kind);
    const shown = await visibleRows(page, 'audit-findings');
    assert.equal(shown.length, audit.findings.filter((f) => f.kind === kind).length);
  }
  assert.deepEqual(problems, []);
});
