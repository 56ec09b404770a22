// Figures of the web client, printed as one JSON object: its download size (wasm, js, css; raw and
// gzip -9), the time from navigation to the lobby's main panel on localhost (median of 5 fresh
// pages), and the cost of one board frame with every object drawn (the draw-bench page: 1000
// sprites and 200 board texts, redrawn every frame), and the cost of one frame of the real game
// scene that redraws the whole board (a laptop-sized page at the camera's start, where every city
// is on screen: performance.now() around one game frame forced to redraw by the zoom buttons, median
// of 20, beside the board drawing's own share). A measurement, not a test: it never fails on a
// figure.
//   node tests/browser/measure_web_client.mjs

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchBrowser, startServer, waitFrames, waitForGame, webDist } from './support.mjs';
import { openSeats, seatAtTable } from './game_table.mjs';

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const round = (value, digits = 2) => Number(value.toFixed(digits));

function downloadSize() {
  const groups = { wasm: ['wabah.wasm'], js: ['wabah.js', 'boot.js'], css: ['style.css'], html: ['index.html'] };
  const sizes = {};
  let raw = 0;
  let gzip = 0;
  for (const [group, files] of Object.entries(groups)) {
    const bytes = files.map((file) => readFileSync(path.join(webDist, file)));
    const groupRaw = bytes.reduce((sum, b) => sum + b.length, 0);
    const groupGzip = bytes.reduce((sum, b) => sum + gzipSync(b, { level: 9 }).length, 0);
    sizes[group] = { raw: groupRaw, gzip: groupGzip };
    raw += groupRaw;
    gzip += groupGzip;
  }
  sizes.total = { raw, gzip };
  return sizes;
}

async function navigationToLobby(browser, url, runs = 5) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    await page.goto(url);
    // Checked at every animation frame; performance.now() counts from the navigation's start.
    const shown = await page.waitForFunction(() => {
      const panel = document.querySelector('#ui [data-name="MainPanel"]');
      return panel !== null && panel.checkVisibility() ? performance.now() : false;
    }, null, { polling: 'raf', timeout: 15000 });
    times.push(await shown.jsonValue());
    await context.close();
  }
  return { medianMs: round(median(times), 1), runsMs: times.map((t) => round(t, 1)) };
}

async function boardFrame(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 });
  await page.goto(url + '?scene=draw-bench');
  await waitForGame(page);
  await waitFrames(page, 30);
  await page.evaluate(() => { Module.wabahWeb.stats.boardDrawMs.length = 0; });
  await waitFrames(page, 300);
  const stats = await page.evaluate(() => ({ ...Module.wabahWeb.stats, boardDrawMs: [...Module.wabahWeb.stats.boardDrawMs] }));
  await page.close();
  const draws = stats.boardDrawMs;
  return { objectsDrawn: stats.boardObjectsDrawn, frames: draws.length, medianMs: round(median(draws), 3),
           p95Ms: round([...draws].sort((a, b) => a - b)[Math.floor(draws.length * 0.95)], 3) };
}

async function gameSceneBoardFrame(browser, url, runs = 20) {
  const seats = ['Rani', 'Budi', 'Sari'].map((nickname) => ({ nickname, device: nickname,
                                                               viewport: { width: 1280, height: 720 } }));
  const opened = await openSeats(browser, url, seats);
  await seatAtTable(opened, 'Meja Ukur');
  const { page } = opened[0];
  await waitFrames(page, 30);
  // Each run: the camera zoomed in for a frame and back out to the whole board, so the board must
  // be drawn again, then one game frame run at once and timed around; the game's own loop goes on
  // between runs. (A pan step would not do: at the start size the pan bounds hold the camera at
  // the centre, so it ends each frame where it was.)
  const frames = await page.evaluate(async (count) => {
    const stats = Module.wabahWeb.stats;
    const nextAnimationFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const press = (name) => document.querySelector(`#ui [data-name="${name}"]`).click();
    const results = [];
    // The zoom controls are in the menu drawer.
    press('MapDrawerButton');
    await nextAnimationFrame();
    for (let i = 0; i < count; i++) {
      press('ZoomInButton');
      await nextAnimationFrame();
      await nextAnimationFrame();
      press('ZoomOutButton');
      const draws = stats.boardDraws;
      const start = performance.now();
      Module.wabahTick(start);
      const frameMs = performance.now() - start;
      if (stats.boardDraws !== draws + 1) throw new Error('the zoom did not redraw the board');
      results.push({ frameMs, boardDrawMs: stats.boardDrawMs[stats.boardDrawMs.length - 1],
                     objectsDrawn: stats.boardObjectsDrawn });
    }
    return results;
  }, runs);
  await Promise.all(opened.map(({ page: p }) => p.context().close()));
  return { objectsDrawn: frames[frames.length - 1].objectsDrawn, runs: frames.length,
           frameMedianMs: round(median(frames.map((f) => f.frameMs)), 3),
           boardDrawMedianMs: round(median(frames.map((f) => f.boardDrawMs)), 3),
           frameMaxMs: round(Math.max(...frames.map((f) => f.frameMs)), 3) };
}

const server = await startServer();
const browser = await launchBrowser();
try {
  const figures = {
    downloadBytes: downloadSize(),
    navigationToLobbyMainPanel: await navigationToLobby(browser, server.url),
    boardFrame: await boardFrame(browser, server.url),
    gameSceneBoardFrame: await gameSceneBoardFrame(browser, server.url),
  };
  console.log(JSON.stringify(figures, null, 2));
} finally {
  await browser.close();
  await server.stop();
}
