// The browser half of the web front end, put in front of the compiled game (--pre-js). The C++
// half (src/web) decides what to show and calls the small functions below through EM_JS; the
// page's events come back through the functions the game binds on Module (wabahUiEvent, …).
//
// Every text that reaches the page is set as text (textContent, value, new Option(text)), never
// as markup, so nicknames and room names cannot inject anything.

Module.wabahWeb = (function () {
  'use strict';

  const assets = Module.wabahAssets || { pictures: {}, sounds: {} };
  const board = document.getElementById('board');
  const uiRoot = document.getElementById('ui');
  const context = board.getContext('2d', { alpha: false });

  function call(name, ...args) {
    const target = Module[name];
    if (typeof target === 'function') target(...args);
  }

  function cssColor(r, g, b, a) {
    return 'rgba(' + Math.round(r * 255) + ',' + Math.round(g * 255) + ',' + Math.round(b * 255) + ',' + a + ')';
  }

  // ---- interface elements: one DOM element per scene object that carries interface elements ----

  const elements = new Map();  // scene object id -> element

  const tagOfKind = {
    panel: 'div', text: 'div', image: 'div', button: 'button', toggle: 'button',
    'input-field': 'input', dropdown: 'select', slider: 'input',
  };

  function element(id) {
    return id === 0 ? uiRoot : elements.get(id);
  }

  // While the game itself changes the page (moving, removing or focusing an element), the focus
  // and blur events this causes are the game's own doing and are not reported back to it.
  let applying = 0;
  function quietly(change) {
    applying++;
    try {
      change();
    } finally {
      applying--;
    }
  }

  function uiCreate(id, kind, name, classes) {
    const el = document.createElement(tagOfKind[kind] || 'div');
    el.wabahId = id;
    el.dataset.name = name;
    el.className = classes;
    if (kind === 'button' || kind === 'toggle') el.type = 'button';
    if (kind === 'slider') {
      el.type = 'range';
      el.step = 'any';
    }
    if (kind === 'input-field') {
      el.type = 'text';
      el.autocomplete = 'off';
      el.spellcheck = false;
    }
    // The city panel's − and + say what they do to screen readers.
    const cube = /^(Yellow|Red|Blue|Black)(Plus|Minus)Button$/.exec(name);
    if (cube) {
      const colour = { Yellow: 'kuning', Red: 'merah', Blue: 'biru', Black: 'hitam' }[cube[1]];
      el.setAttribute('aria-label', (cube[2] === 'Plus' ? 'Tambah kubus ' : 'Kurangi kubus ') + colour);
    }
    elements.set(id, el);
  }

  // A field, list or slider is named by the text just before it (its label), when there is one.
  function labelControl(el) {
    if (el.tagName !== 'INPUT' && el.tagName !== 'SELECT') return;
    const before = el.previousElementSibling;
    if (!before || !before.classList.contains('text')) return;
    if (!before.id) before.id = 'wabah-label-' + before.wabahId;
    el.setAttribute('aria-labelledby', before.id);
  }

  function uiRemove(id) {
    const el = elements.get(id);
    if (!el) return;
    quietly(() => el.remove());
    elements.delete(id);
  }

  // Puts the element of `id` into the element of `parentId` (0: the interface layer) right after
  // the element of `previousId` (0: first, after the element's own label).
  function uiPlace(id, parentId, previousId) {
    const el = elements.get(id);
    const parent = element(parentId);
    if (!el || !parent) return;
    let after = previousId === 0 ? parent.wabahLabel || null : elements.get(previousId) || null;
    const before = after ? after.nextSibling : parent.firstChild;
    if (el.parentNode === parent && el.previousSibling === after) return;
    quietly(() => parent.insertBefore(el, before));
    labelControl(el);
  }

  function uiSetBasics(id, name, classes, hidden, disabled) {
    const el = elements.get(id);
    if (!el) return;
    if (el.dataset.name !== name) el.dataset.name = name;
    if (el.className !== classes) el.className = classes;
    const opened = el.hidden && !hidden;
    const closed = !el.hidden && hidden;
    el.hidden = hidden;
    if ('disabled' in el) el.disabled = disabled;
    if (dialogs.has(name) && (opened || closed)) dialogChanged(el, opened);
  }

  // Cards and drawers that open over the board are dialogs: named by their first text (their
  // title), they take the keyboard's focus when they open and give it back when they close.
  const dialogs = new Set(['CityPanel', 'SoundPanel', 'ChooseTurnPanel', 'LockPanel', 'PlayersDrawer', 'MapDrawer',
                           'ConnectionLostPanel', 'ConnectionBackPanel', 'TablesDifferPanel']);
  const focusBefore = new Map();  // open dialog element -> the element focused when it opened
  // The drawers leave the rest of the screen in reach; the cards hold the keyboard until closed.
  const isModal = (el) => !el.dataset.name.endsWith('Drawer');
  function dialogChanged(el, opened) {
    el.setAttribute('role', 'dialog');
    if (isModal(el)) el.setAttribute('aria-modal', 'true');
    const title = [...el.children].find((child) => child.classList.contains('text'));
    if (title) {
      if (!title.id) title.id = 'wabah-label-' + title.wabahId;
      el.setAttribute('aria-labelledby', title.id);
    }
    if (opened) {
      focusBefore.set(el, document.activeElement);
      // After this frame's writes, when the dialog's controls are shown.
      requestAnimationFrame(() => {
        const first = el.querySelector('button:not([hidden]):not(:disabled), input:not([hidden]), select:not([hidden])');
        if (first && first.checkVisibility() && !el.contains(document.activeElement)) first.focus();
      });
    } else {
      const back = focusBefore.get(el);
      focusBefore.delete(el);
      if (el.contains(document.activeElement) && back && back.isConnected && back.checkVisibility()) back.focus();
    }
  }

  // The object's own text, in a label kept as the element's first child so that the elements of
  // child objects can follow it.
  function uiSetLabel(id, text, useColor, r, g, b, a) {
    const el = elements.get(id);
    if (!el) return;
    let label = el.wabahLabel;
    if (!label) {
      label = document.createElement('span');
      label.className = 'label';
      el.insertBefore(label, el.firstChild);
      el.wabahLabel = label;
    }
    if (label.textContent !== text) label.textContent = text;
    label.style.color = useColor ? cssColor(r, g, b, a) : '';
  }

  function uiSetImage(id, picture, useColor, r, g, b, a) {
    const el = elements.get(id);
    if (!el) return;
    const file = assets.pictures[picture];
    el.style.backgroundImage = file ? 'url("pictures/' + encodeURIComponent(file) + '")' : '';
    el.style.setProperty('--image-color', useColor ? cssColor(r, g, b, a) : '');
    // An image with neither picture nor colour shows nothing (the page's CSS hides it where it
    // would be an empty card).
    el.toggleAttribute('data-blank', !file && !useColor);
  }

  function uiSetInputField(id, text, password, limit, focused, placeholder) {
    const el = elements.get(id);
    if (!el) return;
    const type = password ? 'password' : 'text';
    if (el.type !== type) el.type = type;
    if (el.value !== text) el.value = text;
    if (limit > 0) el.maxLength = limit; else el.removeAttribute('maxlength');
    if (el.placeholder !== placeholder) el.placeholder = placeholder;
    if (focused && document.activeElement !== el) quietly(() => el.focus());
    if (!focused && document.activeElement === el) quietly(() => el.blur());
  }

  // Options arrive joined by the unit separator, which no option text holds.
  function uiSetOptions(id, joined, count) {
    const el = elements.get(id);
    if (!el) return;
    const texts = count === 0 ? [] : joined.split('\u001f');
    el.replaceChildren(...texts.map((text) => new Option(text)));
    // A list without a label of its own is named by its first entry ("Jumlah pemain").
    if (!el.hasAttribute('aria-labelledby') && texts.length > 0) el.setAttribute('aria-label', texts[0]);
  }

  function uiSetDropdownValue(id, index) {
    const el = elements.get(id);
    if (el && el.selectedIndex !== index) el.selectedIndex = index;
  }

  function uiSetSlider(id, min, max, value) {
    const el = elements.get(id);
    if (!el) return;
    el.min = String(min);
    el.max = String(max);
    if (Number(el.value) !== value) el.value = String(value);
  }

  function uiSetToggle(id, on) {
    const el = elements.get(id);
    if (el) el.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  function sendUiEvent(kind, el, text, number) {
    if (applying > 0) return;
    call('wabahUiEvent', kind, el.wabahId, text, number);
  }

  function controlOf(target) {
    for (let el = target; el && el !== uiRoot; el = el.parentNode) {
      if (el.wabahId !== undefined && (el.tagName === 'BUTTON' || el.tagName === 'INPUT' || el.tagName === 'SELECT')) {
        return el;
      }
    }
    return null;
  }

  uiRoot.addEventListener('click', (event) => {
    const el = controlOf(event.target);
    if (el && el.tagName === 'BUTTON') sendUiEvent('click', el, '', 0);
    if (el && el.dataset.name === 'CopyInviteButton') copyInvite(el);
  });
  uiRoot.addEventListener('input', (event) => {
    const el = controlOf(event.target);
    if (!el || el.tagName !== 'INPUT') return;
    sendUiEvent('input', el, el.type === 'range' ? '' : el.value, el.type === 'range' ? Number(el.value) : 0);
  });
  uiRoot.addEventListener('change', (event) => {
    const el = controlOf(event.target);
    if (el && el.tagName === 'SELECT') sendUiEvent('change', el, '', el.selectedIndex);
  });
  uiRoot.addEventListener('focusin', (event) => {
    const el = controlOf(event.target);
    if (el && el.tagName === 'INPUT' && el.type !== 'range') sendUiEvent('focus', el, '', 0);
  });
  uiRoot.addEventListener('focusout', (event) => {
    const el = controlOf(event.target);
    if (el && el.tagName === 'INPUT' && el.type !== 'range') sendUiEvent('blur', el, '', 0);
  });
  uiRoot.addEventListener('keydown', (event) => {
    const el = controlOf(event.target);
    if (el && el.tagName === 'INPUT' && event.key === 'Enter') el.blur();
  });

  // ---- invitations: a link that opens the join of a room with its name filled in ----

  function byName(name) {
    return uiRoot.querySelector('[data-name="' + name + '"]');
  }

  function inviteLink(room) {
    const url = new URL(window.location.href);
    url.search = '?room=' + encodeURIComponent(room);
    url.hash = '';
    return url.href;
  }

  // The room's name is the waiting room's InviteRoomName; the copy is marked on the control.
  function copyInvite(button) {
    const name = byName('InviteRoomName');
    const room = name ? name.textContent : '';
    if (!room || !navigator.clipboard) return;
    navigator.clipboard.writeText(inviteLink(room)).then(() => {
      button.dataset.copied = '';
      setTimeout(() => delete button.dataset.copied, 2000);
    }, () => {});
  }

  // ---- QR code of the invitation: byte mode, error correction level M, versions 1 to 10 ----

  // Error correction codewords per block and blocks, by version, at level M.
  const qrEcPerBlock = [0, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26];
  const qrBlockCount = [0, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5];

  function qrRawModules(version) {
    let modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
      const aligns = Math.floor(version / 7) + 2;
      modules -= (25 * aligns - 10) * aligns - 55;
      if (version >= 7) modules -= 36;
    }
    return modules;
  }

  function qrDataCodewords(version) {
    return Math.floor(qrRawModules(version) / 8) - qrEcPerBlock[version] * qrBlockCount[version];
  }

  // Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1.
  function gfMultiply(x, y) {
    let z = 0;
    for (let i = 7; i >= 0; i--) {
      z = (z << 1) ^ ((z >>> 7) * 0x11d);
      z ^= ((y >>> i) & 1) * x;
    }
    return z;
  }

  // The Reed-Solomon generator of `degree`, highest coefficient first, the leading 1 left out.
  function rsDivisor(degree) {
    const result = new Array(degree).fill(0);
    result[degree - 1] = 1;
    let root = 1;
    for (let i = 0; i < degree; i++) {
      for (let j = 0; j < degree; j++) {
        result[j] = gfMultiply(result[j], root);
        if (j + 1 < degree) result[j] ^= result[j + 1];
      }
      root = gfMultiply(root, 2);
    }
    return result;
  }

  function rsRemainder(data, divisor) {
    const result = divisor.map(() => 0);
    for (const b of data) {
      const factor = b ^ result.shift();
      result.push(0);
      divisor.forEach((coefficient, i) => { result[i] ^= gfMultiply(coefficient, factor); });
    }
    return result;
  }

  // The dark modules of the QR code of `text` (rows of booleans), or null when it is too long.
  function qrModules(text) {
    const bytes = new TextEncoder().encode(text);
    let version = 1;
    while (version <= 10 && 4 + (version <= 9 ? 8 : 16) + bytes.length * 8 > qrDataCodewords(version) * 8) version++;
    if (version > 10) return null;

    const bits = [];
    const put = (value, count) => { for (let i = count - 1; i >= 0; i--) bits.push((value >>> i) & 1); };
    put(4, 4);
    put(bytes.length, version <= 9 ? 8 : 16);
    bytes.forEach((b) => put(b, 8));
    const capacity = qrDataCodewords(version) * 8;
    put(0, Math.min(4, capacity - bits.length));
    put(0, (8 - (bits.length % 8)) % 8);
    for (let pad = 0xec; bits.length < capacity; pad ^= 0xec ^ 0x11) put(pad, 8);
    const data = [];
    for (let i = 0; i < bits.length; i += 8) data.push(bits.slice(i, i + 8).reduce((v, bit) => (v << 1) | bit, 0));

    // Blocks with their error correction, interleaved; short blocks come first.
    const blockCount = qrBlockCount[version];
    const ecLength = qrEcPerBlock[version];
    const rawCodewords = Math.floor(qrRawModules(version) / 8);
    const shortBlocks = blockCount - (rawCodewords % blockCount);
    const shortLength = Math.floor(rawCodewords / blockCount);
    const divisor = rsDivisor(ecLength);
    const blocks = [];
    for (let i = 0, at = 0; i < blockCount; i++) {
      const block = data.slice(at, at + shortLength - ecLength + (i < shortBlocks ? 0 : 1));
      at += block.length;
      const ec = rsRemainder(block, divisor);
      if (i < shortBlocks) block.push(0);
      blocks.push(block.concat(ec));
    }
    const codewords = [];
    for (let i = 0; i < blocks[0].length; i++) {
      blocks.forEach((block, j) => {
        if (i !== shortLength - ecLength || j >= shortBlocks) codewords.push(block[i]);
      });
    }

    const size = version * 4 + 17;
    const dark = Array.from({ length: size }, () => new Array(size).fill(false));
    const fixed = Array.from({ length: size }, () => new Array(size).fill(false));
    const set = (x, y, on) => {
      dark[y][x] = on;
      fixed[y][x] = true;
    };
    for (let i = 0; i < size; i++) {
      set(6, i, i % 2 === 0);
      set(i, 6, i % 2 === 0);
    }
    const finder = (cx, cy) => {
      for (let dy = -4; dy <= 4; dy++) {
        for (let dx = -4; dx <= 4; dx++) {
          const x = cx + dx;
          const y = cy + dy;
          const ring = Math.max(Math.abs(dx), Math.abs(dy));
          if (x >= 0 && x < size && y >= 0 && y < size) set(x, y, ring !== 2 && ring !== 4);
        }
      }
    };
    finder(3, 3);
    finder(size - 4, 3);
    finder(3, size - 4);
    const aligns = [];
    if (version > 1) {
      const count = Math.floor(version / 7) + 2;
      const step = Math.ceil((version * 4 + 4) / (count * 2 - 2)) * 2;
      aligns.push(6);
      for (let at = size - 7; aligns.length < count; at -= step) aligns.splice(1, 0, at);
    }
    aligns.forEach((ax, i) => aligns.forEach((ay, j) => {
      const last = aligns.length - 1;
      if ((i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0)) return;
      for (let dy = -2; dy <= 2; dy++) {
        for (let dx = -2; dx <= 2; dx++) set(ax + dx, ay + dy, Math.max(Math.abs(dx), Math.abs(dy)) !== 1);
      }
    }));
    // Format bits of level M (00) and `mask` with their BCH code, twice, and the dark module, into
    // `grid`; drawn once here to reserve their places, then again for each mask tried.
    const drawFormat = (grid, mask) => {
      let rem = mask;
      for (let i = 0; i < 10; i++) rem = (rem << 1) ^ ((rem >>> 9) * 0x537);
      const format = ((mask << 10) | rem) ^ 0x5412;
      const put = (x, y, i) => { grid[y][x] = ((format >>> i) & 1) !== 0; };
      for (let i = 0; i <= 5; i++) put(8, i, i);
      put(8, 7, 6);
      put(8, 8, 7);
      put(7, 8, 8);
      for (let i = 9; i < 15; i++) put(14 - i, 8, i);
      for (let i = 0; i < 8; i++) put(size - 1 - i, 8, i);
      for (let i = 8; i < 15; i++) put(8, size - 15 + i, i);
      grid[size - 8][8] = true;
    };
    drawFormat(dark, 0);
    for (let i = 0; i <= 8; i++) {
      fixed[8][i] = fixed[i][8] = true;
      if (i < 8) fixed[8][size - 1 - i] = fixed[size - 1 - i][8] = true;
    }
    if (version >= 7) {
      let rem = version;
      for (let i = 0; i < 12; i++) rem = (rem << 1) ^ ((rem >>> 11) * 0x1f25);
      const versionBits = (version << 12) | rem;
      for (let i = 0; i < 18; i++) {
        const on = ((versionBits >>> i) & 1) !== 0;
        const a = size - 11 + (i % 3);
        const b = Math.floor(i / 3);
        set(a, b, on);
        set(b, a, on);
      }
    }
    // The codewords in the zigzag of column pairs, right to left.
    let bit = 0;
    for (let right = size - 1; right >= 1; right -= 2) {
      if (right === 6) right = 5;
      for (let step = 0; step < size; step++) {
        for (let j = 0; j < 2; j++) {
          const x = right - j;
          const y = ((right + 1) & 2) === 0 ? size - 1 - step : step;
          if (fixed[y][x]) continue;
          dark[y][x] = bit < codewords.length * 8 && ((codewords[bit >>> 3] >>> (7 - (bit & 7))) & 1) !== 0;
          bit++;
        }
      }
    }

    // Of the eight masks, the one that leaves the fewest runs, blocks, finder-like patterns and the
    // best balance of dark and light, as readers prefer.
    const masks = [
      (x, y) => (x + y) % 2 === 0, (x, y) => y % 2 === 0, (x) => x % 3 === 0, (x, y) => (x + y) % 3 === 0,
      (x, y) => (Math.floor(x / 3) + Math.floor(y / 2)) % 2 === 0, (x, y) => ((x * y) % 2) + ((x * y) % 3) === 0,
      (x, y) => (((x * y) % 2) + ((x * y) % 3)) % 2 === 0, (x, y) => (((x + y) % 2) + ((x * y) % 3)) % 2 === 0,
    ];
    let best = null;
    let bestPenalty = Infinity;
    masks.forEach((invert, mask) => {
      const grid = dark.map((row, y) => row.map((on, x) => (fixed[y][x] ? on : on !== invert(x, y))));
      drawFormat(grid, mask);
      const penalty = qrPenalty(grid);
      if (penalty < bestPenalty) {
        best = grid;
        bestPenalty = penalty;
      }
    });
    return best;
  }

  function qrPenalty(grid) {
    const size = grid.length;
    const lines = [];
    for (let i = 0; i < size; i++) {
      lines.push(grid[i].map((on) => (on ? '1' : '0')).join(''));
      lines.push(grid.map((row) => (row[i] ? '1' : '0')).join(''));
    }
    let penalty = 0;
    for (const line of lines) {
      for (const run of line.match(/0{5,}|1{5,}/g) || []) penalty += run.length - 2;
      for (const pattern of ['10111010000', '00001011101']) {
        for (let at = line.indexOf(pattern); at >= 0; at = line.indexOf(pattern, at + 1)) penalty += 40;
      }
    }
    let darkCount = 0;
    for (let y = 0; y < size; y++) {
      for (let x = 0; x < size; x++) {
        if (grid[y][x]) darkCount++;
        if (x + 1 < size && y + 1 < size && grid[y][x] === grid[y][x + 1] && grid[y][x] === grid[y + 1][x] &&
            grid[y][x] === grid[y + 1][x + 1]) {
          penalty += 3;
        }
      }
    }
    const total = size * size;
    penalty += (Math.ceil(Math.abs(darkCount * 20 - total * 10) / total) - 1) * 10;
    return penalty;
  }

  // The invitation's QR code as a picture inside the waiting room's InviteQr, made again when the
  // room's name changes.
  let qrRoom = null;
  function showInviteQr() {
    const holder = byName('InviteQr');
    const name = byName('InviteRoomName');
    const room = name ? name.textContent : '';
    if (!holder || room === qrRoom) return;
    qrRoom = room;
    holder.replaceChildren();
    const dark = room ? qrModules(inviteLink(room)) : null;
    if (!dark) return;
    const size = dark.length;
    let path = '';
    dark.forEach((row, y) => row.forEach((on, x) => { if (on) path += 'M' + (x + 4) + ',' + (y + 4) + 'h1v1h-1z'; }));
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ' + (size + 8) + ' ' + (size + 8) +
                '" shape-rendering="crispEdges"><rect width="100%" height="100%" fill="#fff"/><path d="' + path + '"/></svg>';
    const image = new Image();
    image.alt = 'Kode QR tautan undangan ruang ' + room;
    image.src = 'data:image/svg+xml,' + encodeURIComponent(svg);
    holder.appendChild(image);
  }

  // A page opened from an invitation (?room=NAME) goes to the join panel with the room's name in
  // its field as soon as the lobby shows, as a player would by hand; the nickname field is next.
  let invitedRoom = new URLSearchParams(window.location.search).get('room');
  let focusNickname = false;
  function followInvitation() {
    if (focusNickname) {
      const nickname = byName('JoinPlayerNameInput');
      if (nickname && nickname.checkVisibility()) {
        nickname.focus();
        focusNickname = false;
      }
    }
    // A page that takes a kept seat back in that room (page_session.js) is not a new guest.
    if (invitedRoom && Module.wabahPage && Module.wabahPage.startedWithSeat) invitedRoom = null;
    if (!invitedRoom) return;
    const main = byName('MainPanel');
    const field = byName('JoinRoomNameInput');
    const open = byName('OpenJoinRoomPanelButton');
    if (!main || main.hidden || !field || !open) return;
    const room = invitedRoom;
    invitedRoom = null;
    open.click();
    field.value = room.slice(0, 30);
    field.dispatchEvent(new Event('input', { bubbles: true }));
    focusNickname = true;
  }

  // Tab and Shift+Tab go round the controls of the card opened last while it is open.
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Tab') return;
    const open = [...focusBefore.keys()].filter((el) => isModal(el) && el.checkVisibility());
    const dialog = open[open.length - 1];
    if (!dialog) return;
    const controls = [...dialog.querySelectorAll('button, input, select')]
      .filter((control) => !control.disabled && control.checkVisibility());
    if (controls.length === 0) return;
    const first = controls[0];
    const last = controls[controls.length - 1];
    const inside = dialog.contains(document.activeElement);
    if (!inside || document.activeElement === (event.shiftKey ? first : last)) {
      event.preventDefault();
      (event.shiftKey ? last : first).focus();
    }
  }, true);

  // ---- the board: one canvas drawn through the camera ----

  const pictures = [];  // index -> { image, ready, settled, tinted: Map }
  const pictureIndexByName = new Map();
  let picturesVersion = 0;

  function pictureIndex(name) {
    if (pictureIndexByName.has(name)) return pictureIndexByName.get(name);
    const file = assets.pictures[name];
    let index = -1;
    if (file) {
      index = pictures.length;
      // settled: loaded or failed; a picture that failed is never drawn, and never waited for.
      const entry = { image: new Image(), ready: false, settled: false, tinted: new Map() };
      entry.image.onload = () => {
        entry.ready = entry.settled = true;
        picturesVersion++;
      };
      entry.image.onerror = () => {
        entry.settled = true;
      };
      entry.image.src = 'pictures/' + encodeURIComponent(file);
      pictures.push(entry);
    }
    pictureIndexByName.set(name, index);
    return index;
  }

  // Asks for every picture of the game (the first call starts them all) and returns the share
  // that has arrived, from 0 to 1. The board and the interface then find them in the browser.
  function preparePictures() {
    const names = Object.keys(assets.pictures);
    if (names.length === 0) return 1;
    let settled = 0;
    for (const name of names) {
      const index = pictureIndex(name);
      if (index < 0 || pictures[index].settled) settled++;
    }
    return settled / names.length;
  }

  // A copy of the picture multiplied by a colour, made once per colour.
  function tintedPicture(entry, r, g, b) {
    const key = r + ',' + g + ',' + b;
    let tinted = entry.tinted.get(key);
    if (tinted) return tinted;
    const w = entry.image.naturalWidth || 64;
    const h = entry.image.naturalHeight || 64;
    tinted = document.createElement('canvas');
    tinted.width = w;
    tinted.height = h;
    const c = tinted.getContext('2d');
    c.drawImage(entry.image, 0, 0, w, h);
    c.globalCompositeOperation = 'multiply';
    c.fillStyle = cssColor(r, g, b, 1);
    c.fillRect(0, 0, w, h);
    c.globalCompositeOperation = 'destination-in';
    c.drawImage(entry.image, 0, 0, w, h);
    entry.tinted.set(key, tinted);
    return tinted;
  }

  // The board's ground, from the page's CSS; read again when the scene changes (reading it every
  // frame would make the browser recompute styles every frame).
  let boardColor = getComputedStyle(board).backgroundColor || '#12414e';
  function showScene(index) {
    document.body.dataset.scene = String(index);
    boardColor = getComputedStyle(board).backgroundColor || boardColor;
  }

  function boardBegin(width, height, ratio) {
    const w = Math.max(1, Math.round(width * ratio));
    const h = Math.max(1, Math.round(height * ratio));
    if (board.width !== w) board.width = w;
    if (board.height !== h) board.height = h;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.globalAlpha = 1;
    context.fillStyle = boardColor;
    context.fillRect(0, 0, w, h);
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    font = '';
  }

  // Colours as CSS texts, made once per colour: a board frame sets thousands of them.
  const colorTexts = new Map();
  function colorText(r, g, b) {
    const key = (Math.round(r * 255) << 16) | (Math.round(g * 255) << 8) | Math.round(b * 255);
    let text = colorTexts.get(key);
    if (text === undefined) {
      text = '#' + key.toString(16).padStart(6, '0');
      colorTexts.set(key, text);
    }
    return text;
  }

  // shape: 0 rectangle, 1 ellipse (for a sprite without a picture). angle: radians counter-clockwise
  // on the board, which is clockwise on the screen, whose y grows downwards.
  function boardSprite(index, x, y, w, h, r, g, b, a, shape, angle) {
    if (angle) {
      context.save();
      context.translate(x, y);
      context.rotate(-angle);
      paintSprite(index, 0, 0, w, h, r, g, b, a, shape);
      context.restore();
      return;
    }
    paintSprite(index, x, y, w, h, r, g, b, a, shape);
  }

  function paintSprite(index, x, y, w, h, r, g, b, a, shape) {
    context.globalAlpha = a;
    const entry = index >= 0 ? pictures[index] : null;
    if (entry && entry.ready) {
      const white = r === 1 && g === 1 && b === 1;
      context.drawImage(white ? entry.image : tintedPicture(entry, r, g, b), x - w / 2, y - h / 2, w, h);
      return;
    }
    if (entry) return;  // still loading: drawn once it is there
    context.fillStyle = colorText(r, g, b);
    if (shape === 1) {
      context.beginPath();
      context.ellipse(x, y, w / 2, h / 2, 0, 0, 2 * Math.PI);
      context.fill();
    } else {
      context.fillRect(x - w / 2, y - h / 2, w, h);
    }
  }

  // A closed line through screen points given as x0, y0, x1, y1, …
  function boardOutline(xy, width, r, g, b, a) {
    context.globalAlpha = a;
    context.strokeStyle = colorText(r, g, b);
    context.lineWidth = width;
    context.lineJoin = 'round';
    context.beginPath();
    context.moveTo(xy[0], xy[1]);
    for (let i = 2; i < xy.length; i += 2) context.lineTo(xy[i], xy[i + 1]);
    context.closePath();
    context.stroke();
  }

  let font = '';
  function boardText(text, x, y, size, r, g, b, a) {
    context.globalAlpha = a;
    context.fillStyle = colorText(r, g, b);
    const wanted = size.toFixed(1) + 'px system-ui, sans-serif';
    if (wanted !== font) {
      font = wanted;
      context.font = font;
    }
    const lines = text.split('\n');
    const top = y - ((lines.length - 1) * size) / 2;
    lines.forEach((line, i) => context.fillText(line, x, top + i * size));
  }

  // ---- input: pointer, touch, wheel and keys, fed to the game in screen pixels ----

  function local(event) {
    const rect = board.getBoundingClientRect();
    return [event.clientX - rect.left, event.clientY - rect.top];
  }

  function overUi(target) {
    return target !== board && target instanceof Node && uiRoot.contains(target) && target !== uiRoot;
  }

  const buttonOf = { 0: 0, 2: 1, 1: 2 };
  document.addEventListener('pointerdown', (event) => {
    unlockAudio();
    if (event.pointerType === 'touch') return;
    call('wabahOverUi', overUi(event.target));
    call('wabahPointer', 'down', ...local(event), buttonOf[event.button] ?? 0);
  }, true);
  document.addEventListener('pointerup', (event) => {
    if (event.pointerType === 'touch') return;
    call('wabahOverUi', overUi(event.target));
    call('wabahPointer', 'up', ...local(event), buttonOf[event.button] ?? 0);
  }, true);
  document.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'touch') return;
    call('wabahOverUi', overUi(event.target));
    call('wabahPointer', 'move', ...local(event), 0);
  }, true);
  document.documentElement.addEventListener('pointerleave', (event) => {
    if (event.pointerType !== 'touch') call('wabahPointer', 'leave', 0, 0, 0);
  });
  board.addEventListener('contextmenu', (event) => event.preventDefault());

  // The first finger down (while none was) is also the primary pointer, until it lifts.
  let primaryTouch = null;
  function onTouch(phase, event) {
    if (phase === 'begin') unlockAudio();
    if (event.target === board && event.cancelable) event.preventDefault();
    for (const touch of event.changedTouches) {
      const [x, y] = local(touch);
      call('wabahTouch', phase, touch.identifier, x, y);
      if (phase === 'begin' && primaryTouch === null) {
        primaryTouch = touch.identifier;
        call('wabahOverUi', overUi(event.target));
        call('wabahPointer', 'down', x, y, 0);
      } else if (touch.identifier === primaryTouch) {
        call('wabahPointer', phase === 'move' ? 'move' : 'up', x, y, 0);
        if (phase !== 'move') primaryTouch = null;
      }
    }
  }
  const active = { passive: false, capture: true };
  document.addEventListener('touchstart', (event) => onTouch('begin', event), active);
  document.addEventListener('touchmove', (event) => onTouch('move', event), active);
  document.addEventListener('touchend', (event) => onTouch('end', event), active);
  document.addEventListener('touchcancel', (event) => onTouch('cancel', event), active);

  board.addEventListener('wheel', (event) => {
    event.preventDefault();
    const notches = event.deltaMode === 1 ? event.deltaY / 3 : event.deltaMode === 2 ? event.deltaY : event.deltaY / 100;
    call('wabahWheel', -notches);
  }, { passive: false });

  // Key codes in the order of platform::Key.
  const keyCodes = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'KeyA', 'KeyD', 'KeyW', 'KeyS', 'Space',
                    'Enter', 'Escape', 'Tab', 'Backspace'];
  function typing(target) {
    return target instanceof HTMLElement && (target.tagName === 'INPUT' || target.tagName === 'SELECT' ||
                                             target.tagName === 'TEXTAREA');
  }
  function onKey(down, event) {
    if (down) unlockAudio();
    if (typing(event.target)) return;
    const key = keyCodes.indexOf(event.code === 'NumpadEnter' ? 'Enter' : event.code);
    if (key < 0) return;
    if (event.target === document.body && key <= 3) event.preventDefault();
    call('wabahKey', down, key);
  }
  window.addEventListener('keydown', (event) => onKey(true, event));
  window.addEventListener('keyup', (event) => onKey(false, event));

  // ---- audio: the two players on Web Audio ----

  let audio = null;  // the AudioContext, made inside the first tap
  const clips = new Map();  // clip name -> Promise of an AudioBuffer (null when the clip has no file)
  const players = [0, 1].map(() => ({ gain: null, source: null, generation: 0, volume: 1, pending: null }));

  function unlockAudio() {
    if (!audio) {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) return;
      audio = new AudioContextClass();
      for (const player of players) {
        player.gain = audio.createGain();
        player.gain.gain.value = player.volume;
        player.gain.connect(audio.destination);
      }
      // Music asked for before the tap starts now.
      players.forEach((player, index) => {
        if (player.pending) {
          const { clip, loop, generation } = player.pending;
          player.pending = null;
          startClip(index, clip, loop, generation);
        }
      });
    }
    if (audio.state === 'suspended') audio.resume();
  }

  // A clip the game asks for by a name the page has no sound for is a fault of the build: it is
  // counted and reported once as a console error, which fails every browser test of the page.
  function checkClip(name) {
    if (assets.sounds[name] || stats.soundsMissing.includes(name)) return;
    stats.soundsMissing.push(name);
    console.error('no sound named ' + JSON.stringify(name));
  }

  function clipBuffer(name) {
    if (!clips.has(name)) {
      const file = assets.sounds[name];
      clips.set(name, file
        ? fetch('sounds/' + encodeURIComponent(file))
            .then((response) => response.arrayBuffer())
            // A copy: some browsers detach the buffer they decode.
            .then((bytes) => audio.decodeAudioData(bytes.slice(0)))
            .catch(() => null)
        : Promise.resolve(null));
    }
    return clips.get(name);
  }

  function stopSource(player) {
    if (!player.source) return;
    player.source.onended = null;
    try { player.source.stop(); } catch (e) { /* never started */ }
    player.source = null;
  }

  function startClip(index, clip, loop, generation) {
    const player = players[index];
    clipBuffer(clip).then((buffer) => {
      if (!buffer || player.generation !== generation) return;
      stopSource(player);
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.loop = loop;
      source.connect(player.gain);
      source.onended = () => {
        if (player.source === source) player.source = null;
        if (!loop && player.generation === generation) call('wabahAudioEnded', index, generation);
      };
      source.start();
      player.source = source;
      stats.soundsStarted.push(clip);
    });
  }

  function audioPlay(index, clip, loop, generation) {
    checkClip(clip);
    const player = players[index];
    player.generation = generation;
    stopSource(player);
    if (!audio) {
      player.pending = { clip, loop, generation };
      return;
    }
    startClip(index, clip, loop, generation);
  }

  function audioStop(index, generation) {
    const player = players[index];
    player.generation = generation;
    player.pending = null;
    stopSource(player);
  }

  function audioOneShot(index, clip, scale) {
    checkClip(clip);
    if (!audio) return;
    const player = players[index];
    clipBuffer(clip).then((buffer) => {
      if (!buffer) return;
      const source = audio.createBufferSource();
      const gain = audio.createGain();
      gain.gain.value = scale;
      source.buffer = buffer;
      source.connect(gain).connect(player.gain);
      source.start();
      stats.soundsStarted.push(clip);
    });
  }

  function audioVolume(index, volume) {
    const player = players[index];
    player.volume = volume;
    if (player.gain) player.gain.gain.value = volume;
  }

  // ---- the page ----

  // The game's diagnostic log is for developers: it reaches the console only on a page opened
  // with ?debug=1.
  const debug = new URLSearchParams(window.location.search).get('debug') === '1';
  function log(line) {
    if (debug) console.log(line);
  }

  function viewport() {
    return [board.clientWidth || window.innerWidth, board.clientHeight || window.innerHeight,
            window.devicePixelRatio || 1];
  }

  // What tests and measurements read: frames run, board redraws and their cost (the latest few).
  const stats = { frames: 0, boardDraws: 0, boardDrawMs: [], boardObjectsDrawn: 0, elementWrites: 0,
                  soundsStarted: [], soundsMissing: [], audioState: () => (audio ? audio.state : 'locked'),
                  // The gain each player's sounds go through: music, effects.
                  volumes: () => players.map((player) => (player.gain ? player.gain.gain.value : player.volume)) };

  function recordFrame(drewBoard, boardMs, drawn, elementWrites) {
    stats.frames++;
    followInvitation();
    showInviteQr();
    stats.elementWrites = elementWrites;
    if (!drewBoard) return;
    stats.boardDraws++;
    stats.boardObjectsDrawn = drawn;
    stats.boardDrawMs.push(boardMs);
    if (stats.boardDrawMs.length > 600) stats.boardDrawMs.shift();
  }

  // One game frame per animation frame; a hidden page gets no animation frames, so a timer keeps
  // the game (and its room connection's heartbeat) going at the rate the browser allows it.
  let lastTick = 0;
  function tick(now) {
    lastTick = performance.now();
    call('wabahTick', now);
  }
  function startLoop() {
    const frame = (now) => {
      tick(now);
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    setInterval(() => {
      if (performance.now() - lastTick > 500) tick(performance.now());
    }, 1000);
  }

  // A refusal (no tap, or a browser without full screen) leaves the page as it is.
  function setFullScreen(on) {
    try {
      const root = document.documentElement;
      let done = null;
      if (on && root.requestFullscreen) done = root.requestFullscreen();
      if (!on && document.exitFullscreen && document.fullscreenElement) done = document.exitFullscreen();
      if (done && done.catch) done.catch(() => {});
    } catch (e) { /* refused */ }
  }

  // The game runs: the boot screen goes.
  function pageReady() {
    const boot = document.getElementById('boot');
    if (boot) boot.remove();
    document.body.classList.add('running');
  }

  return {
    uiCreate, uiRemove, uiPlace, uiSetBasics, uiSetLabel, uiSetImage, uiSetInputField, uiSetOptions,
    uiSetDropdownValue, uiSetSlider, uiSetToggle,
    pictureIndex, picturesVersion: () => picturesVersion, preparePictures, boardBegin, boardSprite, boardOutline,
    boardText,
    audioPlay, audioStop, audioOneShot, audioVolume,
    viewport, stats, recordFrame, startLoop, pageReady, showScene, setFullScreen, log, qrModules,
  };
})();
