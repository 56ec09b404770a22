// One room across three wabah-servers that share a real redis-server of the test's own on a
// loopback port. The facilitator creates the room on server A's page; a player on server B's page
// joins it by name and one on server C's page by a random join: each is told where the room lives
// and goes there by itself, and all three hold one table. Then B's page reloads: it asks B again,
// is sent on to A again, and is back at that table. No page shows its player an error on the way.
//
// Every page is opened with ?debug=1, whose hook reads the table text as wabah-bot prints it.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, afterEach, before, describe, test } from 'node:test';
import { freePort } from './free_port.mjs';
import { launchBrowser, startServer, waitForGame } from './support.mjs';
import { openSeats, seatAtTable } from './game_table.mjs';
import { roomStatus, sameTables, tableText, untilBackWithTable } from './page_return.mjs';

const roomName = 'Meja Tiga Server';
const seats = [
  { nickname: 'Rani', device: 'laptop on A', viewport: { width: 1280, height: 720 }, server: 0 },
  { nickname: 'Budi', device: 'phone on B', viewport: { width: 390, height: 844 }, touch: true, server: 1 },
  { nickname: 'Sari', device: 'tablet on C', viewport: { width: 1024, height: 768 }, touch: true, server: 2,
    randomJoin: true },
];

// A redis-server on a free loopback port that saves nothing; resolves once it takes connections.
async function startRedis() {
  const port = await freePort();
  const child = spawn('redis-server', ['--port', String(port), '--bind', '127.0.0.1', '--save', '', '--appendonly', 'no'],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  await new Promise((resolve, reject) => {
    const failed = (why) => reject(new Error(`redis-server did not start (scripts/install-packages installs it): ${why}`));
    const timer = setTimeout(() => failed(output), 10000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (output.includes('Ready to accept connections')) {
        clearTimeout(timer);
        resolve();
      }
    });
    child.on('error', (error) => failed(error.message));
    child.on('exit', (code) => failed(`exited with ${code}: ${output}`));
  });
  return {
    url: `redis://127.0.0.1:${port}`,
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolve) => child.on('exit', resolve));
      child.kill('SIGTERM');
      await exited;
    },
  };
}

// Writes down, from the page's start, whatever tells its player that something went wrong: the
// connection-lost card, a lobby message, the connection mark going back to "connecting" once
// connected. The page keeps the list in window.wabahShownErrors.
function noticeShownErrors() {
  const shown = [];
  window.wabahShownErrors = shown;
  let connected = false;
  const element = (name) => document.querySelector(`#ui [data-name="${name}"]`);
  const check = () => {
    const lost = element('ConnectionLostPanel');
    if (lost && lost.getClientRects().length > 0 && !shown.includes('connection lost')) shown.push('connection lost');
    const feedback = element('FeedbackText')?.textContent;
    if (feedback && !shown.includes(feedback)) shown.push(feedback);
    const status = element('ConnectionStatusText')?.textContent;
    if (status === 'Terhubung') connected = true;
    if (connected && status === 'Menghubungkan…' && !shown.includes(status)) shown.push(status);
  };
  new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
}

describe('one room across three servers over one Redis', () => {
  let redis;
  const servers = [];
  let browser;
  let table;  // [{ seat, page, watch }]: the facilitator on A, the player on B, the player on C

  before(async () => {
    redis = await startRedis();
    for (let i = 0; i < 3; i++) {
      const port = await freePort();
      servers.push(await startServer(['--port', String(port), '--redis', redis.url,
                                      '--public-url', `ws://127.0.0.1:${port}/ws`]));
    }
    browser = await launchBrowser();
    for (const seat of seats) seat.address = servers[seat.server].url + '?debug=1';
    table = await openSeats(browser, servers[0].url, seats);
    for (const { page } of table) {
      await page.addInitScript(noticeShownErrors);
      await page.evaluate(noticeShownErrors);
    }
  });

  afterEach(async () => {
    for (const { watch } of table ?? []) watch.check();
    for (const { seat, page } of table ?? []) {
      assert.deepEqual(await page.evaluate(() => window.wabahShownErrors), [], `${seat.device} showed its player`);
    }
  });

  after(async () => {
    await browser?.close();
    for (const server of servers) await server.stop();
    await redis?.stop();
  });

  // How often `server` has sent a request on to the server the room lives on.
  const sentOn = (server) => (server.output.join('').match(/refused \(RoomOnAnotherServer\)/g) ?? []).length;

  test('made on A, joined from B by name and from C at random: one table on all three pages', async () => {
    await seatAtTable(table, roomName);
    await sameTables(table, 'the game started', () => true, { digests: true });
    for (const { page } of table) assert.equal((await roomStatus(page)).room, roomName);
    // B and C each sent their player on, and A sent nobody anywhere.
    assert.deepEqual(servers.map(sentOn), [0, 1, 1]);
  });

  test('B\'s page reloads: sent on from B to A again, back in its seat at the same table', async () => {
    const phone = table[1];
    const seated = await roomStatus(phone.page);
    const held = await tableText(table[0].page);

    await phone.page.reload();
    await waitForGame(phone.page);
    await untilBackWithTable(phone.page, held, 15000);
    assert.equal((await roomStatus(phone.page)).actor, seated.actor);
    assert.equal(sentOn(servers[1]), 2);
    await sameTables(table, 'after the reload', () => true, { digests: true });
  });
});
