// The interface layer against the ui-test page: interface elements become the right DOM elements,
// the page's events reach the controls, the page follows the scene's changes, and only changed
// elements are written.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { byName, launchBrowser, startServer, waitFrames, waitForGame, waitForText, watchPage } from './support.mjs';

describe('interface elements on the page', () => {
  let server;
  let browser;
  let page;
  let watch;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
    watch = watchPage(page, 'ui-test');
    await page.goto(server.url + '?scene=ui-test');
    await waitForGame(page);
  });

  afterEach(() => watch.check());

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const echo = (text) => waitForText(page, 'Echo', text);

  test('each kind of element becomes its DOM control', async () => {
    const facts = await page.evaluate(() => {
      const el = (name) => document.querySelector(`#ui [data-name="${name}"]`);
      return {
        field: [el('NameField').tagName, el('NameField').type, el('NameField').placeholder, el('NameField').maxLength],
        secret: el('SecretField').type,
        button: [el('PressButton').tagName, el('PressButton').textContent],
        nested: el('PressButton').querySelector('[data-name="Label"]') !== null,
        dropdown: [el('SizeDropdown').tagName, [...el('SizeDropdown').options].map((o) => o.text)],
        slider: [el('VolumeSlider').type, el('VolumeSlider').min, el('VolumeSlider').max],
        toggle: [el('SoundToggle').tagName, el('SoundToggle').getAttribute('aria-pressed')],
        disabled: el('DisabledButton').disabled,
        panelClass: el('UiTestPanel').className,
      };
    });
    assert.deepEqual(facts, {
      field: ['INPUT', 'text', 'Nickname', 8],
      secret: 'password',
      button: ['BUTTON', 'Press'],
      nested: true,
      dropdown: ['SELECT', ['3 pemain', '4 pemain', '5 pemain']],
      slider: ['range', '0', '1'],
      toggle: ['BUTTON', 'false'],
      disabled: true,
      panelClass: 'image',
    });
  });

  test('texts are set as text: markup stays visible and nothing is injected', async () => {
    assert.equal(await byName(page, 'Markup').textContent(), '<b>bold</b><img src=x onerror="window.injected=1">');
    assert.equal(await byName(page, 'Unicode').textContent(), 'Kota’s “Jakarta” — 10×');
    assert.equal(await page.evaluate(() => document.querySelectorAll('#ui img, #ui b').length), 0);
    assert.equal(await page.evaluate(() => window.injected), undefined);
  });

  test('typing reaches the field, which cuts to its limit; leaving the field ends the edit', async () => {
    const field = byName(page, 'NameField');
    await field.click();
    await page.keyboard.type('Budi');
    await echo('typed Budi');
    await page.keyboard.type('Santoso');
    assert.equal(await field.inputValue(), 'BudiSant');
    await byName(page, 'SecretField').click();
    await echo('ended BudiSant');
  });

  test('a choice, a toggle and a slider reach their controls', async () => {
    await byName(page, 'SizeDropdown').selectOption({ index: 2 });
    await echo('chose 2');
    await byName(page, 'SoundToggle').click();
    await echo('toggle on');
    await waitFrames(page, 2);
    assert.equal(await byName(page, 'SoundToggle').getAttribute('aria-pressed'), 'true');
    await byName(page, 'VolumeSlider').evaluate((el) => {
      el.value = '0.5';
      el.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await echo('volume 0.50');
  });

  test('the page follows the scene: hidden, reordered, destroyed and renamed objects', async () => {
    const echoElement = await byName(page, 'Echo').elementHandle();
    await byName(page, 'PressButton').click();
    await byName(page, 'PressButton').click();
    await waitFrames(page, 2);
    await echo('pressed 2');
    const facts = await page.evaluate(() => ({
      hidden: document.querySelector('[data-name="Hideable"]').hidden,
      order: [...document.querySelector('[data-name="List"]').children].map((el) => el.dataset.name),
      doomed: document.querySelectorAll('[data-name="Doomed"]').length,
      renamed: [document.querySelectorAll('[data-name="Renamed"]').length,
                document.querySelectorAll('[data-name="RenamedAgain"]').length],
    }));
    assert.deepEqual(facts, { hidden: true, order: ['Second', 'First'], doomed: 0, renamed: [0, 1] });
    // The text changed in place: the same element, not a new one.
    assert.equal(await echoElement.evaluate((el) => el.isConnected), true);
  });

  test('idle frames write no element, and one change writes only a few', async () => {
    await waitFrames(page, 3);
    const idle = await page.evaluate(() => Module.wabahWeb.stats.elementWrites);
    await waitFrames(page, 10);
    assert.equal(await page.evaluate(() => Module.wabahWeb.stats.elementWrites), idle);
    const elements = await page.evaluate(() => document.querySelectorAll('#ui [data-name]').length);
    await byName(page, 'PressButton').click();
    await waitFrames(page, 2);
    const written = (await page.evaluate(() => Module.wabahWeb.stats.elementWrites)) - idle;
    assert.ok(written >= 1 && written <= 3, `${written} of ${elements} elements written for one press`);
  });
});
