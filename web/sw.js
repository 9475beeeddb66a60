// The page's service worker. It keeps a copy of the page's files, so that a
// page once opened over http(s) opens and converts with no network. Each
// request still goes to the network first, so that a new version of the page
// is used as soon as it is served and its files never mix with older ones;
// the copy answers only when the network does not.
'use strict';

const cacheName = 'zelvorn-page';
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
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
