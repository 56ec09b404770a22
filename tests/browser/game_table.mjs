// A game table of browser pages: each page opens the client, the first creates a room and the
// others join it by name through the real lobby, the first starts, and every page goes on to the
// game scene. Shared by the game table test and the web client's measurement.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before } from 'node:test';
import { byName, launchBrowser, startServer, waitForGame, waitFrames, watchPage } from './support.mjs';

export const gameScene = '1';

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const board = JSON.parse(readFileSync(path.join(repository, 'data', 'board', 'board.json'), 'utf8'));

// Where a page whose camera has not moved yet shows a city: its board position from its longitude
// and latitude, through the camera's start position and size over the page's viewport (a screen
// narrower than the map keeps the map's width in view).
const mapAspect = board.map.width / board.map.height;
export function cityOnScreen(name, viewport, cameraSize = board.camera.startSize) {
  const city = board.cities.find((c) => c.cityName === name);
  return lonLatOnScreen(city.lonLat, viewport, cameraSize);
}

// The same for any place given by its longitude and latitude, with the camera at its start
// position and the size given.
export function lonLatOnScreen([longitude, latitude], viewport, cameraSize = board.camera.startSize) {
  const { longitude0, latitude0, unitsPerDegree } = board.projection;
  return worldOnScreen([(longitude - longitude0) * unitsPerDegree, (latitude - latitude0) * unitsPerDegree], viewport,
                       cameraSize);
}

// The same for a board position in world units (the tracks, the research markers).
export function worldOnScreen([x, y], viewport, cameraSize = board.camera.startSize) {
  const world = { x, y };
  const [cameraX, cameraY] = board.camera.startPosition;
  const pixelsPerUnit = Math.min(viewport.height, viewport.width / mapAspect) / (2 * cameraSize);
  return { x: viewport.width / 2 + (world.x - cameraX) * pixelsPerUnit,
           y: viewport.height / 2 - (world.y - cameraY) * pixelsPerUnit };
}

// A quick tap at a point of the page, with a finger or the mouse, each step in a frame of its own
// as on a real screen.
export async function tapAt(entry, { x, y }) {
  if (entry.seat.touch) {
    entry.touch ??= await entry.page.context().newCDPSession(entry.page);
    await entry.touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await waitFrames(entry.page, 1);
    await entry.touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  } else {
    await entry.page.mouse.move(x, y);
    await entry.page.mouse.down();
    await waitFrames(entry.page, 1);
    await entry.page.mouse.up();
  }
}

// One page per seat: { nickname, device, viewport, touch, address }, opened at `url` unless the
// seat names an address of its own. Resolves to [{ seat, page, watch }], every page showing the lobby.
export async function openSeats(browser, url, seats) {
  const opened = [];
  for (const seat of seats) {
    const context = await browser.newContext({ viewport: seat.viewport, hasTouch: Boolean(seat.touch),
                                               isMobile: Boolean(seat.touch) && seat.viewport.width < 600 });
    const page = await context.newPage();
    opened.push({ seat, page, watch: watchPage(page, seat.device) });
  }
  await Promise.all(opened.map(async ({ seat, page }) => {
    await page.goto(seat.address ?? url);
    await waitForGame(page);
    await byName(page, 'MainPanel').waitFor({ state: 'visible' });
  }));
  return opened;
}

// The first page creates `roomName` for all of them, the others join in order (by its name, or
// by a random join for a seat with `randomJoin`), and the first starts the game once every
// waiting room lists everybody (unless `startGame` is false: then the table stays in the waiting
// room).
export async function seatAtTable(opened, roomName, { startGame = true } = {}) {
  const [creator, ...joiners] = opened;
  await byName(creator.page, 'OpenCreateRoomPanelButton').click();
  await byName(creator.page, 'CreatePlayerNameInput').fill(creator.seat.nickname);
  await byName(creator.page, 'RoomNameInput').fill(roomName);
  await byName(creator.page, 'RoomSizeDropdown').selectOption({ label: `${opened.length} pemain` });
  await byName(creator.page, 'CreateRoomButton').click();
  await byName(creator.page, 'RoomPanel').waitFor({ state: 'visible' });
  for (const { seat, page } of joiners) {
    if (seat.randomJoin) {
      await byName(page, 'RandomPlayerNameInput').fill(seat.nickname);
      await byName(page, 'RandomJoinButton').click();
    } else {
      await byName(page, 'OpenJoinRoomPanelButton').click();
      await byName(page, 'JoinPlayerNameInput').fill(seat.nickname);
      await byName(page, 'JoinRoomNameInput').fill(roomName);
      await byName(page, 'JoinRoomButton').click();
    }
    await byName(page, 'RoomPanel').waitFor({ state: 'visible' });
  }
  const listed = '#ui [data-name="PlayerListingPanel"] [data-name="PlayerListingText"]';
  for (const { page } of opened) {
    await page.waitForFunction(([rows, count]) => document.querySelectorAll(rows).length === count,
                               [listed, opened.length]);
  }
  if (!startGame) return;
  await byName(creator.page, 'StartButton').click();
  for (const { page } of opened) {
    await page.waitForFunction((scene) => document.body.dataset.scene === scene, gameScene, { timeout: 15000 });
  }
}

// For a suite of its own: a server and a browser with one page per seat, opened with ?debug=1 at
// the lobby, the facilitator's first. After each test every page's console is checked; after the
// suite all of it closes. Returns the pages ({ seat, page, watch }), filled before the first test.
export function debugTableForSuite(seats) {
  const table = [];
  let server;
  let browser;
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    for (const seat of seats) seat.address = server.url + '?debug=1';
    table.push(...(await openSeats(browser, server.url, seats)));
  });
  afterEach(() => {
    for (const { watch } of table) watch.check();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });
  return table;
}

// A press on the control `name` as the seat's device makes it: a tap on a touch screen, else a click.
export const press = (entry, name) => (entry.seat.touch ? byName(entry.page, name).tap() : byName(entry.page, name).click());
