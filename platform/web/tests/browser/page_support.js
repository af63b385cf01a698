// What the page's tests and benchmark share: a static server on 127.0.0.1, Debian's chromium
// headless, a page with its console errors gathered.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// Serves the files of dir on 127.0.0.1, on port (default: a free one).
function serve(dir, port = 0) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

// userDataDir keeps the browser's profile (a site's storage among it) from one launch to the next.
function launchBrowser(executablePath, {userDataDir} = {}) {
  return puppeteer.launch({
    executablePath,
    headless: true,
    args: ['--no-sandbox', '--mute-audio', '--no-first-run', '--disable-extensions'],
    ...(userDataDir ? {userDataDir} : {}),
  });
}

// A page at url in browser (or one of its contexts); errors collects what reached its console as
// errors, and uncaught exceptions.
async function openPage(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.setViewport({width: 1280, height: 1024});
  await page.goto(url, {waitUntil: 'load'});
  return {page, errors};
}

module.exports = {serve, launchBrowser, openPage};
