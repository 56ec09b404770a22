// The interface at every screen size a table brings, measured from the page: phones, tablets,
// laptops and a large screen, each upright and on its side. In the lobby, the waiting room and
// every state of the game scene (the bands, the drawers, the greeting, the city panel, the sound
// panel, the choice of turn, the pause, the lock panel), no control, text or picture may lie
// outside the screen or overlap another one of its layer (a card or a drawer opened over the board
// is a layer of its own, and a drawer leaves the bottom band's controls free), every text is at
// least 14 px and every control at least 44 px each way. Screenshots of each of those screens on a
// phone, a tablet and a laptop go to build/artifacts/.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { artifactPath, byName, launchBrowser, startServer, waitFrames } from './support.mjs';
import { cityOnScreen, openSeats, seatAtTable } from './game_table.mjs';


const sizes = [[360, 640], [390, 844], [768, 1024], [1024, 768], [1280, 720], [1920, 1080]]
  .flatMap(([w, h]) => [{ width: w, height: h }, { width: h, height: w }]);
const screenshotSizes = { phone: { width: 390, height: 844 }, tablet: { width: 1024, height: 768 },
                          laptop: { width: 1280, height: 720 } };

// Runs in the page: every problem of the layout as one line. The items are the shown controls
// (buttons, fields, lists, sliders), texts with something to read outside controls, and pictures
// that hold nothing else. A card opened over the board (a panel) is a layer of its own: its items
// are checked against each other and the screen, the items under it are not checked against it.
function layoutProblems() {
  const layers = ['PlayersDrawer', 'MapDrawer', 'CityPanel', 'SoundPanel', 'ChooseTurnPanel', 'ShowRoleCard', 'LockPanel', 'ConnectionLostPanel',
                  'ConnectionBackPanel', 'TablesDifferPanel', 'PauseScreen', 'MasterStatusText'];
  const notices = ['PauseScreen', 'MasterStatusText'];  // banners that take no taps
  // Veils and the frame behind a card's content are drawn under the items, not beside them.
  const veils = ['DisablerMove', 'DragOverlay', 'CityPanelFrame'];
  const shown = (el) => el.checkVisibility({ checkOpacity: true, visibilityProperty: true });
  const name = (el) => el.dataset.name ?? el.id;
  const isControl = (el) => ['BUTTON', 'INPUT', 'SELECT'].includes(el.tagName);
  const items = [];
  for (const el of document.querySelectorAll('#ui button, #ui input, #ui select, #ui .text, #ui .image')) {
    if (!shown(el) || veils.includes(el.dataset.name)) continue;
    if (!isControl(el) && el.closest('button')) continue;  // a caption is its control's
    if (isControl(el) && el.parentElement.closest('button')) continue;
    if (el.classList.contains('text') && !isControl(el) && el.textContent.trim() === '') continue;
    if (el.classList.contains('image') && !isControl(el) && el.querySelector('.text, .image, button')) continue;
    const rect = el.getBoundingClientRect();
    if (rect.width <= 1 || rect.height <= 1) continue;  // read by screen readers only
    const layer = el.closest(layers.map((n) => `[data-name="${n}"]`).join(','))?.dataset.name ?? 'screen';
    items.push({ el, rect, layer });
  }
  // Under an open card only the card is checked; the pause banner covers nothing that takes a tap.
  const cardOpen = items.some(({ layer }) => layer !== 'screen' && !notices.includes(layer));
  if (cardOpen) items.splice(0, items.length, ...items.filter(({ layer }) => layer !== 'screen'));
  const problems = [];
  const where = (r) => `(${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)})`;
  const edge = 0.5;
  for (const { el, rect } of items) {
    if (rect.left < -edge || rect.top < -edge || rect.right > innerWidth + edge || rect.bottom > innerHeight + edge) {
      problems.push(`${name(el)} ${where(rect)} lies outside the screen`);
    }
    const size = parseFloat(getComputedStyle(el).fontSize);
    if ((isControl(el) || el.classList.contains('text')) && size < 14) problems.push(`${name(el)} has ${size}px text`);
    if (isControl(el) && (rect.width < 43.5 || rect.height < 43.5)) {
      problems.push(`${name(el)} ${where(rect)} is smaller than a finger`);
    }
  }
  const controls = document.querySelector('#ui [data-name="BottomControls"]');
  for (const drawer of document.querySelectorAll('#ui [data-name$="Drawer"]')) {
    if (!shown(drawer) || !controls || !shown(controls)) continue;
    const a = drawer.getBoundingClientRect();
    const b = controls.getBoundingClientRect();
    if (a.bottom > b.top + 1) problems.push(`${name(drawer)} ${where(a)} covers the bottom band ${where(b)}`);
  }
  for (let i = 0; i < items.length; i++) {
    for (let j = i + 1; j < items.length; j++) {
      const a = items[i];
      const b = items[j];
      if (a.layer !== b.layer || a.el.contains(b.el) || b.el.contains(a.el)) continue;
      const w = Math.min(a.rect.right, b.rect.right) - Math.max(a.rect.left, b.rect.left);
      const h = Math.min(a.rect.bottom, b.rect.bottom) - Math.max(a.rect.top, b.rect.top);
      if (w > 1 && h > 1) problems.push(`${name(a.el)} ${where(a.rect)} overlaps ${name(b.el)} ${where(b.rect)}`);
    }
  }
  return problems;
}

// The layout's problems once it has settled: a loaded machine may show a frame or two laid out
// for the size before, so a problem counts only if it is still there after a few seconds of frames.
async function settledLayoutProblems(page) {
  const deadline = Date.now() + 3000;
  for (;;) {
    const problems = await page.evaluate(layoutProblems);
    if (problems.length === 0 || Date.now() > deadline) return problems;
    await waitFrames(page, 1);
  }
}

// Taps a city until its panel opens. A press that spans a frame longer than the game's drag
// time (a loaded machine) is a drag, not a tap, and a player would tap again.
async function openCityPanel(page, at) {
  for (let attempt = 0; attempt < 3; ++attempt) {
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await waitFrames(page, 1);
    await page.mouse.up();
    try {
      await byName(page, 'CityPanel').waitFor({ state: 'visible', timeout: 3000 });
      return;
    } catch {
      // tapped again below
    }
  }
  await byName(page, 'CityPanel').waitFor({ state: 'visible' });
}

describe('the interface at every screen size', () => {
  let server;
  let browser;
  let table;  // the facilitator, a phone, a tablet and three more players

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    table = await openSeats(browser, server.url, [
      { nickname: 'Rani', device: 'laptop', viewport: screenshotSizes.laptop },
      { nickname: 'Budi Santoso', device: 'phone', viewport: screenshotSizes.phone, touch: true },
      { nickname: 'Sari', device: 'tablet', viewport: screenshotSizes.tablet, touch: true },
      // A full room: the roster and the drawers at their longest.
      ...['Wulan', 'Dewi Lestari', 'Eko'].map((nickname) => ({ nickname, device: nickname, viewport: screenshotSizes.phone })),
    ]);
  });

  afterEach(() => {
    for (const { watch } of table ?? []) watch.check();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const facilitator = () => table[0];
  const phone = () => table[1];

  // The page at each size, restored to its own size afterwards; `screenshot` names the artifacts
  // taken at the phone, tablet and laptop sizes.
  async function checkEverySize(entry, what, screenshot) {
    const problems = [];
    for (const size of sizes) {
      await entry.page.setViewportSize(size);
      await waitFrames(entry.page, 2);
      for (const problem of await settledLayoutProblems(entry.page)) problems.push(`${size.width}x${size.height}: ${problem}`);
    }
    if (screenshot) {
      for (const [device, size] of Object.entries(screenshotSizes)) {
        await entry.page.setViewportSize(size);
        await waitFrames(entry.page, 3);
        await entry.page.screenshot({ path: artifactPath(`screen-${screenshot}-${device}.png`) });
      }
    }
    await entry.page.setViewportSize(entry.seat.viewport);
    await waitFrames(entry.page, 2);
    assert.deepEqual(problems, [], `${what} on the ${entry.seat.device}`);
  }

  test('the lobby: main panel, creating and joining a room', async () => {
    const { page } = phone();
    await checkEverySize(phone(), 'the main panel', 'lobby');
    await byName(page, 'OpenCreateRoomPanelButton').tap();
    await checkEverySize(phone(), 'the create-room panel', 'create-room');
    await byName(page, 'CreateRoomBackButton').tap();
    await byName(page, 'OpenJoinRoomPanelButton').tap();
    await checkEverySize(phone(), 'the join-room panel');
    await byName(page, 'JoinRoomBackButton').tap();
    await byName(page, 'MainPanel').waitFor({ state: 'visible' });
  });

  test('the waiting room, then the game scene with its greeting', async () => {
    await seatAtTable(table, 'Meja Ukuran', { startGame: false });
    await checkEverySize(facilitator(), 'the waiting room', 'waiting-room');
    await checkEverySize(phone(), 'the waiting room');
    await byName(facilitator().page, 'StartButton').click();
    for (const { page } of table) await page.waitForFunction(() => document.body.dataset.scene === '1');
    for (const entry of [facilitator(), phone()]) {
      await byName(entry.page, 'WelcomeText').waitFor({ state: 'visible' });
      await checkEverySize(entry, 'the greeting', entry === phone() ? 'greeting' : undefined);
    }
    await byName(facilitator().page, 'EndSetupButton').click();
    await byName(phone().page, 'WelcomeText').waitFor({ state: 'hidden' });
  });

  test('the game scene: the bands, each drawer and the enlarged role card', async () => {
    for (const entry of [facilitator(), phone()]) {
      await checkEverySize(entry, 'the game', entry === phone() ? 'game' : undefined);
      for (const drawer of ['PlayersDrawer', 'MapDrawer']) {
        await byName(entry.page, `${drawer}Button`).click();
        await byName(entry.page, drawer).waitFor({ state: 'visible' });
        await checkEverySize(entry, `the ${drawer}`, entry === phone() ? drawer.toLowerCase() : undefined);
        await byName(entry.page, `${drawer}CloseButton`).click();
        await byName(entry.page, drawer).waitFor({ state: 'hidden' });
      }
    }
    // The player's own role card, enlarged from the bottom band; pressing it puts it away.
    const { page } = phone();
    await byName(page, 'RoleCard').click();
    await byName(page, 'ShowRoleCard').waitFor({ state: 'visible' });
    await checkEverySize(phone(), 'the enlarged role card', 'role-card');
    await byName(page, 'ShowRoleCard').click();
    await byName(page, 'ShowRoleCard').waitFor({ state: 'hidden' });
  });


  test('the city panel, the sound panel and the choice of turn', async () => {
    const { page } = facilitator();
    const problems = [];
    for (const size of sizes) {
      await page.setViewportSize(size);
      await waitFrames(page, 2);
      await openCityPanel(page, cityOnScreen('Labuan Bajo', size));
      for (const problem of await settledLayoutProblems(page)) problems.push(`${size.width}x${size.height}: ${problem}`);
      // The camera has come to the city; closing the panel takes it back to where it was.
      await byName(page, 'CityPanelCloseButton').click();
      await byName(page, 'CityPanel').waitFor({ state: 'hidden' });
    }
    assert.deepEqual(problems, [], 'the city panel');
    for (const [device, size] of Object.entries(screenshotSizes)) {
      await page.setViewportSize(size);
      await waitFrames(page, 2);
      await openCityPanel(page, cityOnScreen('Labuan Bajo', size));
      await waitFrames(page, 3);
      await page.screenshot({ path: artifactPath(`screen-city-panel-${device}.png`) });
      await byName(page, 'CityPanelCloseButton').click();
    }
    await page.setViewportSize(facilitator().seat.viewport);

    await byName(page, 'SoundButton').click();
    await checkEverySize(facilitator(), 'the sound panel', 'sound-panel');
    await byName(page, 'SoundPanelCloseButton').click();
    await byName(page, 'PlayersDrawerButton').click();
    await byName(page, 'OpenChooseTurnButton').click();
    await checkEverySize(facilitator(), 'the choice of turn');
    await byName(page, 'ChooseTurnCloseButton').click();
    await byName(page, 'PlayersDrawerButton').click();
  });

  test('the pause banner', async () => {
    await byName(facilitator().page, 'PauseButton').click();
    for (const entry of [facilitator(), phone()]) {
      await byName(entry.page, 'PauseText').waitFor({ state: 'visible' });
      await checkEverySize(entry, 'the pause', entry === phone() ? 'pause' : undefined);
    }
    await byName(facilitator().page, 'PlayButton').click();
    await byName(phone().page, 'PauseText').waitFor({ state: 'hidden' });
  });

  test('the lock panel while a player is away, closed with the keyboard at one device for the whole table', async () => {
    await table[2].page.close();
    for (const entry of [facilitator(), phone()]) {
      await byName(entry.page, 'LockPanel').waitFor({ state: 'visible' });
      await checkEverySize(entry, 'the lock panel', entry === facilitator() ? 'lock-panel' : undefined);
    }
    // The panel has the keyboard's focus on its control and keeps it there; Enter closes it.
    const focused = () => phone().page.evaluate(() => document.activeElement?.dataset.name);
    await phone().page.waitForFunction(() => document.activeElement?.dataset.name === 'LockPanelCloseButton');
    await phone().page.keyboard.press('Tab');
    assert.equal(await focused(), 'LockPanelCloseButton');
    await phone().page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), 'LockPanelCloseButton');
    await phone().page.keyboard.press('Enter');
    for (const entry of [facilitator(), phone()]) await byName(entry.page, 'LockPanel').waitFor({ state: 'hidden' });
  });
});
