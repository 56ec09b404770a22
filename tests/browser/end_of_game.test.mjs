// A game played to its end on four pages against a real wabah-server: the facilitator on a laptop
// moves the outbreak track to its last level and completes the four researches, the player of the
// turn on a phone ends the turn, and every page shows both end screens (the defeat over the
// victory) with the same play time and holds the same table. Screenshots of both screens on the
// phone and the laptop go to build/artifacts/.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { artifactPath, byName, waitFrames } from './support.mjs';
import { board, debugTableForSuite, press, seatAtTable, tapAt, worldOnScreen } from './game_table.mjs';
import { sameTables } from './page_return.mjs';

const seats = [
  { nickname: 'Rani', device: 'laptop', viewport: { width: 1280, height: 720 } },
  { nickname: 'Budi', device: 'phone', viewport: { width: 390, height: 844 }, touch: true },
  { nickname: 'Sari', device: 'tablet', viewport: { width: 1024, height: 768 }, touch: true },
  { nickname: 'Wulan', device: 'tablet upright', viewport: { width: 768, height: 1024 }, touch: true },
];

describe('a game played to its end', () => {
  const table = debugTableForSuite(seats);

  const facilitator = () => table[0];
  const phone = () => table[1];

  const agree = (what, done) => sameTables(table, what, done);

  async function screenshot(entry, what) {
    await waitFrames(entry.page, 2);
    await entry.page.screenshot({ path: artifactPath(`end-${what}-${entry.seat.device}.png`) });
  }

  test('the game starts on four pages', async () => {
    await seatAtTable(table, 'Meja Akhir');
    await press(facilitator(), 'EndSetupButton');
    await agree('after Play', (t) => t.clock.isAlreadyEndSetup);
  });

  test('the facilitator moves the outbreak track to its last level and completes the researches', async () => {
    const laptop = facilitator();
    for (let level = 1; level <= 8; ++level) {
      await tapAt(laptop, worldOnScreen(board.outbreakTrack.levels[level].position, laptop.seat.viewport));
      await agree(`outbreak level ${level}`, (t) => t.endOfGame.outbreakLevel === level);
    }
    const markers = board.research.map((r) => worldOnScreen(r.position, laptop.seat.viewport));
    await tapAt(laptop, markers[1]);
    await byName(laptop.page, 'ResearchPanel').waitFor({ state: 'visible' });
    for (const colour of ['Yellow', 'Red', 'Blue', 'Black']) await press(laptop, `CompleteResearch${colour}Button`);
    await agree('four researches', (t) => t.endOfGame.totalResearch === 4);
    await press(laptop, 'ResearchPanelCloseButton');
  });

  test('the end of the turn ends the game on every page with the facilitator\'s time', async () => {
    await press(phone(), 'NextTurnButton');
    await agree('the end', (t) => t.endOfGame.lost && t.endOfGame.won);
    const durations = [];
    for (const { page } of table) {
      await byName(page, 'LoseScreen').waitFor({ state: 'visible' });
      await byName(page, 'WinScreen').waitFor({ state: 'attached' });
      durations.push(await byName(page, 'LoseDurationText').innerText());
    }
    assert.ok(durations.every((d) => d === durations[0] && /^\(durasi \d\d:\d\d:\d\d\)$/.test(d)), durations.join(', '));
    for (const entry of [phone(), facilitator()]) await screenshot(entry, 'defeat');
    // Behind the defeat the victory is there too.
    for (const entry of [phone(), facilitator()]) {
      await press(entry, 'LoseCloseButton');
      await byName(entry.page, 'WinScreen').waitFor({ state: 'visible' });
      await screenshot(entry, 'victory');
    }
  });
});
