// Audio on Web Audio (audio-test page): nothing sounds before the first tap, the tap unlocks audio
// and starts the music asked for before it, effects play on top, and a clip that ends without
// looping tells the music player it stopped.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { byName, launchBrowser, startServer, waitFrames, waitForGame, waitForText, watchPage } from './support.mjs';

describe('the two audio players on Web Audio', () => {
  let server;
  let browser;
  let page;
  let watch;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = await browser.newPage();
    watch = watchPage(page, 'audio-test');
    await page.goto(server.url + '?scene=audio-test');
    await waitForGame(page);
  });

  afterEach(() => watch.check());

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const audio = () => page.evaluate(() => ({ state: Module.wabahWeb.stats.audioState(),
                                             started: [...Module.wabahWeb.stats.soundsStarted] }));
  const started = (clips) => page.waitForFunction((wanted) =>
    JSON.stringify(Module.wabahWeb.stats.soundsStarted) === JSON.stringify(wanted), clips);

  test('before any tap audio stays locked and nothing starts', async () => {
    await waitFrames(page, 5);
    assert.deepEqual(await audio(), { state: 'locked', started: [] });
    await waitForText(page, 'MusicState', 'music playing');
  });

  test('the first tap unlocks audio and starts the music asked for before it', async () => {
    await page.mouse.click(20, 400);
    await started(['main_music']);
    assert.equal((await audio()).state, 'running');
  });

  test('a one-shot plays on top; a clip that ends without looping stops the music player', async () => {
    await byName(page, 'OneShotButton').click();
    await started(['main_music', 'draw_card']);
    await byName(page, 'ShortMusicButton').click();
    await started(['main_music', 'draw_card', 'end_turn']);
    await waitForText(page, 'MusicState', 'music stopped', 5000);
  });
});
