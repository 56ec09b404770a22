// The page's side of a player's seat and of the page's comings and goings, put in front of the
// compiled game (--pre-js) next to web_runtime.js.
//
// The seat: the secret user key the game says hello with and the seat text the game keeps
// (src/web/browser_seat_store.cpp) live in the tab's sessionStorage, so a reload takes the seat
// back, and in localStorage under the room's name, so that opening the room's address
// (?room=NAME, which the page's address shows once a seat is kept) after the tab was closed takes
// it back too, while the room still keeps it (the same address is the room's invitation link:
// a page with no seat kept for the room follows the invitation instead). The key is handed to the
// game only: it is never logged, shown, or put in the address.
//
// The page's comings and goings: when the page is shown again, restored from the back-forward
// cache, back online or resumed after being frozen, the game is told at once (wabahPageBack), so
// it tests its connection then instead of at its next interval.
//
// With ?debug=1 the page offers its tests Module.wabahDebug: the table text, the connection's
// status, a change of the local table only (to see a table that differs noticed), and the times
// of the page's last return.

Module.wabahPage = (function () {
  'use strict';

  const sessionKeyName = 'wabah.key';
  const sessionSeatName = 'wabah.seat';
  const roomSeatPrefix = 'wabah.seat.';
  // Seats kept for a room longer than this are long gone from the room service; they are dropped
  // from the page's storage so that it does not fill up.
  const keepRoomSeatMs = 24 * 60 * 60 * 1000;

  // Storage the browser refuses (private modes, disabled site data, a full quota) leaves the seat
  // in memory only: the game goes on, a reload then starts afresh.
  function read(storage, name) {
    try {
      return window[storage].getItem(name);
    } catch (e) {
      return null;
    }
  }
  function write(storage, name, value) {
    try {
      window[storage].setItem(name, value);
    } catch (e) { /* kept in memory only */ }
  }
  function remove(storage, name) {
    try {
      window[storage].removeItem(name);
    } catch (e) { /* nothing kept */ }
  }

  function usableKey(key) {
    return typeof key === 'string' && /^[A-Za-z0-9_-]{16,64}$/.test(key);
  }

  function freshKey() {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // A room's entry: { key, seat, savedAt }; null when there is none or it is not one.
  function roomEntry(name) {
    const text = read('localStorage', name);
    if (text === null) return null;
    try {
      const entry = JSON.parse(text);
      if (entry && usableKey(entry.key) && typeof entry.seat === 'string' && Number.isFinite(entry.savedAt)) {
        return entry;
      }
    } catch (e) { /* not an entry */ }
    return null;
  }

  function roomNames() {
    const names = [];
    try {
      for (let i = 0; i < localStorage.length; i++) {
        const name = localStorage.key(i);
        if (name && name.startsWith(roomSeatPrefix)) names.push(name);
      }
    } catch (e) { /* no storage */ }
    return names;
  }

  for (const name of roomNames()) {
    const entry = roomEntry(name);
    if (!entry || Date.now() - entry.savedAt > keepRoomSeatMs) remove('localStorage', name);
  }

  // The key and seat this page starts with: the room's of the address when it keeps one, else
  // the tab's, else a new key and no seat.
  const addressRoom = new URLSearchParams(location.search).get('room');
  let key = null;
  let seat = null;
  const fromAddress = addressRoom ? roomEntry(roomSeatPrefix + addressRoom) : null;
  if (fromAddress) {
    key = fromAddress.key;
    seat = fromAddress.seat;
  } else if (usableKey(read('sessionStorage', sessionKeyName))) {
    key = read('sessionStorage', sessionKeyName);
    seat = read('sessionStorage', sessionSeatName);
  } else {
    key = freshKey();
  }
  write('sessionStorage', sessionKeyName, key);
  if (seat !== null) write('sessionStorage', sessionSeatName, seat); else remove('sessionStorage', sessionSeatName);
  // The room whose entry this page writes; known again at the first save.
  let seatRoom = fromAddress ? addressRoom : null;

  function showRoomInAddress(room) {
    try {
      const url = new URL(location.href);
      if (room) url.searchParams.set('room', room); else url.searchParams.delete('room');
      if (url.href !== location.href) history.replaceState(history.state, '', url.href);
    } catch (e) { /* the address stays as it was */ }
  }

  // ---- what the game calls (browser_seat_store.cpp) ----

  function userKey() {
    return key;
  }
  // The game made a key of its own (the kept one was not usable): that is the one kept.
  function setUserKey(newKey) {
    key = newKey;
    write('sessionStorage', sessionKeyName, key);
  }
  function loadSeat() {
    return seat === null ? '' : seat;
  }
  function saveSeat(room, text) {
    if (seatRoom && seatRoom !== room) remove('localStorage', roomSeatPrefix + seatRoom);
    seat = text;
    seatRoom = room;
    write('sessionStorage', sessionKeyName, key);
    write('sessionStorage', sessionSeatName, text);
    write('localStorage', roomSeatPrefix + room, JSON.stringify({ key, seat: text, savedAt: Date.now() }));
    showRoomInAddress(room);
  }
  function clearSeat() {
    if (seatRoom) remove('localStorage', roomSeatPrefix + seatRoom);
    seat = null;
    seatRoom = null;
    remove('sessionStorage', sessionSeatName);
    showRoomInAddress(null);
  }

  // ---- the page's comings and goings ----

  // The page's last return, for tests and measurements: what took it away and when, what brought
  // it back and when (page time), and when the game was then back in its room with everything it
  // had missed.
  const lastReturn = { awayWhy: null, awayAt: null, why: null, at: null, backInRoomAt: null };
  let away = null;
  function gone(why) {
    if (!away) away = { why, at: performance.now() };
  }
  function back(why) {
    // One return often brings several events (resume, then visibilitychange): the first one
    // after going away starts the record.
    const pending = lastReturn.at !== null && lastReturn.backInRoomAt === null;
    if (away || !pending) {
      lastReturn.awayWhy = away ? away.why : null;
      lastReturn.awayAt = away ? away.at : null;
      lastReturn.why = why;
      lastReturn.at = performance.now();
      lastReturn.backInRoomAt = null;
    }
    away = null;
    const target = Module.wabahPageBack;
    if (typeof target === 'function') target(why, performance.now());
  }
  function backInRoom() {
    if (lastReturn.at !== null && lastReturn.backInRoomAt === null) lastReturn.backInRoomAt = performance.now();
  }

  // Going away needs nothing of the game: the seat is kept at every change, and the connection
  // is tested on the return. It is only noted.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') back('visibilitychange'); else gone('hidden');
  });
  // A page restored from the back-forward cache; a page loaded afresh starts its game anyway.
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) back('pageshow');
  });
  window.addEventListener('pagehide', (event) => {
    if (event.persisted) gone('pagehide');
  });
  window.addEventListener('online', () => back('online'));
  window.addEventListener('offline', () => gone('offline'));
  document.addEventListener('resume', () => back('resume'));
  document.addEventListener('freeze', () => gone('freeze'));

  // ---- the tests' hook ----

  if (new URLSearchParams(location.search).get('debug') === '1') {
    const callGame = (name, ...args) => (typeof Module[name] === 'function' ? Module[name](...args) : null);
    Module.wabahDebug = {
      // The table text as wabah-bot prints it; null outside the game scene.
      table: () => callGame('wabahDebugTable') || null,
      status: () => JSON.parse(callGame('wabahDebugStatus') || 'null'),
      alterTable: () => callGame('wabahDebugAlterTable') === true,
      lastReturn: () => Object.assign({}, lastReturn),
    };
  }

  // The page started with a seat to take back: an invitation in its address is not followed.
  const startedWithSeat = seat !== null;

  return { userKey, setUserKey, loadSeat, saveSeat, clearSeat, backInRoom, startedWithSeat };
})();
