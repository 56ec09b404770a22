// Input on a phone-sized touch page (touch-test scene, device pixel ratio 2): a tap through touch
// events reaches the board object's tap handler at the right place (in CSS pixels, whatever the
// pixel ratio), a two-finger pinch and the wheel change the camera's size, keys reach the axes, and the pointer over an interface element
// is told apart from the pointer over the board.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { byName, launchBrowser, startServer, waitFrames, waitForGame, waitForText, watchPage } from './support.mjs';

const width = 390;
const height = 844;
// The target: a circle of radius 1.5 world units at the centre, the camera showing 10 units of
// height, so 1.5 * 84.4 = 126.6 CSS pixels.
const centre = { x: width / 2, y: height / 2 };
const radius = 1.5 * (height / 10);

describe('touch, wheel and keys on the board', () => {
  let server;
  let browser;
  let page;
  let touch;
  let watch;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 2, hasTouch: true,
                                               isMobile: true });
    page = await context.newPage();
    watch = watchPage(page, 'touch-test');
    await page.goto(server.url + '?scene=touch-test');
    await waitForGame(page);
    touch = await context.newCDPSession(page);
  });

  afterEach(() => watch.check());

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const text = (name) => byName(page, name).textContent();
  const cameraSize = async () => Number((await text('CameraSize')).replace('Camera size: ', ''));
  // Each step in its own frame, as fingers move on a real screen.
  async function touches(type, points) {
    await touch.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    await waitFrames(page, 1);
  }
  async function tapAt(x, y) {
    await touches('touchStart', [{ x, y, id: 1 }]);
    await touches('touchEnd', []);
  }

  test('a tap inside the tap shape reaches the handler; one just outside does not', async () => {
    await tapAt(centre.x + radius - 12, centre.y);
    await waitForText(page, 'TapCount', 'Taps: 1');
    await tapAt(centre.x, centre.y + radius + 12);
    await waitFrames(page, 2);
    await waitForText(page, 'TapCount', 'Taps: 1');
    await tapAt(centre.x, centre.y - radius + 12);
    await waitForText(page, 'TapCount', 'Taps: 2');
  });

  test('two fingers moving apart zoom in, moving together zoom out', async () => {
    assert.equal(await cameraSize(), 5);
    const at = (spread) => [{ x: centre.x - spread, y: centre.y, id: 1 }, { x: centre.x + spread, y: centre.y, id: 2 }];
    await touches('touchStart', at(50));
    for (const spread of [60, 75, 90, 100]) await touches('touchMove', at(spread));
    await touches('touchEnd', []);
    // Twice the distance: half the size.
    assert.ok(Math.abs((await cameraSize()) - 2.5) < 0.02, await text('CameraSize'));

    await touches('touchStart', at(100));
    for (const spread of [80, 60, 50]) await touches('touchMove', at(spread));
    await touches('touchEnd', []);
    assert.ok(Math.abs((await cameraSize()) - 5) < 0.02, await text('CameraSize'));
  });

  test('the wheel turned away from the user zooms in, turned back the same amount zooms back out', async () => {
    const before = await cameraSize();
    await page.mouse.move(centre.x, centre.y);
    await page.mouse.wheel(0, -100);
    await waitFrames(page, 2);
    const zoomed = await cameraSize();
    assert.ok(zoomed < before && zoomed >= before * 0.9 * 0.9, await text('CameraSize'));
    await page.mouse.wheel(0, 100);
    await waitFrames(page, 2);
    assert.ok(Math.abs((await cameraSize()) - before) < 0.02, await text('CameraSize'));
  });

  test('arrow keys and WASD reach the axes while held', async () => {
    await page.keyboard.down('ArrowRight');
    await page.keyboard.down('KeyS');
    await waitFrames(page, 2);
    await waitForText(page, 'Axes', 'Axes: 1 -1');
    await page.keyboard.up('ArrowRight');
    await page.keyboard.up('KeyS');
    await waitFrames(page, 2);
    await waitForText(page, 'Axes', 'Axes: 0 0');
  });

  test('the pointer over a text of the interface is over the interface; over the board it is not', async () => {
    const box = await byName(page, 'TapCount').boundingBox();
    await page.mouse.move(box.x + 5, box.y + box.height / 2);
    await waitFrames(page, 2);
    await waitForText(page, 'OverUi', 'Over UI: yes');
    await page.mouse.move(centre.x, centre.y + 200);
    await waitFrames(page, 2);
    await waitForText(page, 'OverUi', 'Over UI: no');
  });

  test('changes of the interface leave the board as drawn; a change of the camera redraws it', async () => {
    const draws = () => page.evaluate(() => Module.wabahWeb.stats.boardDraws);
    await waitFrames(page, 3);
    const before = await draws();
    await tapAt(centre.x, centre.y);
    await page.mouse.move(centre.x, centre.y + 300);
    await waitFrames(page, 3);
    assert.equal(await draws(), before);
    await page.mouse.wheel(0, -100);
    await waitFrames(page, 3);
    assert.ok((await draws()) > before);
  });
});
