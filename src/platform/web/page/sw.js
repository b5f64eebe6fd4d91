// The service worker: keeps this build for play without a network (the local trial). The whole
// build is stored at install; requests to the game server always go to the network.
'use strict';
var VERSION = '@VERSION@';
var FILES = @FILES@;
var CACHE = 'velmora-' + VERSION;
var ENTRY_WAIT_MS = 3000;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('velmora-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  var path = url.pathname.replace(/^.*\//, '');
  var scope = new URL(self.registration.scope).pathname;
  var relative = url.pathname.indexOf(scope) === 0 ? url.pathname.slice(scope.length) : path;
  if (relative === '') relative = 'index.html';
  if (FILES.indexOf(relative) < 0) return;  // the game server's API and anything else: the network
  // The entry page: the network first (a new build), this build's copy when offline or when the
  // network is too slow to answer in time.
  if (relative === 'index.html') {
    var stored = function () { return caches.match('index.html', { cacheName: CACHE }); };
    var late = new Promise(function (resolve) { setTimeout(resolve, ENTRY_WAIT_MS); }).then(stored);
    event.respondWith(Promise.race([fetch(request).catch(stored), late]).then(function (r) { return r || fetch(request); }));
    return;
  }
  event.respondWith(caches.match(relative, { cacheName: CACHE }).then(function (hit) { return hit || fetch(request); }));
});
