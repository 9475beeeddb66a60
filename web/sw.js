// The page's service worker. It keeps a copy of the page's files, so that a
// page once opened over http(s) opens and converts with no network. Each
// request still goes to the network first, so that a new version of the page
// is used as soon as it is served; the copy answers only when the network
// does not. The copy is kept under the release's name, so that a new
// release starts a copy of its own, all its files fetched together as it
// installs, and the copies of earlier releases are dropped.
'use strict';

const cacheName = 'zelvorn-page-@PROJECT_VERSION@';
const files = [
  './',
  'index.html',
  'style.css',
  'app.js',
  'zelvorn.js',
  'manifest.webmanifest',
  'icon.svg',
  'icon-192.png',
  'icon-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('zelvorn-page') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    // Only the server's own answer is kept: not one redirected elsewhere, as a
    // captive portal's login page would be.
    if (response.ok && response.type === 'basic' && !response.redirected) {
      const copy = response.clone();
      event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
