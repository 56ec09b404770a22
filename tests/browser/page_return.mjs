// A page that goes away and comes back, as a phone's browser does when its player switches apps:
// the page is hidden (and frozen) and later resumed and shown, while the network it was on may
// have dropped its connection to the room service. Shared by the seat test and the measurement
// of a page's return.

import assert from 'node:assert/strict';
import net from 'node:net';

// A TCP relay between the pages that open its address and the server, so a test can cut a page's
// room connection the way a lost network does: the server's end is closed (the server sees the
// player drop at once) while the page's end stays open and silent, so the page notices nothing
// until it tests the connection. Everything else (the page, its pictures) passes through.
export async function startRelay(serverUrl) {
  const target = new URL(serverUrl);
  const pairs = new Set();
  const relay = net.createServer((page) => {
    const server = net.connect(Number(target.port), target.hostname);
    const pair = { page, server, webSocket: null, cut: false };
    pairs.add(pair);
    page.on('data', (bytes) => {
      // The first bytes of a connection say what it is for: the room service's is an upgrade of /ws.
      if (pair.webSocket === null) pair.webSocket = bytes.toString('latin1', 0, 8) === 'GET /ws ';
      if (!pair.cut) server.write(bytes);
    });
    server.on('data', (bytes) => {
      if (!pair.cut) page.write(bytes);
    });
    const end = () => {
      if (pair.cut) return;
      page.destroy();
      server.destroy();
      pairs.delete(pair);
    };
    page.on('close', end);
    server.on('close', end);
    page.on('error', end);
    server.on('error', end);
  });
  await new Promise((resolve) => relay.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${relay.address().port}/`,
    // Cuts every room connection open now; those made later pass.
    cutRoomConnections() {
      let cut = 0;
      for (const pair of pairs) {
        if (!pair.webSocket || pair.cut) continue;
        pair.cut = true;
        pair.server.destroy();
        cut++;
      }
      return cut;
    },
    async stop() {
      for (const { page, server } of pairs) {
        page.destroy();
        server.destroy();
      }
      await new Promise((resolve) => relay.close(resolve));
    },
  };
}

// Headless Chromium keeps a page visible and running whatever its window does, so the page's
// lifecycle is played to it: its document says it is hidden, and it receives the events a
// browser sends a page it hides and freezes; later those of a page resumed and shown again.
export async function hidePage(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
    document.dispatchEvent(new Event('freeze'));
  });
}

// Resolves with the page time at which the page was shown again.
export async function showPage(page) {
  return page.evaluate(() => {
    delete document.visibilityState;
    delete document.hidden;
    const shownAt = performance.now();
    document.dispatchEvent(new Event('resume'));
    document.dispatchEvent(new Event('visibilitychange'));
    return shownAt;
  });
}

// The page's room status as its debug hook tells it (pages opened with ?debug=1).
export function roomStatus(page) {
  return page.evaluate(() => Module.wabahDebug.status());
}

export function tableText(page) {
  return page.evaluate(() => Module.wabahDebug.table());
}

// Until the page is in its room with everything the room kept for it applied, and its table is
// `table` (the text of another page's). Resolves with the page time it then had.
export async function untilBackWithTable(page, table, timeout) {
  await page.waitForFunction((expected) => {
    const status = Module.wabahDebug.status();
    return status && status.inRoom && !status.catchingUp && Module.wabahDebug.table() === expected;
  }, table, { timeout, polling: 20 });
  return page.evaluate(() => performance.now());
}

// Until every page of `entries` holds the same table text, one that passes `done`, and (when
// `digests`) the same digest of it; resolves with that table, parsed. Fails naming each page's
// table when the time runs out.
export async function sameTables(entries, what, done = () => true, { timeout = 10000, digests = false } = {}) {
  const deadline = Date.now() + timeout;
  let texts;
  for (;;) {
    texts = await Promise.all(entries.map(({ page }) => tableText(page)));
    if (texts[0] !== null && texts.every((text) => text === texts[0]) && done(JSON.parse(texts[0]))) {
      // Read a moment after the texts: a page may have moved on meanwhile, so a difference is
      // only a failure once the time is up.
      const seen = digests ? await Promise.all(entries.map(async ({ page }) => (await roomStatus(page)).digest)) : [];
      if (seen.every((digest) => digest && digest === seen[0])) return JSON.parse(texts[0]);
      if (Date.now() > deadline) assert.fail(`${what}: the tables agree but their digests do not: ${seen}`);
    }
    if (Date.now() > deadline) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail(`${what}: the tables differ or never got there:\n` +
              entries.map(({ seat }, k) => `${seat.device}: ${texts[k]}`).join('\n'));
}
