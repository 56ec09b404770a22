// The HTTP client on the browser's fetch, against a small HTTP service of the test's own (the
// page's server has no POST route yet): the request goes out as given, and every ending reaches
// the game in a later frame with the status, the text and the error text the game tells apart.

import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';
import { byName, launchBrowser, startServer, waitForGame, watchPage } from './support.mjs';

describe('HTTP requests from the page', () => {
  let server;
  let service;
  let serviceUrl;
  let browser;
  const received = [];

  before(async () => {
    server = await startServer();
    // Allows the page's origin, which sends a preflight for its JSON body and extra header.
    service = http.createServer((request, response) => {
      response.setHeader('Access-Control-Allow-Origin', '*');
      response.setHeader('Access-Control-Allow-Headers', 'Content-Type, Access-Control-Allow-Origin');
      if (request.method === 'OPTIONS') return response.writeHead(204).end();
      let body = '';
      request.setEncoding('utf8');
      request.on('data', (chunk) => { body += chunk; });
      request.on('end', () => {
        received.push({ method: request.method, path: request.url, type: request.headers['content-type'],
                        extra: request.headers['access-control-allow-origin'], body });
        if (request.url === '/bad') return response.writeHead(400).end('no such user');
        response.writeHead(200, { 'Content-Type': 'application/json' }).end('{"token":"tok-1","full_name":"Budi"}');
      });
    });
    await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
    serviceUrl = `http://127.0.0.1:${service.address().port}`;
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    await new Promise((resolve) => (service ? service.close(resolve) : resolve()));
  });

  async function send(target, allowed = []) {
    const page = await browser.newPage();
    const watch = watchPage(page, 'http-test', allowed);
    await page.goto(`${server.url}?scene=http-test&url=${encodeURIComponent(target)}`);
    await waitForGame(page);
    await byName(page, 'SendButton').click();
    await page.waitForFunction(() => !/^(waiting|sent)$/.test(document.querySelector('[data-name="HttpResult"]').textContent));
    const result = await byName(page, 'HttpResult').textContent();
    await page.close();
    watch.check();
    return result;
  }

  test('a POST goes out with its body and headers; the answer arrives in a later frame', async () => {
    const result = await send(serviceUrl + '/login');
    assert.equal(result, 'status=200 error= text={"token":"tok-1","full_name":"Budi"} later=yes');
    assert.deepEqual(received.at(-1), { method: 'POST', path: '/login', type: 'application/json', extra: '*',
                                        body: '{"UserId":"budi","Password":"p\\"q\\\\ü"}' });
  });

  test('a status of 400 or above fails with the status line as its error text', async () => {
    const result = await send(serviceUrl + '/bad', [/status of 400/]);
    assert.equal(result, 'status=400 error=HTTP/1.1 400 Bad Request text=no such user later=yes');
  });

  test('an address where nothing listens fails with status 0 and a network error', async () => {
    const closed = http.createServer();
    await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
    const port = closed.address().port;
    await new Promise((resolve) => closed.close(resolve));
    const result = await send(`http://127.0.0.1:${port}/login`, [/ERR_CONNECTION_REFUSED|Failed to load resource/]);
    assert.equal(result, 'status=0 error=Cannot connect to destination host text= later=yes');
  });
});
