// A plain static host for the browser tests and benchmarks: the site folder as any static web
// server would serve it (types, precompressed copies when the browser takes them, no cache for
// the entry page, a strict Content-Security-Policy), on loopback. It can be told to go offline, answering nothing, as a dead network.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png', '.webp': 'image/webp',
};

// As strict as the game server's: no inline script or style, no eval, WebAssembly compiled.
const CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; connect-src 'self'; " +
            "img-src 'self' data: blob:; style-src 'self'";

export function startHost(root) {
  const host = { offline: false, bytes: 0, requests: [] };
  const server = http.createServer((req, res) => {
    if (host.offline) { req.socket.destroy(); return; }
    const url = new URL(req.url, 'http://x');
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel).replace(/^(\.\.[/\\])+/, ''));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404); res.end(); return;
    }
    const accept = String(req.headers['accept-encoding'] || '');
    let body = file, encoding = null;
    if (/\bbr\b/.test(accept) && fs.existsSync(file + '.br')) { body = file + '.br'; encoding = 'br'; }
    else if (/\bgzip\b/.test(accept) && fs.existsSync(file + '.gz')) { body = file + '.gz'; encoding = 'gzip'; }
    const data = fs.readFileSync(body);
    const headers = { 'Content-Security-Policy': CSP, 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Content-Length': data.length,
                      'Cache-Control': /\.[0-9a-f]{12}\./.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache' };
    if (encoding) headers['Content-Encoding'] = encoding;
    res.writeHead(200, headers);
    res.end(data);
    host.bytes += data.length;
    host.requests.push({ path: rel, bytes: data.length, at: Date.now() });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      host.url = `http://127.0.0.1:${server.address().port}/`;
      host.close = () => new Promise((r) => { server.closeAllConnections?.(); server.close(r); });
      resolve(host);
    });
  });
}
