// Both decks in a real game at one table, against a real wabah-server: the facilitator on a laptop
// and three players on a phone and two tablets. The deal reaches every page; the phone's player
// draws from the cards drawer, opens a card and discards it; a tablet's player gives it from the
// discard pile to another player; the phone's player draws on to an epidemic card and discards it,
// which puts the infection discard pile back on the deck; the players draw infection cards. After
// each step every page holds the same table and the same digest. Screenshots of a hand, the card
// panel and both discard piles on the phone and the tablet go to build/artifacts/.
//
// Every page is opened with ?debug=1, whose hook reads the table text and its digest.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { artifactPath, byName, waitFrames } from './support.mjs';
import { board, debugTableForSuite, press, seatAtTable } from './game_table.mjs';
import { sameTables as sharedSameTables, tableText } from './page_return.mjs';

const roomName = 'Meja Kartu';
const seats = [
  { nickname: 'Rani', device: 'laptop', viewport: { width: 1280, height: 720 } },
  { nickname: 'Budi', device: 'phone', viewport: { width: 390, height: 844 }, touch: true },
  { nickname: 'Sari', device: 'tablet', viewport: { width: 1024, height: 768 }, touch: true },
  { nickname: 'Wulan', device: 'tablet upright', viewport: { width: 768, height: 1024 }, touch: true },
];
const epidemics = new Set(board.playerCards.epidemics.map((card) => card.name));
// "easy" with three role players: hands of 3, 48 + 5 − 9 + 4 cards left in the deck.
const handSize = 3;
const deckAfterDeal = 48;

describe('the decks at one table', () => {
  const table = debugTableForSuite(seats);

  const player = (nickname) => table.find((entry) => entry.seat.nickname === nickname);

  // Every page's table and digest agree, on a table that passes `done`.
  const sameTables = (what, done) => sharedSameTables(table, what, done, { digests: true });

  async function screenshot(entry, what) {
    await waitFrames(entry.page, 3);
    await entry.page.screenshot({ path: artifactPath(`decks-${what}-${entry.seat.device.replace(' ', '-')}.png`) });
  }

  async function openDrawer(entry) {
    if (!(await byName(entry.page, 'HandDrawer').isVisible())) await press(entry, 'HandDrawerButton');
    await byName(entry.page, 'HandDrawer').waitFor({ state: 'visible' });
  }

  async function openCard(entry, name) {
    await press(entry, `PlayerCard:${name}`);
    await byName(entry.page, 'CardPanel').waitFor({ state: 'visible' });
    assert.equal(await byName(entry.page, 'CardPanelName').textContent(), name);
  }

  test('the deal reaches every page', async () => {
    await seatAtTable(table, roomName);
    await press(table[0], 'EndSetupButton');
    const dealt = await sameTables('after the deal', (t) => t.playerDeck.deck.length === deckAfterDeal);
    assert.deepEqual(dealt.playerDeck.hands.map((hand) => hand.length), [handSize, handSize, handSize]);
    assert.equal(dealt.infectionDeck.discard.length, 9);
    for (const hand of dealt.playerDeck.hands) for (const card of hand) assert.ok(!epidemics.has(card), card);
  });

  test('on the phone: a draw into the own hand, then a card opened and discarded', async () => {
    const phone = player('Budi');
    await openDrawer(phone);
    await press(phone, 'DrawPlayerCardButton');
    const drawn = await sameTables('after the draw', (t) => t.playerDeck.hands[0].length === handSize + 1);
    const name = drawn.playerDeck.hands[0][0];
    await byName(phone.page, `PlayerCard:${name}`).waitFor({ state: 'visible' });
    await screenshot(phone, 'hand');
    await openCard(phone, name);
    await screenshot(phone, 'card-panel');
    await press(phone, 'DiscardCardButton');
    await sameTables('after the discard', (t) => t.playerDeck.discard[0] === name && t.playerDeck.faceUp === name);
    await byName(phone.page, 'CardPanel').waitFor({ state: 'hidden' });
    await press(phone, 'OpenPlayerDiscardButton');
    await byName(phone.page, 'PlayerDiscardPanel').waitFor({ state: 'visible' });
    await screenshot(phone, 'player-discard');
    await press(phone, 'PlayerDiscardCloseButton');
  });

  test('on the tablet: the card panel, and a card given from the discard pile to another player', async () => {
    const tablet = player('Sari');
    await openDrawer(tablet);
    await screenshot(tablet, 'hand');
    const own = (JSON.parse(await tableText(tablet.page))).playerDeck.hands[1][0];
    await openCard(tablet, own);
    await screenshot(tablet, 'card-panel');
    await press(tablet, 'CardPanelCloseButton');
    await byName(tablet.page, 'CardPanel').waitFor({ state: 'hidden' });

    await press(tablet, 'OpenPlayerDiscardButton');
    await byName(tablet.page, 'PlayerDiscardPanel').waitFor({ state: 'visible' });
    await screenshot(tablet, 'player-discard');
    const { playerDeck } = JSON.parse(await tableText(tablet.page));
    const name = playerDeck.discard[0];
    await openCard(tablet, name);
    await press(tablet, 'GiveToButton2');
    await sameTables('after the gift', (t) => t.playerDeck.discard.length === 0 && t.playerDeck.hands[2].at(-1) === name);
    await press(tablet, 'PlayerDiscardCloseButton');
  });

  test('on the phone: draws on to an epidemic card; its discard puts the infection discard pile back on the deck', async () => {
    const phone = player('Budi');
    await openDrawer(phone);
    let epidemic;
    for (let draws = 0; draws < deckAfterDeal && !epidemic; draws++) {
      const before = JSON.parse(await tableText(phone.page)).playerDeck.hands[0].length;
      await press(phone, 'DrawPlayerCardButton');
      const after = await sameTables(`draw ${draws}`, (t) => t.playerDeck.hands[0].length === before + 1);
      epidemic = after.playerDeck.hands[0].find((card) => epidemics.has(card));
    }
    assert.ok(epidemic, 'no epidemic card came');
    await openCard(phone, epidemic);
    await press(phone, 'DiscardCardButton');
    const afterEpidemic = await sameTables('after the epidemic',
                                           (t) => t.playerDeck.discard[0] === epidemic && t.infectionDeck.discard.length === 0);
    assert.equal(afterEpidemic.infectionDeck.deck.length, board.cities.length);
  });

  test('infection draws from two pages; the large card and the infection discard pile on the phone and the tablet', async () => {
    const phone = player('Budi');
    const upright = player('Wulan');
    for (const entry of [upright, phone]) {
      await openDrawer(entry);
      const before = JSON.parse(await tableText(entry.page)).infectionDeck.discard.length;
      await press(entry, 'DrawInfectionCardButton');
      await sameTables('after an infection draw', (t) => t.infectionDeck.discard.length === before + 1);
    }
    const { infectionDeck } = JSON.parse(await tableText(phone.page));
    assert.equal(infectionDeck.faceUp, infectionDeck.discard.at(-1));
    for (const entry of [phone, player('Sari')]) {
      await byName(entry.page, 'InfectionShowCard').waitFor({ state: 'visible' });
      assert.equal(await byName(entry.page, 'InfectionShowName').textContent(), infectionDeck.faceUp);
      await screenshot(entry, 'infection-card');
      await press(entry, 'InfectionShowCard');
      await byName(entry.page, 'InfectionShowCard').waitFor({ state: 'hidden' });
      await openDrawer(entry);
      await press(entry, 'OpenInfectionDiscardButton');
      await byName(entry.page, 'InfectionDiscardPanel').waitFor({ state: 'visible' });
      const shown = await entry.page.locator('#ui [data-name="InfectionDiscardContent"] > *').count();
      assert.equal(shown, infectionDeck.discard.length, `${entry.seat.device} shows the pile`);
      await screenshot(entry, 'infection-discard');
      await press(entry, 'InfectionDiscardCloseButton');
    }
  });
});
