// Signing in before the lobby, on a phone, a laptop and a tablet, against the real wabah-server
// with an accounts file: a wrong password gets the service's message, the right one opens the
// lobby. Then the three sit at one table, and the phone steps through the game's opening
// tutorial and the help panel's topics. The phone saves screenshots of its sign-in panel, a
// tutorial page and a help topic under build/artifacts/.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { seatAtTable } from './game_table.mjs';
import { artifactPath, byName, launchBrowser, serverBinary, startServer, waitForGame, waitForText,
         watchPage } from './support.mjs';

const password = 'kata "rahasia" \\ é';
const devices = [
  { device: 'phone', viewport: { width: 390, height: 844 }, touch: true },
  { device: 'laptop', viewport: { width: 1366, height: 768 }, touch: false },
  { device: 'tablet', viewport: { width: 1024, height: 768 }, touch: true },
];

describe('signing in before the lobby', () => {
  let folder;
  let server;
  let browser;
  const pages = [];
  const watches = [];

  before(async () => {
    folder = mkdtempSync(path.join(os.tmpdir(), 'wabah-sign-in-'));
    const accounts = path.join(folder, 'accounts.json');
    const added = spawnSync(serverBinary, ['accounts', 'add', 'sari', '--employee-id', 'E-17', '--full-name', 'Sari Dewi',
                                           '--accounts', accounts], { input: password + '\n' });
    assert.equal(added.status, 0, String(added.stderr));
    server = await startServer(['--accounts', accounts]);
    browser = await launchBrowser({ tutorial: true });
    for (const { device, viewport, touch } of devices) {
      const context = await browser.newContext({ viewport, hasTouch: touch, isMobile: device === 'phone' });
      const page = await context.newPage();
      // The browser reports the service's 400 answer to a wrong password itself.
      watches.push(watchPage(page, device, [/status of 400/]));
      pages.push(page);
    }
    await Promise.all(pages.map(async (page) => {
      await page.goto(server.url);
      await waitForGame(page);
    }));
  });

  afterEach(() => {
    for (const watch of watches) watch.check();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test('the sign-in panel covers the lobby and says the local connection is not encrypted', async () => {
    for (const page of pages) {
      await byName(page, 'LoginPanel').waitFor({ state: 'visible' });
      await byName(page, 'UnencryptedNotice').waitFor({ state: 'visible' });
      assert.equal(await byName(page, 'PasswordInput').getAttribute('type'), 'password');
    }
    const phone = pages[0];
    // The lobby under the panel cannot be pressed.
    await byName(phone, 'MainPanel').waitFor({ state: 'attached' });
    const covered = await phone.evaluate(() => {
      const button = document.querySelector('#ui [data-name="RandomJoinButton"]');
      if (!button || !button.getClientRects().length) return true;
      const box = button.getBoundingClientRect();
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return !button.contains(top);
    });
    assert.ok(covered, 'a lobby button can be pressed through the sign-in panel');
    await phone.screenshot({ path: artifactPath('sign-in-phone.png') });
  });

  test('show-password shows the typed password and hides it again', async () => {
    const page = pages[0];
    await byName(page, 'PasswordInput').fill('abc');
    await byName(page, 'ViewPasswordButton').click();
    await page.waitForFunction(() => document.querySelector('#ui [data-name="PasswordInput"]').type === 'text');
    await byName(page, 'ViewPasswordButton').click();
    await page.waitForFunction(() => document.querySelector('#ui [data-name="PasswordInput"]').type === 'password');
  });

  test('a wrong password gets the service message and the form stays', async () => {
    for (const page of pages) {
      await byName(page, 'UserIdInput').fill('sari');
      await byName(page, 'PasswordInput').fill('salah');
      await byName(page, 'SignInButton').click();
      await waitForText(page, 'SignInFeedbackText', 'Invalid UserId or Password');
      assert.ok(await byName(page, 'LoginPanel').isVisible());
      assert.ok(!(await byName(page, 'SignInLoadingPanel').isVisible()));
    }
    await pages[0].screenshot({ path: artifactPath('sign-in-phone-wrong-password.png') });
  });

  test('the right password opens the lobby', async () => {
    for (const page of pages) {
      await byName(page, 'PasswordInput').fill(password);
      await byName(page, 'SignInButton').click();
      await waitForText(page, 'SignInFeedbackText', 'All Done');
      await byName(page, 'LoginPanel').waitFor({ state: 'hidden' });
      await byName(page, 'MainPanel').waitFor({ state: 'visible' });
      await byName(page, 'RandomJoinButton').click({ trial: true });
    }
    await pages[0].screenshot({ path: artifactPath('sign-in-phone-lobby.png') });
  });

  const shown = (page, name) => byName(page, name).isVisible();
  const text = (page, name) => byName(page, name).textContent();

  test('the game opens with the tutorial over the board, and its last page leads into help', async () => {
    await seatAtTable(pages.map((page, i) => ({ seat: { nickname: ['Sari', 'Budi', 'Citra'][i] }, page })), 'Ruang Bantuan');
    const phone = pages[0];
    await byName(phone, 'TutorialPage0').waitFor({ state: 'visible' });
    assert.ok(!(await shown(phone, 'HelpPanel')));
    await byName(phone, 'TutorialPrevButton').click();  // at the first page: nothing
    assert.ok(await shown(phone, 'TutorialPage0'));
    await byName(phone, 'TutorialNextButton').click();
    await byName(phone, 'TutorialPage1').waitFor({ state: 'visible' });
    assert.match(await text(phone, 'TutorialPage1'), /\(2\/5\)/);
    await phone.screenshot({ path: artifactPath('tutorial-phone.png') });
    const pagesInTutorial = await phone.locator('#ui [data-name^="TutorialPage"]').count();
    for (let i = 1; i < pagesInTutorial; ++i) await byName(phone, 'TutorialNextButton').click();
    await byName(phone, 'HelpPanel').waitFor({ state: 'visible' });
    assert.ok(!(await shown(phone, 'Tutorial')));
    await waitForText(phone, 'HelpPageText', '(1/5)');
  });

  test('help topics page through with their counter, and closing help leaves the board free', async () => {
    const phone = pages[0];
    for (let i = 0; i < 6; ++i) await byName(phone, 'HelpNextButton').click();
    await waitForText(phone, 'HelpPageText', '(5/5)');
    await byName(phone, 'HelpTab2').click();
    await waitForText(phone, 'HelpPageText', '(1/3)');
    await byName(phone, 'HelpNextButton').click();
    await waitForText(phone, 'HelpPageText', '(2/3)');
    assert.match(await byName(phone, 'HelpTopic2').textContent(), /Kartu infeksi/);
    await phone.screenshot({ path: artifactPath('help-topic-phone.png') });
    await byName(phone, 'HelpCloseButton').click();
    await byName(phone, 'HelpPanel').waitFor({ state: 'hidden' });
  });
});
