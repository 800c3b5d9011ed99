// The site's browser check: every page of the built site opened in
// headless Chromium, served from a local HTTP server (pkgdown's search reads
// search.json, which a file:// page may not fetch). A page fails on a
// status other than 200, an error in the browser's console or an uncaught
// exception, an internal link to a file or anchor that does not exist, an
// image that does not load, or an external link that is not a well-formed
// http(s) or mailto URL. External requests are never made: they are
// refused, and what they would have fetched is counted apart.
//   node tools/site/check.mjs SITE_DIR
import { chromium } from 'playwright-core';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const root = path.resolve(process.argv[2] || 'site');
const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
const types = {
  '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.json': 'application/json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.ico': 'image/x-icon', '.xml': 'application/xml',
  '.txt': 'text/plain', '.woff': 'font/woff', '.woff2': 'font/woff2', '.ttf': 'font/ttf',
  '.md': 'text/markdown', '.webmanifest': 'application/manifest+json',
};

// a URL path of the site to its file, a folder to its index.html; null
// where there is none
function fileOf(urlPath) {
  let file = path.join(root, decodeURIComponent(urlPath));
  if (!file.startsWith(root)) return null;
  if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
  return fs.existsSync(file) ? file : null;
}

const server = http.createServer((req, res) => {
  const file = fileOf(new URL(req.url, 'http://localhost').pathname);
  if (!file) {
    res.writeHead(404);
    res.end('not found');
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const origin = `http://127.0.0.1:${server.address().port}`;

function pagesUnder(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return pagesUnder(full);
    return entry.name.endsWith('.html') ? [full] : [];
  });
}
const pages = pagesUnder(root).map((f) => '/' + path.relative(root, f).split(path.sep).join('/')).sort();
if (!pages.length) {
  console.log(`site check: no page under ${root}`);
  process.exit(1);
}

// the ids a page holds as served, for links to another page's anchor
const idsOf = new Map();
function staticIds(file) {
  if (!idsOf.has(file)) {
    const html = fs.readFileSync(file, 'utf8');
    idsOf.set(file, new Set([...html.matchAll(/\s(?:id|name)\s*=\s*["']([^"']+)["']/g)].map((m) => m[1])));
  }
  return idsOf.get(file);
}

const browser = await chromium.launch({ executablePath, args: ['--no-sandbox'] });
const context = await browser.newContext();
const refused = new Set();
await context.route('**/*', (route) => {
  const url = route.request().url();
  if (url.startsWith(origin + '/')) return route.continue();
  refused.add(url);
  return route.abort('blockedbyclient');
});

let failures = 0;
let linksChecked = 0;
let externalLinks = 0;
let imagesChecked = 0;
for (const pagePath of pages) {
  const page = await context.newPage();
  const problems = [];
  const isRefused = (url) => url && !url.startsWith(origin + '/');
  page.on('console', (msg) => {
    // a refused external request shows as a failed load; it is counted apart
    if (msg.type() === 'error' && !isRefused(msg.location().url)) problems.push(`console: ${msg.text()}`);
  });
  page.on('pageerror', (err) => problems.push(`exception: ${err.message}`));
  page.on('response', (resp) => {
    if (resp.url().startsWith(origin + '/') && resp.status() >= 400) {
      problems.push(`missing: ${resp.url().slice(origin.length)} (${resp.status()})`);
    }
  });
  page.on('requestfailed', (req) => {
    if (!isRefused(req.url())) problems.push(`failed: ${req.url()} (${req.failure()?.errorText})`);
  });
  const resp = await page.goto(origin + pagePath, { waitUntil: 'load' });
  if (!resp || resp.status() !== 200) problems.push(`page does not load: ${resp ? resp.status() : 'no response'}`);
  // scripts may still be laying out the page (the table of contents)
  await page.waitForLoadState('networkidle').catch(() => {});
  const found = await page.evaluate(() => ({
    links: [...document.querySelectorAll('a[href]')].map((a) => ({ raw: a.getAttribute('href'), url: a.href })),
    images: [...document.images].map((img) => ({
      src: img.getAttribute('src'), ok: img.complete && img.naturalWidth > 0,
    })),
    ids: [...document.querySelectorAll('[id], a[name]')].map((e) => e.id || e.getAttribute('name')),
  }));
  const liveIds = new Set(found.ids);
  for (const link of found.links) {
    if (/^(javascript|data):/i.test(link.raw)) continue;
    let url;
    try {
      url = new URL(link.url);
    } catch {
      problems.push(`malformed link: ${link.raw}`);
      continue;
    }
    if (url.origin === origin) {
      linksChecked += 1;
      const file = fileOf(url.pathname);
      if (!file) {
        problems.push(`broken link: ${link.raw}`);
        continue;
      }
      const anchor = decodeURIComponent(url.hash.slice(1));
      if (!anchor) continue;
      const here = url.pathname === new URL(origin + pagePath).pathname;
      const ids = here ? liveIds : staticIds(file);
      if (!ids.has(anchor)) problems.push(`broken anchor: ${link.raw}`);
    } else {
      externalLinks += 1;
      const wellFormed = (url.protocol === 'mailto:' && url.pathname.includes('@')) ||
        (/^https?:$/.test(url.protocol) && /^[a-z0-9.-]+\.[a-z]{2,}$/i.test(url.hostname));
      if (!wellFormed) problems.push(`malformed external link: ${link.raw}`);
    }
  }
  for (const img of found.images) {
    imagesChecked += 1;
    if (!img.ok) problems.push(`image does not load: ${img.src}`);
  }
  await page.close();
  if (problems.length) {
    failures += 1;
    console.log(`FAIL ${pagePath}`);
    for (const p of [...new Set(problems)]) console.log(`  ${p}`);
  } else {
    console.log(`ok   ${pagePath}`);
  }
}
await browser.close();
server.close();
console.log(`site check: ${pages.length} pages, ${linksChecked} internal links, ${imagesChecked} images, ` +
  `${externalLinks} external links (checked for form, not fetched), ` +
  `${refused.size} external requests refused; ${failures} pages failed`);
process.exit(failures ? 1 : 0);
