// Figures of a page's return to its room, printed as one JSON object. A game of three pages (the
// facilitator, a player, and a player whose room connection goes through a relay) on localhost:
// - back from away: the player's page is hidden, its network drops its room connection (the relay
//   closes the server's end and keeps the page's end open and silent), the room sees it drop, the
//   facilitator pauses or resumes the game meanwhile, and the page is shown again; measured in the page, from the moment it is shown to the moment it is
//   back in its room with everything it missed (median of 10). The connection test's deadline is
//   part of it: a silent connection is given up only once the deadline has passed.
// - reload: the other player's page reloads; measured from the reload to the page holding the
//   table the facilitator holds (median of 10).
// A measurement, not a test: it never fails on a figure.
//   node tests/browser/measure_page_return.mjs

import { byName, launchBrowser, startServer, waitForGame } from './support.mjs';
import { openSeats, seatAtTable } from './game_table.mjs';
import { hidePage, showPage, startRelay, tableText, untilBackWithTable } from './page_return.mjs';

const runs = 10;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
};
const round = (value) => Number(value.toFixed(1));

const server = await startServer();
const relay = await startRelay(server.url);
const browser = await launchBrowser();
try {
  const seats = [
    { nickname: 'Rani', device: 'laptop', viewport: { width: 1280, height: 720 }, address: server.url + '?debug=1' },
    { nickname: 'Budi', device: 'phone', viewport: { width: 390, height: 844 }, touch: true,
      address: server.url + '?debug=1' },
    { nickname: 'Wulan', device: 'tablet', viewport: { width: 1024, height: 768 }, touch: true,
      address: relay.url + '?debug=1' },
  ];
  const table = await openSeats(browser, server.url, seats);
  await seatAtTable(table, 'Meja Ukur');
  const [facilitator, reloading, away] = table;
  await byName(facilitator.page, 'EndSetupButton').click();

  const backFromAway = [];
  for (let run = 0; run < runs; run++) {
    await hidePage(away.page);
    relay.cutRoomConnections();
    await byName(facilitator.page, 'LockPanel').waitFor({ state: 'visible', timeout: 10000 });
    // Something to miss: the facilitator pauses the game, or lets it go on.
    if (await byName(facilitator.page, 'LockPanelCloseButton').isVisible()) {
      await byName(facilitator.page, 'LockPanelCloseButton').click();
    }
    await byName(facilitator.page, run % 2 ? 'PlayButton' : 'PauseButton').click();
    await facilitator.page.waitForFunction((paused) => JSON.parse(Module.wabahDebug.table()).clock.paused === paused,
                                           run % 2 === 0);
    await showPage(away.page);
    await away.page.waitForFunction(() => Module.wabahDebug.lastReturn().backInRoomAt !== null, null,
                                    { timeout: 15000, polling: 20 });
    await untilBackWithTable(away.page, await tableText(facilitator.page), 15000);
    const { at, backInRoomAt } = await away.page.evaluate(() => Module.wabahDebug.lastReturn());
    backFromAway.push(backInRoomAt - at);
    await byName(facilitator.page, 'LockPanel').waitFor({ state: 'hidden', timeout: 10000 });
  }

  const reload = [];
  for (let run = 0; run < runs; run++) {
    const held = await tableText(facilitator.page);
    const start = Date.now();
    await reloading.page.reload();
    await waitForGame(reloading.page);
    await untilBackWithTable(reloading.page, held, 15000);
    reload.push(Date.now() - start);
    await byName(facilitator.page, 'LockPanel').waitFor({ state: 'hidden', timeout: 10000 });
  }

  console.log(JSON.stringify({
    backFromAwayWithDroppedConnection: { medianMs: round(median(backFromAway)), runsMs: backFromAway.map(round),
                                         connectionTestDeadlineMs: 1000 },
    reloadBackInSeat: { medianMs: round(median(reload)), runsMs: reload.map(round) },
  }));
} finally {
  await browser.close();
  await relay.stop();
  await server.stop();
}
