// What the browser tests share: the real wabah-server serving the built web client on 127.0.0.1,
// Debian's chromium through playwright-core, and a page watcher that fails a test on any console
// error or uncaught exception of the page.

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

export const webDist = process.env.WABAH_WEB_DIST || path.join(repository, 'build', 'web', 'dist');
export const serverBinary = process.env.WABAH_SERVER_BINARY || path.join(repository, 'build', 'native', 'wabah-server');
export const artifacts = process.env.WABAH_ARTIFACTS || path.join(repository, 'build', 'artifacts');

export const chromiumPath = process.env.WABAH_CHROMIUM || '/usr/bin/chromium';

// Missing builds fail the tests loudly: ./test builds both trees before it runs them.
export function checkBuilds() {
  for (const [what, file] of [['web client', path.join(webDist, 'wabah.wasm')], ['wabah-server', serverBinary],
                              ['chromium', chromiumPath]]) {
    if (!existsSync(file)) throw new Error(`the ${what} is missing at ${file}: build it first (./test or scripts/build)`);
  }
}

// Starts wabah-server on 127.0.0.1, on a port the system picks unless `extraArgs` name one, with
// `extraArgs` after the usual ones; resolves once it listens.
export async function startServer(extraArgs = []) {
  checkBuilds();
  const port = extraArgs.includes('--port') ? [] : ['--port', '0'];
  const child = spawn(serverBinary, ['--bind', '127.0.0.1', ...port, '--static-dir', webDist, '--threads', '2',
                                     '--connections-per-thread', '1',
                                     ...extraArgs],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  const output = [];
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('wabah-server did not start:\n' + output.join(''))), 10000);
    const onData = (chunk) => {
      output.push(chunk.toString());
      const match = /wabah-server listening on ([\d.]+):(\d+)/.exec(output.join(''));
      if (match) {
        clearTimeout(timer);
        resolve(`http://${match[1]}:${match[2]}/`);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => reject(new Error(`wabah-server exited with ${code}:\n` + output.join(''))));
  });
  return {
    url: address,
    output,
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolve) => child.on('exit', resolve));
      child.kill('SIGTERM');
      await exited;
    },
  };
}

// Pages of the browser's contexts skip the game's opening tutorial unless `tutorial` is set: the
// tests of the rest of the game go straight to the board.
export async function launchBrowser({ tutorial = false } = {}) {
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  if (tutorial) return browser;
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    await context.addInitScript(() => { window.wabahTutorial = false; });
    return context;
  };
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (options) => {
    const page = await newPage(options);
    await page.addInitScript(() => { window.wabahTutorial = false; });
    return page;
  };
  return browser;
}

// Records every console error and uncaught exception of `page`; `check()` throws if there was one
// since the last check. Tests call it after each test (afterEach), so the test that caused it fails.
// `allowed`: patterns of console errors a test causes on purpose (the browser's own report of a
// failed request).
export function watchPage(page, label, allowed = []) {
  const problems = [];
  page.on('console', (message) => {
    if (message.type() !== 'error' || allowed.some((pattern) => pattern.test(message.text()))) return;
    problems.push(`${label}: console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`${label}: uncaught: ${error.message}`));
  return {
    problems,
    // Each problem is reported once: by the check after the test during which it happened.
    check() {
      if (!problems.length) return;
      const report = problems.splice(0).join('\n');
      throw new Error(report);
    },
  };
}

// The page's game has run its first frame (the boot screen is gone).
export async function waitForGame(page) {
  await page.waitForFunction(() => document.body.classList.contains('running'), null, { timeout: 15000 });
}

// The element of the scene object named `name` (the first, in page order).
export function byName(page, name) {
  return page.locator(`#ui [data-name="${name}"]`).first();
}

export function artifactPath(file) {
  mkdirSync(artifacts, { recursive: true });
  return path.join(artifacts, file);
}

// Resolves after the page's game has run `count` more frames.
export async function waitFrames(page, count) {
  const start = await page.evaluate(() => Module.wabahWeb.stats.frames);
  await page.waitForFunction((target) => Module.wabahWeb.stats.frames >= target, start + count);
}

// Waits until the element of the object named `name` shows `text` (the page follows the game at
// its next frame); on time-out the error tells what it showed instead.
export async function waitForText(page, name, text, timeout = 5000) {
  try {
    await page.waitForFunction(([n, t]) => {
      const el = document.querySelector(`#ui [data-name="${n}"]`);
      return el !== null && el.textContent === t;
    }, [name, text], { timeout });
  } catch (error) {
    const shown = await page.evaluate((n) => document.querySelector(`#ui [data-name="${n}"]`)?.textContent ?? null, name);
    throw new Error(`${name} shows ${JSON.stringify(shown)}, not ${JSON.stringify(text)}`);
  }
}
