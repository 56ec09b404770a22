// The first visit of a phone over a slow link (1.6 Mbit/s down, 750 kbit/s up, 150 ms round
// trip, as the browser's throttling plays it): everything the page downloads until the lobby's
// main panel shows stays within 300 KB, the files come compressed, and a second visit takes the
// content-named files from the browser's cache and asks again only for the page itself. The time
// to the lobby is reported as a diagnostic, not checked.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { byName, launchBrowser, startServer, watchPage } from './support.mjs';

const kBudgetBytes = 300 * 1000;

describe('the first load over a slow phone link', () => {
  let server;
  let browser;
  let context;
  let page;
  let watch;
  let client;
  let requests;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    page = await context.newPage();
    watch = watchPage(page, 'phone');
    client = await context.newCDPSession(page);
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
    });
    requests = new Map();
    client.on('Network.responseReceived', ({ requestId, response }) => {
      requests.set(requestId, { ...requests.get(requestId), url: response.url,
                                encoding: response.headers['content-encoding'] ?? response.headers['Content-Encoding'],
                                fromCache: response.fromDiskCache || response.fromMemoryCache });
    });
    client.on('Network.requestServedFromCache', ({ requestId }) => {
      requests.set(requestId, { ...requests.get(requestId), fromCache: true });
    });
    client.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
      requests.set(requestId, { ...requests.get(requestId), bytes: encodedDataLength });
    });
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  async function visit() {
    requests.clear();
    await page.goto(server.url);
    const shown = await page.waitForFunction(() => {
      const panel = document.querySelector('#ui [data-name="MainPanel"]');
      return panel !== null && panel.checkVisibility() ? performance.now() : false;
    }, null, { polling: 'raf', timeout: 30000 });
    await byName(page, 'MainPanel').waitFor({ state: 'visible' });
    watch.check();
    return { ms: await shown.jsonValue(), requests: [...requests.values()].filter((r) => r.url) };
  }

  test('downloads at most 300 KB, compressed, before the lobby shows', async (t) => {
    const first = await visit();
    const total = first.requests.reduce((sum, r) => sum + (r.bytes ?? 0), 0);
    const listing = first.requests.map((r) => `${new URL(r.url).pathname} ${r.bytes} ${r.encoding ?? '-'}`);
    t.diagnostic(`lobby after ${Math.round(first.ms)} ms, ${total} bytes: ${listing.join(', ')}`);
    assert.ok(total <= kBudgetBytes, `${total} bytes downloaded: ${listing.join(', ')}`);
    const wasm = first.requests.find((r) => r.url.endsWith('.wasm'));
    assert.ok(wasm, 'the module was downloaded');
    assert.match(wasm.url, /wabah\.[0-9a-f]{10}\.wasm$/);
    assert.equal(wasm.encoding, 'gzip');
  });

  test('a second visit asks the network for the page only', async () => {
    const second = await visit();
    // What the memory cache answers comes with no bytes at all, and is not always marked.
    const fromNetwork = second.requests.filter((r) => !r.fromCache && r.bytes > 0).map((r) => new URL(r.url).pathname);
    for (const path of fromNetwork) {
      assert.ok(!/\.[0-9a-f]{10}\.(wasm|js|css)$/.test(path), `${path} came from the network again`);
    }
    assert.ok(fromNetwork.includes('/'), `the page itself is asked for again: ${fromNetwork.join(', ')}`);
  });
});
