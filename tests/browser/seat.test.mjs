// Seats that survive a page's comings and goings, against a real wabah-server: the facilitator on
// a laptop and three players on a phone and two tablets play one game. The phone reloads mid-game,
// then its tab is closed and the room's address opened again; each time it is back in its seat
// with the table the others hold. The upright tablet reaches the server through a relay that
// cuts its room connection while the page is hidden, as a phone's network does: shown again, the
// page is back in its room, with what it missed, within two seconds. Last, one page's table is
// changed behind the room's back, and the facilitator's page warns that the tables differ.
//
// Every page is opened with ?debug=1, whose hook reads the table text as wabah-bot prints it.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { artifactPath, byName, launchBrowser, startServer, waitForGame, watchPage } from './support.mjs';
import { gameScene, openSeats, press, seatAtTable } from './game_table.mjs';
import { hidePage, roomStatus, sameTables, showPage, startRelay, tableText, untilBackWithTable } from './page_return.mjs';

const roomName = 'Meja Kembali';
const seats = [
  { nickname: 'Rani', device: 'laptop', viewport: { width: 1280, height: 720 } },
  { nickname: 'Budi', device: 'phone', viewport: { width: 390, height: 844 }, touch: true },
  { nickname: 'Sari', device: 'tablet', viewport: { width: 1024, height: 768 }, touch: true },
  { nickname: 'Wulan', device: 'tablet upright', viewport: { width: 768, height: 1024 }, touch: true, relayed: true },
];
// How long a page may take to be back in its room once shown again.
const backWithin = 2000;

describe('seats that survive a reload, a closed tab and a page that was away', () => {
  let server;
  let relay;
  let browser;
  let table;  // [{ seat, page, watch }]: the facilitator first, then the players in the order they joined

  before(async () => {
    server = await startServer();
    relay = await startRelay(server.url);
    browser = await launchBrowser();
    for (const seat of seats) seat.address = (seat.relayed ? relay.url : server.url) + '?debug=1';
    table = await openSeats(browser, server.url, seats);
  });

  afterEach(() => {
    for (const { watch } of table ?? []) watch.check();
  });

  after(async () => {
    await browser?.close();
    await relay?.stop();
    await server?.stop();
  });

  const facilitator = () => table[0];
  const player = (nickname) => table.find((entry) => entry.seat.nickname === nickname);

  // The player whose turn it is ends it; every page then shows the next turn.
  async function endTurn(entry, nextTurn) {
    await press(entry, 'NextTurnButton');
    await sameTables(table, `${entry.seat.nickname} ended the turn`, (agreed) => agreed.turn.currentPlayerTurn === nextTurn);
  }

  async function lockPanelShown(entry) {
    return byName(entry.page, 'LockPanel').isVisible();
  }

  async function everyLockPanelLifted(entries) {
    for (const entry of entries) {
      await byName(entry.page, 'LockPanel').waitFor({ state: 'hidden', timeout: 5000 });
    }
  }

  test('four pages reach the game and the facilitator presses Play: one table everywhere', async () => {
    await seatAtTable(table, roomName);
    await press(facilitator(), 'EndSetupButton');
    const agreed = await sameTables(table, 'after Play', (t) => t.clock.isAlreadyEndSetup);
    assert.equal(agreed.turn.currentPlayerTurn, 0);
  });

  test('a player reloads mid-game: back in its seat with the same table, and it plays its turn', async () => {
    const phone = player('Budi');
    // A seat that is kept shows its room in the page's address.
    assert.equal(new URL(phone.page.url()).searchParams.get('room'), roomName);
    const seated = await roomStatus(phone.page);
    const held = await tableText(facilitator().page);

    await phone.page.reload();
    await waitForGame(phone.page);
    await untilBackWithTable(phone.page, held, 15000);
    const back = await roomStatus(phone.page);
    assert.deepEqual([back.scene, back.room, back.actor], [Number(gameScene), roomName, seated.actor]);
    await everyLockPanelLifted(table);

    await endTurn(phone, 1);
  });

  test('the tab closed and the room\'s address opened again in a new tab: back in the seat', async () => {
    const index = table.findIndex((entry) => entry.seat.nickname === 'Budi');
    const phone = table[index];
    const address = phone.page.url();
    const seated = await roomStatus(phone.page);
    const context = phone.page.context();
    await phone.page.close();
    // The room saw the player go.
    await byName(facilitator().page, 'LockPanel').waitFor({ state: 'visible', timeout: 10000 });

    // A new tab starts with nothing in its session: only the room's address leads back.
    const page = await context.newPage();
    const reopened = { seat: phone.seat, page, watch: watchPage(page, phone.seat.device + ' (new tab)') };
    table[index] = reopened;
    await page.goto(address);
    await waitForGame(page);
    await untilBackWithTable(page, await tableText(facilitator().page), 15000);
    assert.equal((await roomStatus(page)).actor, seated.actor);
    await everyLockPanelLifted(table);

    await endTurn(player('Sari'), 2);
  });

  test('a page hidden while the network dropped its connection is back, with what it missed, within 2 s of being shown', async () => {
    const away = player('Wulan');
    const others = table.filter((entry) => entry !== away);
    const seated = await roomStatus(away.page);

    await hidePage(away.page);
    assert.equal(relay.cutRoomConnections(), 1, 'the relay carried one room connection of the page');
    // The room saw the player drop; the page itself has noticed nothing.
    await byName(facilitator().page, 'LockPanel').waitFor({ state: 'visible', timeout: 10000 });
    const unaware = await roomStatus(away.page);
    assert.deepEqual([unaware.connected, unaware.inRoom], [true, true]);

    // Meanwhile the facilitator pauses the game.
    if (await lockPanelShown(facilitator())) await press(facilitator(), 'LockPanelCloseButton');
    await press(facilitator(), 'PauseButton');
    const paused = await sameTables(others, 'the pause while a page is away', (t) => t.clock.paused);

    await showPage(away.page);
    await untilBackWithTable(away.page, JSON.stringify(paused), 10000);
    // The page's own times: from the moment it was shown to the moment it was back in its room
    // with everything it had missed.
    const { awayWhy, at, backInRoomAt } = await away.page.evaluate(() => Module.wabahDebug.lastReturn());
    assert.equal(awayWhy, 'hidden');
    assert.ok(backInRoomAt !== null, 'the page never caught up after its return');
    assert.ok(backInRoomAt - at <= backWithin,
              `back in the room ${Math.round(backInRoomAt - at)} ms after being shown, more than ${backWithin} ms`);
    assert.equal((await roomStatus(away.page)).actor, seated.actor);
    await everyLockPanelLifted(table);

    await press(facilitator(), 'PlayButton');
    await sameTables(table, 'the game resumed', (t) => !t.clock.paused);
    await endTurn(away, 0);
  });

  test('a page whose table is changed behind the room\'s back: the facilitator\'s page warns, naming the player', async () => {
    const tablet = player('Sari');
    const warning = (entry) => byName(entry.page, 'TablesDifferPanel');
    for (const entry of table) assert.equal(await warning(entry).isVisible(), false, `${entry.seat.device} warned already`);
    assert.equal(await tablet.page.evaluate(() => Module.wabahDebug.alterTable()), true);
    assert.notEqual(await tableText(tablet.page), await tableText(facilitator().page));

    // The copies are compared at the next report, after the next item of the room.
    await press(player('Budi'), 'NextTurnButton');
    await warning(facilitator()).waitFor({ state: 'visible', timeout: 15000 });
    const text = await byName(facilitator().page, 'TablesDifferText').textContent();
    assert.match(text, /Sari/);
    assert.doesNotMatch(text, /Budi|Wulan/);
    for (const entry of table.slice(1)) assert.equal(await warning(entry).isVisible(), false, entry.seat.device);
    await facilitator().page.screenshot({ path: artifactPath('tables_differ_laptop.png') });
  });
});
