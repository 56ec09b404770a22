// Loads the game: the list of pictures and sounds, then the WebAssembly module with its download
// shown on the boot screen, then the module's JavaScript, which starts the game. The boot screen
// goes when the game's first frame has run.
(function () {
  'use strict';

  const bar = document.querySelector('.boot-bar');
  const fill = document.querySelector('.boot-bar-fill');
  const status = document.querySelector('.boot-status');

  function showProgress(fraction, text) {
    const percent = Math.round(Math.max(0, Math.min(1, fraction)) * 100);
    fill.style.width = percent + '%';
    bar.setAttribute('aria-valuenow', String(percent));
    status.textContent = text;
  }

  function fail(why) {
    document.getElementById('boot').classList.add('failed');
    status.textContent = 'Gagal memuat / Could not load: ' + why;
  }

  async function download(url, onProgress) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    // A compressed answer announces its compressed length; the server tells the decoded one.
    const compressed = response.headers.get('Content-Encoding');
    const total = Number(response.headers.get(compressed ? 'X-Decoded-Length' : 'Content-Length')) || 0;
    if (!response.body || !total) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    let bytes = new Uint8Array(total);
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (received + value.length > bytes.length) {
        // Longer than announced: keep going in a larger buffer.
        const larger = new Uint8Array(Math.max(bytes.length * 2, received + value.length));
        larger.set(bytes.subarray(0, received));
        bytes = larger;
      }
      bytes.set(value, received);
      received += value.length;
      onProgress(Math.min(1, received / total));
    }
    return bytes.subarray(0, received);
  }

  async function boot() {
    showProgress(0, 'Memuat… / Loading…');
    const assetsRequest = fetch('assets.json').then((r) => (r.ok ? r.json() : { pictures: {}, sounds: {} }));
    // Whether the server that sent this page signs players in before the lobby.
    const signInRequest = fetch('api/v1/login/status')
      .then((r) => (r.ok ? r.json() : {}))
      .then((status) => status.signIn === true)
      .catch(() => false);
    const wasm = await download('wabah.wasm', (fraction) =>
      showProgress(fraction * 0.9, 'Memuat permainan / Loading the game ' + Math.round(fraction * 100) + '%'));
    const assets = await assetsRequest;
    const signIn = await signInRequest;
    showProgress(0.95, 'Menyiapkan / Starting…');
    window.Module = {
      wasmBinary: wasm,
      wabahAssets: assets,
      wabahSignIn: signIn,
      onAbort: (what) => fail(String(what)),
    };
    const script = document.createElement('script');
    script.src = 'wabah.js';
    script.onerror = () => fail('wabah.js');
    document.body.appendChild(script);
  }

  boot().catch((error) => fail(error.message));
})();
