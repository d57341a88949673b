// A static file server for the web build, on the loopback address only.
//   node serve.mjs DIR [--port N]      (N = 0 picks a free port)
// Prints "Carry Factory: http://127.0.0.1:PORT/" once it listens. Also imported
// by the browser test.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json; charset=utf-8', '.png': 'image/png',
};

/** `overrides` maps an address path ("/remote-config.json") to the text served there instead
 *  (tests serve their own remote configuration). */
export function serve(root, port = 0, overrides = {}) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    if (Object.hasOwn(overrides, rel)) {
      res.writeHead(200, { 'Content-Type': types[path.extname(rel)] || 'text/plain', 'Cache-Control': 'no-cache' });
      res.end(overrides[rel]);
      return;
    }
    const file = path.resolve(base, '.' + rel);
    // Nothing outside the folder, whatever the address says.
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
      });
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const args = process.argv.slice(2);
  const dir = args.find((a, i) => !a.startsWith('--') && args[i - 1] !== '--port');
  const pi = args.indexOf('--port');
  const port = pi >= 0 ? Number(args[pi + 1]) : 8080;
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node serve.mjs DIR [--port N]');
    process.exit(2);
  }
  serve(dir, port).then((server) => {
    console.log(`Carry Factory: http://127.0.0.1:${server.address().port}/`);
  }, (err) => {
    console.error(`serve: cannot listen on 127.0.0.1:${port}: ${err.message}`);
    process.exit(1);
  });
}
