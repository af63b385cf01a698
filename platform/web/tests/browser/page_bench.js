// Figures of the ziffel page (a benchmark, not a test): the size of its files, the time from
// opening it to the title's first frame, and the processor time the page takes while the main
// screen waits, from Chrome's own process figures, with how often the program woke meanwhile.
//
//   node page_bench.js --page BUILD_WEB [--chromium PATH] [--idle-seconds 20] [--loads 5]
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {launchBrowser, openPage, serve} = require('./page_support');

const argv = process.argv.slice(2);
function option(name, fallback) {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
}
const pageDir = path.resolve(option('--page', 'build-web'));
const idleSeconds = Number(option('--idle-seconds', '20'));
const loads = Number(option('--loads', '5'));

function sizes() {
  let raw = 0, gz = 0;
  for (const f of ['ziffel.html', 'ziffel.js', 'ziffel.wasm']) {
    const data = fs.readFileSync(path.join(pageDir, f));
    const packed = zlib.gzipSync(data, {level: 9}).length;
    console.log(`${f.padEnd(12)} ${String(data.length).padStart(9)} bytes, gzip ${String(packed).padStart(8)}`);
    raw += data.length;
    gz += packed;
  }
  console.log(`together     ${String(raw).padStart(9)} bytes, gzip ${String(gz).padStart(8)}` +
              `  (${(raw / 1048576).toFixed(2)} MiB, gzip ${(gz / 1048576).toFixed(2)} MiB)`);
}

// Processor seconds of each of Chrome's processes, by type.
async function processTimes(cdp) {
  const {processInfo} = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo;
}

// Processor share of the renderer processes over seconds, with the page at url open (null: an
// empty page).
async function idleCost(browser, url, seconds) {
  const page = await browser.newPage();
  if (url) await page.goto(url);
  const cdp = await browser.target().createCDPSession();
  const before = await processTimes(cdp);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = await processTimes(cdp);
  await page.close();
  let total = 0;
  for (const p of after.filter((q) => q.type === 'renderer')) {
    const b = before.find((q) => q.id === p.id);
    total += p.cpuTime - (b ? b.cpuTime : 0);
  }
  return total / seconds;
}

async function main() {
  sizes();
  const server = await serve(pageDir);
  const browser = await launchBrowser(option('--chromium', '/usr/bin/chromium'));
  const url = `http://127.0.0.1:${server.address().port}/ziffel.html?mute`;
  try {
    const frames = [];
    for (let i = 0; i < loads; ++i) {
      const context = await browser.createBrowserContext();  // nothing cached between loads
      const page = await context.newPage();
      await page.goto(url, {waitUntil: 'load'});
      await page.waitForFunction(() => window.ziffelFirstPictureMs !== null, {timeout: 20000});
      frames.push(await page.evaluate(() => [window.ziffelFirstFrameMs, window.ziffelFirstPictureMs]));
      await context.close();
    }
    const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    console.log(`opening to the title's first frame: median ${median(frames.map((f) => f[1])).toFixed(0)} ms ` +
                `over ${loads} loads (first frame drawn at all: ${median(frames.map((f) => f[0])).toFixed(0)} ms)`);

    // For comparison: what an empty page costs in the same time.
    const blank = await idleCost(browser, null, idleSeconds);
    console.log(`an empty page, ${idleSeconds} s: renderer ${(100 * blank).toFixed(2)} % of a core`);

    const {page, errors} = await openPage(browser, url);
    await page.waitForFunction(() => window.ziffelFirstPictureMs !== null, {timeout: 20000});
    await page.keyboard.press('Space');  // ends the title; the main screen waits for a key
    await new Promise((r) => setTimeout(r, 5000));
    const cdp = await browser.target().createCDPSession();
    const before = await processTimes(cdp);
    const metricsBefore = await page.metrics();
    const wakeupsBefore = await page.evaluate(() => window.ziffelWakeups);
    const t0 = Date.now();
    await new Promise((r) => setTimeout(r, idleSeconds * 1000));
    const seconds = (Date.now() - t0) / 1000;
    const after = await processTimes(cdp);
    const metricsAfter = await page.metrics();
    const wakeups = await page.evaluate(() => window.ziffelWakeups) - wakeupsBefore;
    const byType = {};
    for (const p of after) {
      const b = before.find((q) => q.id === p.id);
      byType[p.type] = (byType[p.type] || 0) + p.cpuTime - (b ? b.cpuTime : 0);
    }
    const share = (s) => `${(100 * s / seconds).toFixed(2)} % of a core`;
    console.log(`main screen waiting, ${seconds.toFixed(0)} s:`);
    for (const [type, s] of Object.entries(byType)) console.log(`  ${type.padEnd(10)} ${share(s)}`);
    console.log(`  page main thread (TaskDuration) ${share(metricsAfter.TaskDuration - metricsBefore.TaskDuration)}`);
    if (!Number.isNaN(wakeups)) console.log(`  the program ran again or drew a frame ${wakeups} times`);
    if (errors.length) console.log(`console errors: ${errors.join('; ')}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
