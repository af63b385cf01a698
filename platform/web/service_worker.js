// Keeps the page's files so that, once opened, it starts without a network. Each file comes from
// the network while there is one (so a new version is there at the next visit) and from the
// cache of this version when there is none. A new version's worker takes over at once and drops
// the caches of the versions before it. build-web writes the version in.
'use strict';

const kVersion = '@ZIFFEL_PAGE_VERSION@';
const kCache = 'ziffel-' + kVersion;
const kFiles = [
  'ziffel.html', 'ziffel.js', 'ziffel.wasm', 'manifest.webmanifest',
  'ziffel.svg', 'ziffel-192.png', 'ziffel-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    await cache.addAll(kFiles.map((f) => new Request(f, {cache: 'reload'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('ziffel-') && name !== kCache) await caches.delete(name);
    await self.clients.claim();
  })());
});

function kept(url) {
  if (url.origin !== self.location.origin) return null;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || 'ziffel.html';
  return kFiles.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const name = kept(new URL(request.url));
  if (!name) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(request, {cache: 'no-cache'});
      if (response.ok) await cache.put(name, response.clone());
      return response;
    } catch (e) {
      const cached = await cache.match(name);
      if (cached) return cached;
      throw e;
    }
  })());
});
