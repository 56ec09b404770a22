// Three players through the real menu scene against a real wabah-server: one creates a room, two
// join it by name, every waiting room lists all three in the order they came, the room master
// starts, and every page goes on to the game scene. A phone-sized and a tablet-sized page save
// screenshots of their waiting room and of the game under build/artifacts/.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { artifactPath, byName, launchBrowser, startServer, waitFrames, waitForGame, watchPage } from './support.mjs';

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

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    for (const player of players) {
      const context = await browser.newContext({ viewport: player.viewport, hasTouch: Boolean(player.touch),
                                                 isMobile: player.device === 'phone' });
      const page = await context.newPage();
      watches.push(watchPage(page, player.device));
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

  test('one creates a room, two join it by name; every waiting room lists all three in order', async () => {
    const [creator, ...joiners] = pages;
    await byName(creator, 'OpenCreateRoomPanelButton').click();
    await byName(creator, 'CreatePlayerNameInput').fill(players[0].nickname);
    await byName(creator, 'RoomNameInput').fill(roomName);
    await byName(creator, 'RoomSizeDropdown').selectOption({ label: '3 pemain' });
    await byName(creator, 'CreateRoomButton').click();
    await byName(creator, 'RoomPanel').waitFor({ state: 'visible' });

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

  test('the room master starts, and every page goes on to the game scene', async () => {
    await byName(pages[0], 'StartButton').click();
    for (const page of pages) {
      await page.waitForFunction((scene) => document.body.dataset.scene === scene, gameScene);
      assert.equal(await page.locator('#ui [data-name="Lobby"]').count(), 0);
    }
    await waitFrames(pages[1], 5);
    await pages[1].screenshot({ path: artifactPath('game-phone.png') });
    await waitFrames(pages[2], 5);
    await pages[2].screenshot({ path: artifactPath('game-tablet.png') });
  });
});
