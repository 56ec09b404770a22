// The browser's WebSocket transport under the room client: the lobby's connection opens and
// carries the room service's answers, and when the server goes away the room client hears of the
// end once, with the reason the browser gave.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { byName, launchBrowser, startServer, waitForGame, watchPage } from './support.mjs';

describe('the room connection of the page', () => {
  let server;
  let browser;
  let page;
  let watch;
  const log = [];

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = await browser.newPage();
    watch = watchPage(page, 'menu');
    // The game's diagnostic log goes to the console of a page opened with ?debug=1.
    page.on('console', (message) => {
      if (message.type() === 'log') log.push(message.text());
    });
    await page.goto(server.url + '?debug=1');
    await waitForGame(page);
  });

  afterEach(() => watch.check());

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  test('the lobby connects through the page\'s WebSocket', async () => {
    await byName(page, 'MainPanel').waitFor({ state: 'visible' });
    assert.ok(log.includes('You are connected to Kestrel on local server'), log.join('\n'));
  });

  test('a server that goes away ends the connection once, with its going-away close', async () => {
    await server.stop();
    const ended = () => log.filter((line) => line.startsWith('Disconnected from the room service: '));
    const deadline = Date.now() + 5000;
    while (ended().length === 0 && Date.now() < deadline) await page.waitForTimeout(50);
    // A second report would come right after the first.
    await page.waitForTimeout(300);
    assert.deepEqual(ended(), ['Disconnected from the room service: connection closed (code 1001)']);
  });
});
