// Three players through the real menu scene against a real wabah-server: one creates a room, two
// join it by name, every waiting room lists all three in the order they came, the room master
// starts, and every page paints the loading screen with its progress and then goes on to the game
// scene. A phone-sized and a tablet-sized page save screenshots of their waiting room and of the
// game under build/artifacts/.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { createRequire } from 'node:module';
import { artifactPath, byName, launchBrowser, startServer, waitFrames, waitForGame, watchPage } from './support.mjs';

const jsqrPath = createRequire(import.meta.url).resolve('jsqr');

const gameScene = '1';
const roomName = 'Ruang Jakarta';
// The second player's nickname looks like markup: it must show as typed on every page.
const players = [
  { nickname: 'Rani', device: 'laptop', viewport: { width: 1280, height: 720 } },
  { nickname: '<b>Budi</b>', device: 'phone', viewport: { width: 390, height: 844 }, touch: true },
  { nickname: 'Sari', device: 'tablet', viewport: { width: 1024, height: 768 }, touch: true },
];

describe('three players from the lobby into the game', () => {
  let server;
  let browser;
  const pages = [];
  const watches = [];
  const chatter = [];  // what reached the pages' consoles besides errors

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    for (const player of players) {
      const context = await browser.newContext({ viewport: player.viewport, hasTouch: Boolean(player.touch),
                                                 isMobile: player.device === 'phone' });
      const page = await context.newPage();
      watches.push(watchPage(page, player.device));
      page.on('console', (message) => {
        if (message.type() !== 'error') chatter.push(`${player.device}: ${message.text()}`);
      });
      pages.push(page);
    }
    await Promise.all(pages.map(async (page) => {
      await page.goto(server.url);
      await waitForGame(page);
    }));
  });

  afterEach(() => {
    for (const watch of watches) watch.check();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const listing = (page) => page.$$eval('#ui [data-name="PlayerListingPanel"] [data-name="PlayerListingText"]',
                                        (rows) => rows.map((row) => row.textContent));

  test('every page connects and shows the lobby main panel', async () => {
    for (const page of pages) await byName(page, 'MainPanel').waitFor({ state: 'visible' });
  });

  // Moves the keyboard's focus forward with Tab until it is on the control named `name`.
  async function tabTo(page, name) {
    for (let presses = 0; presses < 20; presses++) {
      if (await page.evaluate((n) => document.activeElement?.dataset.name === n, name)) return;
      await page.keyboard.press('Tab');
    }
    assert.fail(`Tab never reaches ${name}`);
  }

  // The creator uses the keyboard alone, the others the pointer.
  test('one creates a room, two join it by name; every waiting room lists all three in order', async () => {
    const [creator, ...joiners] = pages;
    await tabTo(creator, 'OpenCreateRoomPanelButton');
    await creator.keyboard.press('Enter');
    await tabTo(creator, 'CreatePlayerNameInput');
    await creator.keyboard.type(players[0].nickname);
    await tabTo(creator, 'RoomNameInput');
    await creator.keyboard.type(roomName);
    await tabTo(creator, 'CreateRoomButton');
    await creator.keyboard.press('Enter');
    await byName(creator, 'RoomPanel').waitFor({ state: 'visible' });
    assert.equal(await byName(creator, 'RoomSizeText').textContent(), 'Max Player: 3');

    for (const [i, page] of joiners.entries()) {
      await byName(page, 'OpenJoinRoomPanelButton').click();
      await byName(page, 'JoinPlayerNameInput').fill(players[i + 1].nickname);
      await byName(page, 'JoinRoomNameInput').fill(roomName);
      await byName(page, 'JoinRoomButton').click();
      await byName(page, 'RoomPanel').waitFor({ state: 'visible' });
    }

    const expected = players.map((player) => player.nickname);
    for (const page of pages) {
      await page.waitForFunction((count) =>
        document.querySelectorAll('#ui [data-name="PlayerListingPanel"] [data-name="PlayerListingText"]').length === count,
      expected.length);
      const rows = await listing(page);
      assert.deepEqual(rows.map((row) => row.replace(/^\d+\. /, '')), expected);
      assert.equal(await page.$$eval('#ui b', (found) => found.length), 0);
    }
    // Only the room master may start.
    assert.deepEqual(await Promise.all(pages.map((page) => byName(page, 'StartButton').isVisible())),
                     [true, false, false]);

    await pages[1].screenshot({ path: artifactPath('waiting-room-phone.png') });
    await pages[2].screenshot({ path: artifactPath('waiting-room-tablet.png') });
  });

  // The facilitator's laptop shows the invitation as a QR code for the other devices at the table:
  // read back by a QR reader it is the link, and the link opens the join with the room's name
  // filled in and the nickname next.
  test('the waiting room\'s QR code is the invitation link, which opens the join of the room', async () => {
    const page = pages[0];
    await page.addScriptTag({ path: jsqrPath });
    const read = await page.evaluate(async () => {
      const image = document.querySelector('#ui [data-name="InviteQr"] img');
      if (!image || !image.checkVisibility()) return 'no QR code shown';
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 320;
      const context = canvas.getContext('2d');
      context.imageSmoothingEnabled = false;
      context.drawImage(image, 0, 0, 320, 320);
      const found = window.jsQR(context.getImageData(0, 0, 320, 320).data, 320, 320);
      return found ? found.data : 'unreadable';
    });
    const link = `${server.url}?room=${encodeURIComponent(roomName)}`;
    assert.equal(read, link);

    // Links of every length a room's name allows read back the same, in one block or several.
    const links = ['R', 'Meja Ñusantara ü', 'x'.repeat(30), 'Ruang rapat lantai dua, meja 7'].map(
      (name) => `${server.url}?room=${encodeURIComponent(name)}`);
    const readBack = await page.evaluate((texts) => texts.map((text) => {
      const dark = Module.wabahWeb.qrModules(text);
      const scale = 6;
      const side = (dark.length + 8) * scale;
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = side;
      const context = canvas.getContext('2d');
      context.fillStyle = '#fff';
      context.fillRect(0, 0, side, side);
      context.fillStyle = '#000';
      dark.forEach((row, y) => row.forEach((on, x) => {
        if (on) context.fillRect((x + 4) * scale, (y + 4) * scale, scale, scale);
      }));
      const found = window.jsQR(context.getImageData(0, 0, side, side).data, side, side);
      return found ? found.data : 'unreadable';
    }), links);
    assert.deepEqual(readBack, links);

    const guest = await browser.newPage();
    const watch = watchPage(guest, 'invited');
    await guest.goto(link);
    await waitForGame(guest);
    await byName(guest, 'JoinRoomPanel').waitFor({ state: 'visible' });
    assert.equal(await byName(guest, 'JoinRoomNameInput').inputValue(), roomName);
    await guest.waitForFunction(() => document.activeElement?.dataset.name === 'JoinPlayerNameInput');
    watch.check();
    await guest.close();
  });

  // From now on, at every animation frame, what the page shows: its scene and the loading
  // screen's progress line (null while no loading screen is displayed), each change once. The
  // game changes the page only in its own animation frame callbacks, so what this callback sees
  // is a state the browser paints.
  const recordPaintedFrames = (page) => page.evaluate(() => {
    const painted = [];
    window.wabahPainted = painted;
    const sample = () => {
      const screen = document.querySelector('#ui [data-name="LoadingScreen"]');
      const shown = screen !== null && screen.getClientRects().length > 0;
      const progress = shown ? screen.querySelector('[data-name="LoadingProgressText"]')?.textContent ?? '' : null;
      const last = painted[painted.length - 1];
      const scene = document.body.dataset.scene;
      if (!last || last.scene !== scene || last.loading !== progress) painted.push({ scene, loading: progress });
      requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });

  test('the room master starts; every page paints the loading screen, then the game scene', async () => {
    await Promise.all(pages.map(recordPaintedFrames));
    await waitFrames(pages[0], 2);
    await byName(pages[0], 'StartButton').click();
    for (const [i, page] of pages.entries()) {
      await page.waitForFunction((scene) => document.body.dataset.scene === scene, gameScene);
      assert.equal(await page.locator('#ui [data-name="Lobby"]').count(), 0);
      await waitFrames(page, 2);
      const painted = await page.evaluate(() => window.wabahPainted);
      const label = `${players[i].device}: ${JSON.stringify(painted)}`;
      const loading = painted.filter((frame) => frame.loading !== null);
      const firstGame = painted.findIndex((frame) => frame.scene === gameScene);
      assert.ok(loading.length > 0, `no painted loading screen on the ${label}`);
      assert.ok(painted.indexOf(loading[loading.length - 1]) < firstGame,
                `loading screen after the game on the ${label}`);
      assert.ok(loading.every((frame) => frame.scene === '0' && /^Memuat… \d{1,3}%$/.test(frame.loading)), label);
      // The game scene comes once the page has every picture of the game.
      assert.equal(loading[loading.length - 1].loading, 'Memuat… 100%', label);
      assert.ok(painted.slice(firstGame).every((frame) => frame.scene === gameScene && frame.loading === null), label);
    }
    await waitFrames(pages[1], 5);
    await pages[1].screenshot({ path: artifactPath('game-phone.png') });
    await waitFrames(pages[2], 5);
    await pages[2].screenshot({ path: artifactPath('game-tablet.png') });
  });

  // The game's developer log goes to the console only on a page opened with ?debug=1.
  test('from the lobby into the game nothing reaches the console', () => {
    assert.deepEqual(chatter, []);
  });
});
