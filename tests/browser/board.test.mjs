// The pieces of the board in a real game at one table, against a real wabah-server: the facilitator
// on a laptop and three players on a phone and two tablets. On the phone the player of the turn
// visits a city, builds a hospital there, puts water tokens and the prevention token into a region
// and builds a rail lane, each by tapping the board and pressing the panel's controls; after each,
// every page holds the same table and the same digest. Then the tablet's player opens the three
// panels. Screenshots of each panel on the phone and the tablet go to build/artifacts/.
//
// Every page is opened with ?debug=1, whose hook reads the table text and its digest.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { artifactPath, byName, waitFrames } from './support.mjs';
import { board, cityOnScreen, debugTableForSuite, lonLatOnScreen, press, seatAtTable, tapAt } from './game_table.mjs';
import { sameTables } from './page_return.mjs';

const roomName = 'Meja Papan';
const seats = [
  { nickname: 'Rani', device: 'laptop', viewport: { width: 1280, height: 720 } },
  { nickname: 'Budi', device: 'phone', viewport: { width: 390, height: 844 }, touch: true },
  { nickname: 'Sari', device: 'tablet', viewport: { width: 1024, height: 768 }, touch: true },
  { nickname: 'Wulan', device: 'tablet upright', viewport: { width: 768, height: 1024 }, touch: true },
];
// The camera's size after the menu's zoom-in control: the pieces are then large enough for a finger.
const zoomedSize = 8;
const cityName = 'Cirebon';
const cityId = board.cities.findIndex((c) => c.cityName === cityName);
const regionName = 'Jawa';
const regionId = board.regions.findIndex((r) => r.name === regionName);
const lane = ['Semarang', 'Surabaya'];
const laneId = board.lanes.list.findIndex(([a, b]) => a === lane[0] && b === lane[1]);

describe('the pieces of the board at one table', () => {
  const table = debugTableForSuite(seats);

  const facilitator = () => table[0];
  const player = (nickname) => table.find((entry) => entry.seat.nickname === nickname);

  // Every page's table and digest agree, on a table that passes `done`.
  const agree = (what, done) => sameTables(table, what, done, { digests: true });

  async function zoomIn(entry) {
    await press(entry, 'MapDrawerButton');
    await press(entry, 'ZoomInButton');
    await press(entry, 'MapDrawerButton');
    await byName(entry.page, 'MapDrawer').waitFor({ state: 'hidden' });
    await waitFrames(entry.page, 2);
  }

  // Where the entry's page shows each piece, its camera zoomed in at its start position.
  const cityAt = (entry) => cityOnScreen(cityName, entry.seat.viewport, zoomedSize);
  const regionAt = (entry) => lonLatOnScreen(board.regions[regionId].purifyWaterLonLat, entry.seat.viewport, zoomedSize);
  function laneAt(entry) {
    const [a, b] = lane.map((name) => cityOnScreen(name, entry.seat.viewport, zoomedSize));
    return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  }

  async function open(entry, at, panel) {
    await tapAt(entry, at(entry));
    await byName(entry.page, panel).waitFor({ state: 'visible', timeout: 5000 });
  }

  async function screenshot(entry, what) {
    await waitFrames(entry.page, 2);
    await entry.page.screenshot({ path: artifactPath(`board-${what}-${entry.seat.device.replace(' ', '-')}.png`) });
  }

  test('the game starts on four pages', async () => {
    await seatAtTable(table, roomName);
    await press(facilitator(), 'EndSetupButton');
    await agree('after Play', (t) => t.clock.isAlreadyEndSetup && t.turn.currentPlayerTurn === 0);
  });

  test('on the phone: a visit and a hospital from the city panel', async () => {
    const phone = player('Budi');
    await zoomIn(phone);
    await open(phone, cityAt, 'CityPanel');
    await press(phone, 'VisitCityButton');
    await agree('after the visit', (t) => t.board.pawnCities[0] === cityId);
    await press(phone, 'HospitalButton');
    await agree('after the hospital', (t) => t.cities[cityId].hospital && t.board.hospitals[2] === cityId);
    await screenshot(phone, 'city-panel');
    await press(phone, 'CityPanelCloseButton');
    await byName(phone.page, 'CityPanel').waitFor({ state: 'hidden' });
  });

  test('on the phone: two water tokens and the prevention token into a region', async () => {
    const phone = player('Budi');
    await open(phone, regionAt, 'RegionPanel');
    assert.match(await byName(phone.page, 'RegionPanelName').innerText(), new RegExp(regionName));
    await press(phone, 'AddWaterButton');
    await press(phone, 'AddWaterButton');
    await agree('after two water tokens',
                     (t) => t.board.regionWater[regionId] === 2 && t.supplies.amountWaterToken === board.supplies.amountWaterToken - 2);
    await press(phone, 'AddPreventionTokenButton');
    await agree('after the prevention token', (t) => t.board.preventionToken === regionId);
    await screenshot(phone, 'region-panel');
    await press(phone, 'RegionPanelCloseButton');
    await byName(phone.page, 'RegionPanel').waitFor({ state: 'hidden' });
  });

  test('on the phone: a rail lane built', async () => {
    const phone = player('Budi');
    await open(phone, laneAt, 'LanePanel');
    await press(phone, 'BuildLaneButton');
    await agree('after the lane', (t) => t.board.builtLanes.includes(laneId) &&
                                              t.supplies.amountRail === board.supplies.amountRail - 1);
    await screenshot(phone, 'lane-panel');
    await press(phone, 'LanePanelCloseButton');
    await byName(phone.page, 'LanePanel').waitFor({ state: 'hidden' });
    await press(phone, 'NextTurnButton');
    await agree('after the end of the turn', (t) => t.turn.currentPlayerTurn === 1);
  });

  test('on the tablet: the three panels of the next player show the same pieces', async () => {
    const tablet = player('Sari');
    await zoomIn(tablet);
    for (const [at, panel, close, what] of [[cityAt, 'CityPanel', 'CityPanelCloseButton', 'city-panel'],
                                             [regionAt, 'RegionPanel', 'RegionPanelCloseButton', 'region-panel'],
                                             [laneAt, 'LanePanel', 'LanePanelCloseButton', 'lane-panel']]) {
      await open(tablet, at, panel);
      await screenshot(tablet, what);
      await press(tablet, close);
      await byName(tablet.page, panel).waitFor({ state: 'hidden' });
    }
    assert.equal(await byName(tablet.page, 'RegionWaterCount').innerText(), '2');
    await agree('at the end', () => true);
  });
});
