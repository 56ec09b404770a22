// A game at one table against a real wabah-server: the facilitator on a laptop and four players
// on two phones, a tablet and a tablet held upright come through the lobby into the game scene.
// The facilitator presses Play and the clock runs everywhere; each player ends their turn in the
// order the game gives, and every page follows whose turn it is in the same banner; a waiting
// player's board takes no taps, the facilitator and the player whose turn it is tap the same city
// on the board and put a yellow cube on it at the same moment, the facilitator takes one off
// again, and every page ends with the same counts, supplies and turn; the facilitator gives the
// turn to a chosen player and pauses the clock for everyone; every page has played the game's
// music and effects. The phone and the tablet save screenshots of the board under build/artifacts/.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { after, afterEach, before, describe, test } from 'node:test';
import { artifactPath, byName, launchBrowser, startServer, waitFrames, webDist } from './support.mjs';
import { board, cityOnScreen, openSeats, press, seatAtTable, tapAt } from './game_table.mjs';

const assets = JSON.parse(readFileSync(path.join(webDist, 'assets.json'), 'utf8'));
// The pictures a turn indicator shows while its player holds the turn, as the page names them.
const activeIndicatorFiles = board.roles.map(
  (role) => `pictures/${encodeURIComponent(assets.pictures[role.indicatorActivePicture])}"`);

const roomName = 'Meja Nusantara';
const seats = [
  { nickname: 'Rani', device: 'laptop', viewport: { width: 1280, height: 720 } },
  { nickname: 'Budi', device: 'phone', viewport: { width: 390, height: 844 }, touch: true },
  { nickname: 'Sari', device: 'tablet', viewport: { width: 1024, height: 768 }, touch: true },
  { nickname: 'Wulan', device: 'tablet upright', viewport: { width: 768, height: 1024 }, touch: true },
  { nickname: 'Dewi', device: 'small phone', viewport: { width: 360, height: 640 }, touch: true },
];
// On screen on every page at the camera's start, with no other city or pawn close to it.
const cityName = 'Labuan Bajo';


// What a page shows of the table: the turn indices whose indicator is lit (a phone keeps them in
// its top band too), the turn banner and whether it marks the turn as this player's, whether
// moves are blocked and the end-of-turn control shown, the clock, the supplies (yellow, black,
// blue, red), and the city panel's name and yellow count.
function tableView(page) {
  return page.evaluate((activeFiles) => {
    const el = (name) => document.querySelector(`#ui [data-name="${name}"]`);
    const shown = (name) => el(name)?.checkVisibility() ?? false;
    const text = (name) => el(name)?.textContent ?? null;
    const turn = [];
    for (let k = 0; k < 6; k++) {
      const indicator = el(`TurnIndicator${k}`);
      if (shown(`TurnIndicator${k}`) && activeFiles.some((file) => indicator.style.backgroundImage.includes(file))) {
        turn.push(k);
      }
    }
    return {
      turn,
      banner: shown('TurnBannerText') ? text('TurnBannerText') : null,
      yourTurn: shown('YourTurnText'),
      blocked: shown('DisablerMove'),
      endTurnShown: shown('NextTurnButton'),
      clock: text('GameTimeText'),
      supplies: ['YellowSupplyText', 'BlackSupplyText', 'BlueSupplyText', 'RedSupplyText'].map(text),
      panel: { shown: shown('CityPanel'), city: text('CityPanelName'), yellow: text('CityPanelYellowCount') },
    };
  }, activeIndicatorFiles);
}

// Reads `read()` until it equals `expected`; on time-out the assertion shows the difference.
async function until(read, expected, what, timeout = 5000) {
  const deadline = Date.now() + timeout;
  let actual;
  for (;;) {
    actual = await read();
    if (isDeepStrictEqual(actual, expected) || Date.now() > deadline) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(actual, expected, what);
}

// Until `pick` of what the page of `entry` shows equals `expected`.
async function untilShown(entry, pick, expected) {
  await until(async () => pick(await tableView(entry.page)), expected, `${entry.seat.device} (${entry.seat.nickname})`);
}

describe('a game at one table: facilitator and four players', () => {
  let server;
  let browser;
  let table;  // [{ seat, page, watch }]: the facilitator first, then the players in the order they joined

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    table = await openSeats(browser, server.url, seats);
  });

  afterEach(() => {
    for (const { watch } of table ?? []) watch.check();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const facilitator = () => table[0];
  const players = () => table.slice(1);

  // What the page shows at a point: 'board' for the board, else the data-name of the element.
  const underPoint = (entry, { x, y }) => entry.page.evaluate(([px, py]) => {
    const el = document.elementFromPoint(px, py);
    return el?.id === 'board' ? 'board' : el?.dataset.name ?? el?.id ?? null;
  }, [x, y]);

  // A tap on the city on the board; the city panel then opens on the city.
  async function tapCity(entry, name) {
    const at = cityOnScreen(name, entry.seat.viewport);
    assert.equal(await underPoint(entry, at), 'board', `${entry.seat.device}: the interface covers ${name} at (${at.x}, ${at.y})`);
    await tapAt(entry, at);
    await untilShown(entry, (view) => [view.panel.shown, view.panel.city], [true, name]);
  }

  test('through the lobby into the game: every page seats the players in the order they joined', async () => {
    await seatAtTable(table, roomName);
    // The roster names the role players by nickname on request (a control of the players' drawer),
    // with their turn numbers.
    await Promise.all(table.map(async (entry) => {
      await press(entry, 'PlayersDrawerButton');
      await press(entry, 'RoleToNickButton');
      await press(entry, 'PlayersDrawerButton');
      await byName(entry.page, 'PlayersDrawer').waitFor({ state: 'hidden' });
    }));
    const expected = players().map(({ seat }, k) => `P${k + 1} ${seat.nickname}`);
    for (const entry of table) {
      const labels = () => entry.page.$$eval('#ui [data-name^="RoleLabel"]', (found) =>
        found.filter((el) => el.checkVisibility()).map((el) => el.textContent));
      await until(labels, expected, entry.seat.device);
      await untilShown(entry, (view) => view.turn, [0]);
    }
  });

  test('the facilitator presses Play: the clock, still at zero until then, runs on every page', async () => {
    await waitFrames(facilitator().page, 30);
    for (const entry of table) await untilShown(entry, (view) => view.clock, '00:00:00');
    // Play is the facilitator's alone.
    for (const entry of players()) {
      assert.equal(await byName(entry.page, 'EndSetupButton').isVisible(), false, entry.seat.device);
    }
    await press(facilitator(), 'EndSetupButton');
    for (const entry of table) {
      await untilShown(entry, (view) => /^\d\d:\d\d:\d\d$/.test(view.clock) && view.clock !== '00:00:00', true);
      for (const name of ['EndButton', 'EndSetupButton', 'WelcomeText']) {
        assert.equal(await byName(entry.page, name).isVisible(), false, `${entry.seat.device}: ${name}`);
      }
    }
  });

  // Turn index k belongs to the k-th player to join; only that player's page lets them move, and
  // it shows them the control that ends their turn.
  // Every page names the player of the turn in the same banner; only that player's own page
  // marks the turn as theirs.
  async function everyPageShowsTurn(turn) {
    await untilShown(facilitator(), (view) => [view.turn, view.blocked, view.yourTurn], [[turn], false, false]);
    const { banner } = await tableView(facilitator().page);
    assert.match(banner, new RegExp(`^Giliran: ${players()[turn].seat.nickname} \\(\\S.*\\)$`));
    for (const [k, entry] of players().entries()) {
      if (k === turn) {
        await untilShown(entry, (view) => [view.turn, view.banner, view.yourTurn, view.blocked, view.endTurnShown],
                         [[turn], banner, true, false, true]);
      } else {
        await untilShown(entry, (view) => [view.turn, view.banner, view.yourTurn, view.blocked],
                         [[turn], banner, false, true]);
      }
    }
  }

  test('each player ends their turn in turn: it passes 0, 1, 2, 3, 0 and every page follows', async () => {
    let turn = 0;
    await everyPageShowsTurn(turn);
    for (let ended = 0; ended < 4; ended++) {
      await press(players()[turn], 'NextTurnButton');
      turn = (turn + 1) % players().length;
      await everyPageShowsTurn(turn);
    }
  });

  // Checked with the interface at its fullest: once the wait after an end of turn is over, every
  // page shows the end-turn control. A waiting player's board lies under the overlay that blocks
  // moves, all of it: there every city is covered by that overlay and by nothing else.
  test('where a player may act the interface leaves every city shown free to tap; elsewhere the overlay covers them', async () => {
    for (const entry of table) {
      await untilShown(entry, (view) => view.endTurnShown, true);
      const { blocked } = await tableView(entry.page);
      const { width, height } = entry.seat.viewport;
      const shownCities = board.cities
        .map((city) => ({ name: city.cityName, ...cityOnScreen(city.cityName, entry.seat.viewport) }))
        .filter(({ x, y }) => x >= 8 && x <= width - 8 && y >= 8 && y <= height - 8);
      assert.ok(shownCities.length >= 10, `${entry.seat.device} shows ${shownCities.length} cities`);
      const expected = blocked ? 'DisablerMove' : 'board';
      const covered = [];
      for (const city of shownCities) {
        const under = await underPoint(entry, city);
        if (under !== expected) covered.push(`${city.name} at (${Math.round(city.x)}, ${Math.round(city.y)}) under ${under}`);
      }
      assert.deepEqual(covered, [], `${entry.seat.device}: cities not under ${expected}`);
    }
  });

  test('a waiting player cannot open a city; the facilitator and the player of the turn put a yellow cube on it at once, the facilitator takes one off: all agree', async () => {
    const [phone, tablet] = players();
    const { turn } = await tableView(facilitator().page);
    assert.equal(turn.length, 1, `the facilitator shows the turn of ${JSON.stringify(turn)}`);
    const mover = players()[turn[0]];
    const waiting = players().find((entry) => entry !== mover);
    // The first infections have taken cubes from the supplies and may have put some on the city.
    const before = (await tableView(facilitator().page)).supplies;
    const supplies = (yellow) => [String(yellow), ...before.slice(1)];
    const yellowSupply = Number(before[0]);
    const agreed = (yellow, cubes) => ({ turn, supplies: supplies(yellow), yellow: String(cubes) });
    const pickAgreed = (view) => ({ turn: view.turn, supplies: view.supplies, yellow: view.panel.yellow });

    // The waiting player's finger lands on the overlay, and the board takes no tap from it.
    const waitingAt = cityOnScreen(cityName, waiting.seat.viewport);
    await untilShown(waiting, (view) => view.blocked, true);
    assert.equal(await underPoint(waiting, waitingAt), 'DisablerMove', waiting.seat.device);
    await tapAt(waiting, waitingAt);
    await waitFrames(waiting.page, 10);
    assert.deepEqual((await tableView(waiting.page)).panel.shown, false, `${waiting.seat.device} opened the city panel`);

    const adders = [facilitator(), mover];
    for (const entry of adders) {
      await tapCity(entry, cityName);
      await untilShown(entry, (view) => view.panel.shown, true);
    }
    const cubes = Number((await tableView(facilitator().page)).panel.yellow);
    await Promise.all(adders.map((entry) => press(entry, 'YellowPlusButton')));
    for (const entry of table) await untilShown(entry, pickAgreed, agreed(yellowSupply - 2, cubes + 2));

    // Each page takes a cube off by its own count of the city: all show one less only if all held two more.
    await untilShown(facilitator(), (view) => [view.panel.shown, view.panel.yellow], [true, String(cubes + 2)]);
    await press(facilitator(), 'YellowMinusButton');
    for (const entry of table) await untilShown(entry, pickAgreed, agreed(yellowSupply - 1, cubes + 1));

    for (const [entry, file] of [[phone, 'game_phone.png'], [tablet, 'game_tablet.png']]) {
      if ((await tableView(entry.page)).panel.shown) await press(entry, 'CityPanelCloseButton');
      await untilShown(entry, (view) => view.panel.shown, false);
      await waitFrames(entry.page, 5);
      await entry.page.screenshot({ path: artifactPath(file) });
    }
  });

  test('the facilitator gives the turn to a chosen player, then pauses and resumes the clock: every page follows', async () => {
    for (const entry of players()) {
      await press(entry, 'PlayersDrawerButton');
      assert.equal(await byName(entry.page, 'OpenChooseTurnButton').isVisible(), false,
                   `${entry.seat.device}: the choice of turn is the facilitator's`);
      await press(entry, 'PlayersDrawerButton');
    }
    const chosen = 2;
    await press(facilitator(), 'PlayersDrawerButton');
    await press(facilitator(), 'OpenChooseTurnButton');
    await press(facilitator(), `ChooseTurnButton${chosen}`);
    await everyPageShowsTurn(chosen);
    await press(facilitator(), 'ChooseTurnCloseButton');
    await press(facilitator(), 'PlayersDrawerButton');

    await press(facilitator(), 'PauseButton');
    const clocks = [];
    for (const entry of table) {
      await byName(entry.page, 'PauseText').waitFor({ state: 'visible' });
      clocks.push((await tableView(entry.page)).clock);
    }
    await waitFrames(facilitator().page, 70);
    for (const [i, entry] of table.entries()) {
      assert.equal((await tableView(entry.page)).clock, clocks[i], `${entry.seat.device}: the clock runs in the pause`);
    }
    await press(facilitator(), 'PlayButton');
    for (const entry of table) await byName(entry.page, 'PauseScreen').waitFor({ state: 'hidden' });
  });

  // Every page has been tapped by now, which unlocks its audio: each plays the background music,
  // the effects of the ends of turn and of the cubes, and each player heard the music of their own
  // turn. A clip with no sound of the page behind it fails the test as a console error. The sound
  // panel's controls set what the page's players sound at.
  test('every page plays the game\'s music and effects at the volumes of its sound panel', async () => {
    for (const [i, entry] of table.entries()) {
      const { started, missing } = await entry.page.evaluate(() => ({
        started: [...new Set(Module.wabahWeb.stats.soundsStarted)],
        missing: Module.wabahWeb.stats.soundsMissing,
      }));
      const expected = ['main_music', 'end_turn', 'stack_cube', ...(i === 0 ? [] : ['move_wait'])];
      assert.deepEqual(expected.filter((clip) => !started.includes(clip)), [], `${entry.seat.device} played ${started}`);
      assert.deepEqual(missing, [], entry.seat.device);
    }
    const phone = players()[0];
    const volumes = () => phone.page.evaluate(() => Module.wabahWeb.stats.volumes());
    await press(phone, 'SoundButton');
    await press(phone, 'MuteMusicButton');
    await until(volumes, [0, 1], 'music muted');
    await press(phone, 'MuteSfxButton');
    await press(phone, 'UnmuteMusicButton');
    await until(volumes, [1, 0], 'effects muted, music back');
    await press(phone, 'UnmuteSfxButton');
    await press(phone, 'SoundPanelCloseButton');
    await until(volumes, [1, 1], 'both back');
  });
});
