// The ziffel page in Debian's chromium, headless, served from 127.0.0.1: the same script as a
// headless run gives the same screens, pixel for pixel; keys typed on a German keyboard arrive
// as the PC's; a printed worksheet is the headless run's printout; the record and the children's
// list are kept in the browser; no error reaches the console.
//
//   node page_test.js --page BUILD_WEB --ziffel HOST_ZIFFEL [--chromium PATH] [--keep DIR]
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launchBrowser, openPage, serve} = require('./page_support');

const argv = process.argv.slice(2);
function option(name, fallback) {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
}
const pageDir = option('--page') && path.resolve(option('--page'));
const ziffel = option('--ziffel') && path.resolve(option('--ziffel'));
if (!pageDir || !ziffel) {
  console.error('usage: node page_test.js --page BUILD_WEB --ziffel HOST_ZIFFEL [--chromium PATH]');
  process.exit(2);
}

const kClock = '2026-12-25 10:00:00';
// The screens compared: title, main screen, an open menu, a help page, a task with its answer
// typed, the wrong-answer message, the running clock, and a menu item chosen by its umlaut.
const kScript = [
  'wait 500', 'shot title',
  'key Space', 'wait 3000', 'shot main',
  'alt 2', 'shot menu', 'key Esc', 'wait 300', 'shot back',
  'alt', 'key F1', 'wait 300', 'shot help', 'key Esc', 'wait 300',
  'alt i', 'key ü', 'wait 500', 'shot ueber', 'key Esc', 'wait 500',
  'alt 2', 'key e', 'wait 2000', 'type 99999', 'shot typed',
  'key Enter', 'wait 1500', 'shot wrong',
  'key R', 'wait 3000', 'key Esc', 'wait 1000',
  'alt x', 'key a', 'wait 1000', 'key Space', 'wait 2500', 'shot clock',
].join('\n') + '\n';
const kShots = ['title', 'main', 'menu', 'back', 'help', 'ueber', 'typed', 'wrong', 'clock'];
// The other screens: the sound and pause dialogs, the letter puzzle, both guessing games, the
// set clock, the farewell box.
const kMoreScript = [
  'wait 200', 'key Space', 'wait 3000',
  'alt i', 'key t', 'wait 800', 'shot tondialog', 'type a', 'wait 300',
  'alt i', 'key o', 'wait 300', 'type 12', 'key Enter', 'wait 300', 'shot pause', 'type k', 'wait 300',
  'alt e', 'key s', 'wait 300', 'key Down', 'key Right', 'wait 300', 'shot gleitfix', 'key Esc', 'wait 300',
  'alt x', 'key c', 'wait 1000', 'type v', 'wait 1000', 'shot errate', 'key Esc', 'wait 300',
  'alt x', 'key d', 'wait 4500', 'type 50', 'key Enter', 'wait 1000', 'shot rate', 'key Esc', 'wait 300',
  'alt x', 'key b', 'wait 300', 'type 3', 'key Enter', 'type 20', 'key Enter', 'key Space', 'wait 2000',
  'shot stellen', 'key Esc', 'wait 500',
  'alt e', 'key e', 'wait 500', 'shot ende', 'key Enter',
].join('\n') + '\n';
const kMoreShots = ['tondialog', 'pause', 'gleitfix', 'errate', 'rate', 'stellen', 'ende'];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ziffel-page-'));
const failures = [];
async function check(name, body) {
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (e) {
    failures.push(name);
    console.log(`FAIL ${name}\n     ${String(e.stack || e).split('\n').join('\n     ')}`);
  }
}

// The headless front end's shots and printout of a script, in dir, which is also its settings'
// folder (XDG_CONFIG_HOME). `more` are the front end's options, `record` names a record file for
// the answers.
function headlessRun(script, dir, lastShot, {clock = kClock, record, more = []} = {}) {
  fs.mkdirSync(dir, {recursive: true});
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  const run = childProcess.spawnSync(
      ziffel, ['--headless', '--clock', clock, '--script', 'script.txt', '--linger', '100', ...more,
               '--', ...(record ? ['--verlauf', record] : [])],
      {cwd: dir, encoding: 'utf8', env: {...process.env, XDG_CONFIG_HOME: dir}});
  assert.ok(fs.existsSync(path.join(dir, lastShot + '.png')),
            `the headless run made no shots: ${run.status} ${run.stderr}`);
}

// The desktop's report of a record file, as text or (html) as the HTML page.
function desktopReport(file, {html = false} = {}) {
  const out = file + (html ? '.html' : '.txt');
  const run = childProcess.spawnSync(
      ziffel, ['--bericht', '--verlauf', file, ...(html ? ['--html', out] : [])], {encoding: 'utf8'});
  assert.strictEqual(run.status, 0, `ziffel --bericht --verlauf ${file}: ${run.stderr}`);
  return html ? fs.readFileSync(out, 'utf8') : run.stdout;
}

// The numbered tasks of a worksheet's text as pdftotext -layout reads it, in any columns, in
// the order of their numbers.
function numberedTasks(text) {
  const tasks = [];
  for (const line of text.split('\n')) {
    for (const cell of line.trim().split(/\s{2,}/)) {
      const m = /^(\d+)\. (.*)$/.exec(cell);
      if (m) tasks[Number(m[1]) - 1] = m[2].trim();
    }
  }
  return tasks;
}

function headlessShot(name, dir = work) {
  return fs.readFileSync(path.join(dir, name + '.png')).toString('base64');
}

// Opens the page with the script and compares its shots with the headless run's in dir.
async function scriptedShotsDiffer(browser, base, script, shots, dir) {
  const {page, errors} = await openPage(browser, base + '?clock=' + encodeURIComponent(kClock) +
                                                '&script=' + encodeURIComponent(script));
  // A script is over when its last step has come, or when it has ended the program.
  await page.waitForFunction(() => window.ziffelScriptDone || window.ziffelExitCode !== null,
                             {timeout: 120000});
  const differences = [];
  for (const name of shots) {
    const shot = await page.evaluate((n) => window.ziffelShots[n] && window.ziffelShots[n].url, name);
    if (!shot) {
      differences.push(`${name}: not taken`);
      continue;
    }
    const d = await compare(page, shot, headlessShot(name, dir));
    if (d) {
      differences.push(`${name}: ${d}`);
      fs.writeFileSync(path.join(dir, `page-${name}.png`), Buffer.from(shot.split(',')[1], 'base64'));
    }
  }
  return {page, errors, differences};
}

// Pixels of a shot of the page against a PNG: null when equal, else what differs.
async function compare(page, pageUrl, pngBase64) {
  return page.evaluate(async (a, b) => {
    const load = (src) => new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('cannot decode a shot'));
      img.src = src;
    });
    const pixels = (img) => {
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, c.width, c.height).data;
    };
    const [x, y] = await Promise.all([load(a), load('data:image/png;base64,' + b)]);
    if (x.width !== y.width || x.height !== y.height)
      return `size ${x.width}x${x.height}, headless ${y.width}x${y.height}`;
    const p = pixels(x), q = pixels(y);
    let differ = 0;
    for (let i = 0; i < p.length; i += 4)
      if (p[i] !== q[i] || p[i + 1] !== q[i + 1] || p[i + 2] !== q[i + 2]) ++differ;
    return differ ? `${differ} pixels differ` : null;
  }, pageUrl, pngBase64);
}

function canvasUrl(page) {
  return page.evaluate(() => window.ziffelScreen.toDataURL('image/png'));
}

// Waits until the page's picture is the headless shot (the live page's cursor blinks meanwhile).
async function waitForScreen(page, name, timeoutMs = 8000) {
  const png = headlessShot(name);
  const until = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < until) {
    last = await compare(page, await canvasUrl(page), png);
    if (last === null) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  const url = await canvasUrl(page);
  fs.writeFileSync(path.join(work, `live-${name}.png`), Buffer.from(url.split(',')[1], 'base64'));
  throw new Error(`the page never showed the screen ${name}: ${last} (see ${work})`);
}

// One key as a German keyboard sends it: its code, what it types, and the modifiers held. Keys
// are held and spaced as a quick typist's are, as the headless script's gap of 100 ms does.
const kAlt = 1;
const kHoldMs = 50;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function keyEvent(cdp, type, code, key, modifiers, keyCode, text) {
  await cdp.send('Input.dispatchKeyEvent', {
    type, code, key, modifiers, windowsVirtualKeyCode: keyCode || 0, ...(text ? {text} : {}),
  });
  await pause(kHoldMs);
}
async function press(cdp, code, key, {modifiers = 0, text, keyCode} = {}) {
  await keyEvent(cdp, text ? 'keyDown' : 'rawKeyDown', code, key, modifiers, keyCode, text);
  await keyEvent(cdp, 'keyUp', code, key, modifiers, keyCode);
}
async function withAlt(cdp, body) {
  await keyEvent(cdp, 'rawKeyDown', 'AltLeft', 'Alt', kAlt, 18);
  await body();
  await keyEvent(cdp, 'keyUp', 'AltLeft', 'Alt', 0, 18);
}

// Opens the page on the test's clock with more of the address, and goes past the title with a
// typed Space to the main screen; cdp types keys as a German keyboard does.
async function openAtMainScreen(browser, base, more) {
  const {page, errors} = await openPage(browser, base + '?clock=' + encodeURIComponent(kClock) + more);
  await page.waitForFunction(() => window.ziffelFirstFrameMs !== null, {timeout: 20000});
  const cdp = await page.createCDPSession();
  await page.focus('#bildschirm');
  await press(cdp, 'Space', ' ', {text: ' ', keyCode: 32});
  await waitForScreen(page, 'main');
  return {page, errors, cdp};
}

// A session that records answers: a task of the small multiplication table answered wrong
// until its solution is shown, then one more wrong answer before Esc.
const kSessionScript = [
  'wait 500', 'key Space', 'wait 3000', 'alt 2', 'key e', 'wait 2000',
  'type 99999', 'key Enter', 'wait 1500', 'type 1', 'key Enter', 'wait 3000', 'key Space', 'wait 2000',
  'type 99999', 'key Enter', 'wait 1500', 'key Esc', 'wait 1000', 'shot end',
].join('\n') + '\n';
const kOtherDay = '2026-12-27 16:30:00';

// Clicks the button and waits for the one file it downloads into dir, whose name must match
// `name`; returns its path.
async function download(page, selector, dir, name) {
  fs.rmSync(dir, {recursive: true, force: true});
  fs.mkdirSync(dir, {recursive: true});
  const cdp = await page.createCDPSession();
  await cdp.send('Page.setDownloadBehavior', {behavior: 'allow', downloadPath: dir});
  await page.click(selector);
  const done = () => fs.readdirSync(dir).filter((f) => !f.endsWith('.crdownload'));
  const until = Date.now() + 10000;
  while (!done().length && Date.now() < until) await pause(100);
  await cdp.detach();
  const files = done();
  assert.strictEqual(files.length, 1, `one file from ${selector} in ${dir}: ${files}`);
  assert.match(files[0], name);
  return path.join(dir, files[0]);
}

// Clicks "Verlauf sichern" and waits for the file in dir; returns its path.
function saveRecord(page, dir) {
  return download(page, '#sichern', dir, /^verlauf\.sqlite$/);
}

// Gives file to "Verlauf laden"; returns the page's message about it.
async function loadRecord(page, file) {
  await page.evaluate(() => { document.getElementById('nachricht').textContent = ''; });
  await (await page.$('#ladedatei')).uploadFile(file);
  await page.waitForFunction(() => document.getElementById('nachricht').textContent !== '',
                             {timeout: 10000});
  return page.evaluate(() => document.getElementById('nachricht').textContent);
}

// Opens url in a fresh page of browser (or a context of it) and waits for the first frame.
async function openRunning(where, url) {
  const opened = await openPage(where, url);
  await opened.page.waitForFunction(() => window.ziffelFirstFrameMs !== null, {timeout: 20000});
  return opened;
}

// The record: a scripted session's answers are in the page's record after a reload and after
// the browser was closed and started again on the same profile; "Verlauf sichern" gives the
// file the desktop's report reads, "Bericht für Eltern" the same report; "Verlauf laden" adds a
// desktop's answers once, however often the file is loaded.
async function checkRecord(base, chromium) {
  const dir = path.join(work, 'record');
  headlessRun(kSessionScript, dir, 'end', {record: path.join(dir, 'desktop.sqlite')});
  headlessRun(kSessionScript, path.join(dir, 'other'), 'end',
              {clock: kOtherDay, record: path.join(dir, 'other.sqlite')});
  const expected = desktopReport(path.join(dir, 'desktop.sqlite'));
  assert.match(expected, /Eingaben: 99999, 1, 99999/, 'the headless session recorded its answers');

  const profile = path.join(dir, 'profile');
  let browser = await launchBrowser(chromium, {userDataDir: profile});
  try {
    let {page, errors} = await openPage(browser, base + '?clock=' + encodeURIComponent(kClock) +
                                                  '&script=' + encodeURIComponent(kSessionScript));
    await page.waitForFunction(() => window.ziffelScriptDone, {timeout: 60000});
    await page.evaluate(() => window.ziffelFolderKept());
    await page.goto(base + '?mute', {waitUntil: 'load'});
    await page.waitForFunction(() => window.ziffelFirstFrameMs !== null, {timeout: 20000});
    // The line under the picture says whether the browser keeps the storage for good.
    const granted = await page.evaluate(() => navigator.storage.persisted());
    await page.waitForFunction((g) => document.getElementById('speicher').hidden === g &&
                                      (g || /abgelehnt/.test(document.getElementById('speicher').textContent)),
                               {timeout: 5000}, granted);
    const saved = await saveRecord(page, path.join(dir, 'saved'));
    assert.strictEqual(desktopReport(saved), expected, 'the saved record after a reload');

    // The parents' report in a new tab: the desktop's HTML report of the same record.
    const opened = new Promise((resolve) => browser.once('targetcreated', resolve));
    await page.click('#bericht');
    const tab = await (await opened).page();
    await tab.waitForFunction(() => document.readyState === 'complete', {timeout: 10000});
    const html = await tab.evaluate(() => fetch(location.href).then((r) => r.text()));
    assert.match(html, /3 x 6 = 18/, 'the report names the task whose solution was shown');
    assert.strictEqual(html, desktopReport(saved, {html: true}));
    await tab.close();

    // The worksheet of mistakes: the task answered wrong first, as it was set, then fresh tasks
    // of its variant, 25 in all, as the desktop's --aus-fehlern makes it.
    const sheet = await download(page, '#fehlerblatt', path.join(dir, 'fehler'),
                                 /^Übungsblatt aus Fehlern \d{4}-\d\d-\d\d \d\d-\d\d\.pdf$/);
    const read = childProcess.spawnSync('pdftotext', ['-layout', sheet, '-'], {encoding: 'utf8'});
    if (read.error) {
      console.log('     (pdftotext is missing: the worksheet of mistakes was not read back)');
    } else {
      const tasks = numberedTasks(read.stdout);
      assert.strictEqual(tasks[0], '3 x 6 =', read.stdout);
      assert.strictEqual(tasks.length, 25, read.stdout);
      assert.ok(tasks.every((t) => /^\d x \d =$/.test(t)), read.stdout);
      assert.match(read.stdout, /Rechenblatt[\s\S]*Das kleine Einmaleins/);
    }
    assert.deepStrictEqual(errors, []);
    await browser.close();

    // A new browser on the same profile: the record is still there. A desktop's record from
    // another day is added once, however often it is loaded.
    browser = await launchBrowser(chromium, {userDataDir: profile});
    ({page, errors} = await openRunning(browser, base + '?mute'));
    assert.strictEqual(desktopReport(await saveRecord(page, path.join(dir, 'again'))), expected,
                       'the saved record after the browser was started again');
    const otherAnswers = desktopReport(path.join(dir, 'other.sqlite')).match(/Eingaben: (.*)/)[1].split(', ');
    assert.match(await loadRecord(page, path.join(dir, 'other.sqlite')),
                 new RegExp(`^${otherAnswers.length} neue Antworten`));
    assert.match(await loadRecord(page, path.join(dir, 'other.sqlite')), /^0 neue Antworten/);
    assert.match(await loadRecord(page, saved), /^0 neue Antworten/, 'its own answers');
    const text = path.join(dir, 'brief.txt');
    fs.writeFileSync(text, 'Kein Verlauf\n');
    assert.match(await loadRecord(page, text), /ist kein Verlauf/);
    await page.evaluate(() => window.ziffelFolderKept());
    const both = desktopReport(await saveRecord(page, path.join(dir, 'both')));
    assert.match(both, /Zeitraum: Fr 25\.12\.2026 bis So 27\.12\.2026/, both);
    assert.match(both, /2 Aufgaben/, both);
    assert.deepStrictEqual(errors, []);
  } finally {
    await browser.close();
  }
}

// The children's list saved in the page's form: after a reload the box "Wer rechnet heute?"
// follows the title, as on the desktop with the same list.
async function checkChildren(browser, base) {
  const dir = path.join(work, 'kinder');
  fs.mkdirSync(path.join(dir, 'ziffel'), {recursive: true});
  fs.writeFileSync(path.join(dir, 'ziffel', 'kinder'), 'Anna\nBen\n');
  headlessRun(['wait 500', 'key Space', 'wait 3000', 'shot box'].join('\n') + '\n', dir, 'box');
  const context = await browser.createBrowserContext();
  try {
    const url = base + '?clock=' + encodeURIComponent(kClock);
    const {page, errors} = await openRunning(context, url + '&mute');
    // Nothing went wrong yet: no worksheet of mistakes, and the line says why.
    await page.click('#fehlerblatt');
    assert.strictEqual(await page.evaluate(() => document.getElementById('nachricht').textContent),
                       'Im Verlauf steht noch keine falsche Antwort.');
    await page.click('#kinder summary');
    await page.type('#kinderliste', ' Anna\n\nBen \n');
    await page.click('#kinderspeichern');
    await page.evaluate(() => window.ziffelFolderKept());
    await page.goto(url + '&script=' + encodeURIComponent('wait 500\nkey Space\nwait 3000\nshot box\n'),
                    {waitUntil: 'load'});
    await page.waitForFunction(() => window.ziffelScriptDone, {timeout: 60000});
    const shot = await page.evaluate(() => window.ziffelShots.box.url);
    assert.strictEqual(await compare(page, shot, headlessShot('box', dir)), null, `(see ${dir})`);
    assert.strictEqual(await page.evaluate(() => document.getElementById('kinderliste').value),
                       'Anna\nBen', 'the form shows the list kept');

    // Anna chosen in the box: her worksheet of mistakes leaves out the wrong answers of a
    // record loaded from a desktop without children.
    const desktop = path.join(dir, 'ohne-kinder');
    headlessRun(kSessionScript, desktop, 'end', {record: path.join(desktop, 'verlauf.sqlite')});
    await page.goto(url + '&script=' + encodeURIComponent('wait 500\nkey Space\nwait 3000\ntype a\nwait 1000\n'),
                    {waitUntil: 'load'});
    await page.waitForFunction(() => window.ziffelScriptDone, {timeout: 60000});
    assert.match(await loadRecord(page, path.join(desktop, 'verlauf.sqlite')), /^3 neue Antworten/);
    await page.click('#fehlerblatt');
    assert.strictEqual(await page.evaluate(() => document.getElementById('nachricht').textContent),
                       'Im Verlauf steht noch keine falsche Antwort.');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
}

async function main() {
  headlessRun(kScript, work, 'clock');
  headlessRun(kMoreScript, path.join(work, 'more'), 'ende');
  const server = await serve(pageDir);
  const browser = await launchBrowser(option('--chromium', '/usr/bin/chromium'));
  const base = `http://127.0.0.1:${server.address().port}/ziffel.html`;
  try {
    await check('a scripted page shows the headless screens, pixel for pixel', async () => {
      const {page, errors, differences} = await scriptedShotsDiffer(browser, base, kScript, kShots, work);
      assert.deepStrictEqual(differences, [], `(shots in ${work})`);

      // The worksheet printed with R, as the headless run printed it.
      const docs = await page.evaluate(() => window.ziffelDocuments.map((d) => d.text));
      assert.strictEqual(docs.length, 1, 'one printed document');
      assert.strictEqual(docs[0], fs.readFileSync(path.join(work, 'LPT1.txt'), 'utf8'));
      // Its PDF is laid out as the desktop's: the same run printed to a folder gives the same
      // sheet, read back with pdftotext.
      const pdf = path.join(work, 'blatt.pdf');
      fs.writeFileSync(pdf, Buffer.from(await page.evaluate(() => Array.from(window.ziffelDocuments[0].pdf))));
      const desktop = path.join(work, 'desktop');
      headlessRun(kScript, desktop, 'clock', {more: ['--printer', 'blaetter/']});
      const [sheet] = fs.readdirSync(path.join(desktop, 'blaetter'));
      const read = (file) => childProcess.spawnSync('pdftotext', ['-layout', file, '-'], {encoding: 'utf8'});
      if (read(pdf).error) {
        console.log('     (pdftotext is missing: the PDF was not read back)');
      } else {
        const page = read(pdf).stdout;
        const desktopPage = read(path.join(desktop, 'blaetter', sheet)).stdout;
        for (const text of ['Rechenblatt', 'Name:', 'Datum:', 'Seite 1 von 1'])
          assert.ok(page.includes(text), `the page's PDF has "${text}":\n${page}`);
        assert.ok(!page.includes('\f', page.indexOf('\f') + 1), 'one page');
        const tasks = numberedTasks(page);
        const lines = docs[0].split(/\r?\n/).map((l) => l.trim()).filter((l) => l);
        assert.deepStrictEqual(tasks.map((t) => t.replace(/\s+/g, ' ')),
                               lines.slice(lines.findIndex((l) => /^=+$/.test(l)) + 1)
                                   .map((l) => l.replace(/\s+/g, ' ')),
                               'the tasks of the line printer');
        assert.deepStrictEqual(tasks, numberedTasks(desktopPage), 'the desktop\'s sheet');
      }
      assert.deepStrictEqual(errors, []);
      await page.close();
    });

    await check('dialogs, puzzle, games and the set clock show the headless screens', async () => {
      const dir = path.join(work, 'more');
      const {page, errors, differences} =
          await scriptedShotsDiffer(browser, base, kMoreScript, kMoreShots, dir);
      assert.deepStrictEqual(differences, [], `(shots in ${dir})`);
      // Enter on the farewell box ends the program as on the desktop, with exit code 0.
      await page.waitForFunction(() => window.ziffelExitCode !== null, {timeout: 10000});
      assert.strictEqual(await page.evaluate(() => window.ziffelExitCode), 0);
      assert.deepStrictEqual(errors, []);
      await page.close();
    });

    await check('keys of a German keyboard arrive as the PC keys', async () => {
      const {page, errors, cdp} = await openAtMainScreen(browser, base, '&keylog&mute');
      const logged = async () => page.evaluate(() => window.ziffelKeyLog.splice(0));
      assert.deepStrictEqual(await logged(), [[32, 0x39]]);

      await withAlt(cdp, () => press(cdp, 'Digit2', '2', {modifiers: kAlt, keyCode: 50}));
      await waitForScreen(page, 'menu');
      assert.deepStrictEqual(await logged(), [[0, 0x79]], 'Alt+2');

      await press(cdp, 'Escape', 'Escape', {keyCode: 27});
      await waitForScreen(page, 'back');
      await withAlt(cdp, async () => {});
      await press(cdp, 'F1', 'F1', {keyCode: 112});
      await waitForScreen(page, 'help');
      assert.deepStrictEqual(await logged(), [[27, 0x01], [0, 0x3B]], 'Esc, F1');

      await press(cdp, 'Escape', 'Escape', {keyCode: 27});  // back to the menu bar
      await pause(300);
      await withAlt(cdp, () => press(cdp, 'KeyI', 'i', {modifiers: kAlt, keyCode: 73}));
      await press(cdp, 'BracketLeft', 'ü', {text: 'ü', keyCode: 186});
      await waitForScreen(page, 'ueber');
      assert.deepStrictEqual(await logged(), [[27, 0x01], [0, 0x17], [0x81, 0x1A]], 'Alt+I, ü');

      // ß and the German Z (on the US Y key), typed and with Alt.
      await press(cdp, 'Minus', 'ß', {text: 'ß', keyCode: 219});
      await withAlt(cdp, () => press(cdp, 'KeyY', 'z', {modifiers: kAlt, keyCode: 90}));
      assert.deepStrictEqual((await logged()).slice(-2), [[0xE1, 0x0C], [0, 0x2C]], 'ß, Alt+Z');

      // The on-screen keys of a tablet send the same keys.
      await page.click('#tastatur');
      for (const code of ['Digit7', 'Enter', 'Escape']) {
        await page.click(`#tasten button[data-code="${code}"]`);
        await pause(2 * kHoldMs);
      }
      assert.deepStrictEqual(await logged(), [[0x37, 0x08], [13, 0x1C], [27, 0x01]], 'on-screen keys');
      assert.deepStrictEqual(errors, []);
      await page.close();
    });

    await check('the main screen waits for a key without waking the page', async () => {
      const {page, errors, cdp} = await openAtMainScreen(browser, base, '&mute');
      await pause(1000);  // the key's hold and the last look at the screen are over
      // Every time the program runs again, and every frame, counted for a while.
      const before = await page.evaluate(() => window.ziffelWakeups);
      await pause(5000);
      assert.strictEqual(await page.evaluate(() => window.ziffelWakeups), before);
      // A key still wakes it at once.
      await withAlt(cdp, () => press(cdp, 'Digit2', '2', {modifiers: kAlt, keyCode: 50}));
      await waitForScreen(page, 'menu');
      assert.deepStrictEqual(errors, []);
      await page.close();
    });

    await check('the on-screen keys leave the picture its whole factor where one fits', async () => {
      const {page, errors} = await openPage(browser, base);
      await page.waitForFunction(() => window.ziffelFirstFrameMs !== null, {timeout: 20000});
      const layout = () => page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const c = box('bildschirm'), k = box('tasten');
        return {width: c.width, height: c.height, keysTop: k.top, keysRight: k.right,
                keysShown: !document.getElementById('tasten').hidden,
                pictureBottom: c.bottom, viewWidth: document.documentElement.clientWidth};
      });
      // [width, height, the picture's width with the keys shown]
      for (const [width, height, expected] of [[1280, 1060, 1280], [1280, 860, 640], [700, 1000, 640]]) {
        await page.setViewport({width, height});
        await pause(200);
        const shownBefore = (await layout()).keysShown;
        if (!shownBefore) await page.click('#tastatur');
        await pause(200);
        const l = await layout();
        const at = `${width} x ${height}`;
        assert.ok(l.keysShown, at);
        assert.strictEqual(l.width, expected, at);
        assert.strictEqual(l.height, expected * 3 / 4, at);
        assert.ok(l.keysTop >= l.pictureBottom, `${at}: the keys lie beside the picture, not on it`);
        assert.ok(l.keysRight <= l.viewWidth, `${at}: every key is inside the page`);
        await page.click('#tastatur');
        await pause(200);
      }
      assert.deepStrictEqual(errors, []);
      await page.close();
    });

    await check('a session with praise and the kaleidoscope runs live', async () => {
      const {page, errors} = await openPage(browser, base + '?clock=' + encodeURIComponent(kClock) + '&tonelog');
      await page.waitForFunction(() => window.ziffelFirstFrameMs !== null, {timeout: 20000});
      const cdp = await page.createCDPSession();
      const type = async (text) => {
        for (const c of text) {
          const code = c >= '0' && c <= '9' ? 'Digit' + c : 'Key' + c.toUpperCase();
          await press(cdp, code, c, {text: c, keyCode: c.toUpperCase().charCodeAt(0)});
        }
      };
      const enter = () => press(cdp, 'Enter', 'Enter', {keyCode: 13, text: '\r'});
      await press(cdp, 'Space', ' ', {text: ' ', keyCode: 32});
      await waitForScreen(page, 'main');
      await withAlt(cdp, () => press(cdp, 'KeyI', 'i', {modifiers: kAlt, keyCode: 73}));
      await type('o');
      await pause(300);
      await type('3');  // the kaleidoscope after every 3 tasks
      await enter();
      await pause(300);
      await type('k');
      await pause(300);
      await withAlt(cdp, () => press(cdp, 'Digit2', '2', {modifiers: kAlt, keyCode: 50}));
      await type('e');  // Das kleine Einmaleins
      await pause(2000);
      for (let task = 1; task <= 3; ++task) {
        // A wrong answer with the protocol on prints the task; its solution answers it.
        await page.evaluate(() => window.ziffelToneLog.splice(0));
        await type('p');
        await pause(800);
        await type('0');
        await enter();
        await pause(1500);
        await type('p');
        await page.waitForFunction((n) => window.ziffelDocuments.length === n, {timeout: 5000}, task);
        if (task === 1) {  // the protocol's high tone on, its low tone off, through Web Audio
          const tones = (await page.evaluate(() => window.ziffelToneLog.splice(0))).filter((f) => f);
          assert.deepStrictEqual(tones.slice(0, 3), [200, 400, 800], `tones ${tones}`);
          assert.deepStrictEqual(tones.slice(-3), [800, 400, 200], `tones ${tones}`);
          assert.ok(await page.evaluate(() => window.ziffelAudioState()), 'an audio context');
        }
        const protocol = await page.evaluate(() => window.ziffelDocuments.at(-1).text);
        const m = protocol.match(/(\d+) x (\d+) = 0 /);
        assert.ok(m, `a protocol with the task: ${protocol}`);
        await press(cdp, 'F10', 'F10', {keyCode: 121});
        await type(String(Number(m[1]) * Number(m[2])));
        await enter();
        await pause(2500);  // praise
        await press(cdp, 'Space', ' ', {text: ' ', keyCode: 32});
        await pause(1500);
      }
      // The kaleidoscope moves on its own until a key ends it: a slow machine may start it late
      // and draw fewer steps between two looks, so it has 12 s to show three new pictures.
      const seen = new Set();
      const from = Date.now();
      while (seen.size < 4 && Date.now() - from < 12000) {
        seen.add(await canvasUrl(page));
        await pause(300);
      }
      assert.ok(seen.size >= 4,
                `the kaleidoscope changed ${seen.size - 1} times in ${Date.now() - from} ms`);
      // A key ends it once the figure in hand is drawn; then the next task waits.
      await press(cdp, 'Space', ' ', {text: ' ', keyCode: 32});
      let before = await canvasUrl(page), still = false;
      for (let i = 0; i < 20 && !still; ++i) {
        await pause(400);
        const now = await canvasUrl(page);
        still = now === before;
        before = now;
      }
      assert.ok(still, 'a task waits again after the kaleidoscope');
      assert.deepStrictEqual(errors, []);
      await page.close();
    });

    await check('the record outlives a reload and a restarted browser; save, load, report',
                () => checkRecord(base, option('--chromium', '/usr/bin/chromium')));

    await check('children saved in the page are offered after the title', () => checkChildren(browser, base));

    await check('a bad script is refused on the page', async () => {
      const {page, errors} = await openPage(browser, base + '?script=' + encodeURIComponent('nonsense 1\n'));
      await page.waitForFunction(() => document.getElementById('meldung').textContent.includes('script:1'),
                                 {timeout: 20000});
      assert.strictEqual(errors.length, 1, 'the refusal on the console');
      await page.close();
    });

    await check('once opened, the page starts without a network; a new version replaces it', async () => {
      // A copy of the page on a server of its own, in a browser context of its own.
      const dir = path.join(work, 'offline');
      fs.cpSync(pageDir, dir, {recursive: true, filter: (f) => !f.includes(`${path.sep}cmake`)});
      let own = await serve(dir);
      const port = own.address().port;
      const url = `http://127.0.0.1:${port}/ziffel.html?mute`;
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      await page.setViewport({width: 1280, height: 1024});
      await page.goto(url, {waitUntil: 'load'});
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 30000});
      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        return (await fetch(link.href)).json();
      });
      assert.strictEqual(manifest.display, 'standalone');
      assert.ok(manifest.icons.some((i) => i.sizes === '512x512'), 'a large icon');

      const stop = (s) => new Promise((resolve) => { s.closeAllConnections(); s.close(resolve); });
      await stop(own);
      await page.reload({waitUntil: 'load'});
      await page.waitForFunction(() => typeof window.ziffelFirstPictureMs === 'number', {timeout: 30000});
      assert.deepStrictEqual(await page.evaluate(() => window.ziffelExitCode), null);

      // A new version on the server: the next visit with a network shows it, and its worker
      // drops the old version's files.
      const html = path.join(dir, 'ziffel.html');
      fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('<title>', '<meta name="neu" content="1"><title>'));
      const worker = path.join(dir, 'service_worker.js');
      const oldVersion = fs.readFileSync(worker, 'utf8').match(/kVersion = '([^']*)'/)[1];
      fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(oldVersion, 'neu'));
      own = await serve(dir, port);
      await page.reload({waitUntil: 'load'});
      assert.ok(await page.evaluate(() => document.querySelector('meta[name=neu]') !== null),
                'the new version is shown');
      await page.waitForFunction(async () => {
        const names = await caches.keys();
        return names.length === 1 && names[0] === 'ziffel-neu';
      }, {timeout: 30000, polling: 200});
      assert.deepStrictEqual(errors, []);
      await context.close();
      await stop(own);
    });
  } finally {
    await browser.close();
    server.close();
  }
  if (failures.length) {
    console.log(`${failures.length} failed; files in ${work}`);
    process.exit(1);
  }
  fs.rmSync(work, {recursive: true, force: true});
  console.log('all page tests passed');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
