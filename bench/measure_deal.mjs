// The time the room's deal takes, with six wabah-bot peers on loopback against a real
// wabah-server: the facilitator and five role players sit at a table, the facilitator presses
// Start, and the clock runs until (a) the facilitator's own peer holds the dealt deck (its deal
// has gone out and come back through the room) and (b) every peer holds it. Prints the median and
// the spread over the games as one JSON line.
//
//   node bench/measure_deal.mjs [--games 20]

import { spawn } from 'node:child_process';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { startServer } from '../tests/browser/support.mjs';

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const botBinary = path.join(repository, 'build', 'native', 'wabah-bot');
const games = Number(process.argv[process.argv.indexOf('--games') + 1] || 20);
// Five role players at the lobby's first difficulty ("easy"): hands of 2, 7 event cards and 4
// epidemic cards, so 48 + 7 − 10 + 4 cards stay in the deck.
const deckAfterDeal = 49;

class Bot {
  constructor(url, nick) {
    this.nick = nick;
    this.child = spawn(botBinary, ['--server', url, '--nick', nick], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.waiting = [];
    createInterface({ input: this.child.stdout }).on('line', (line) => this.waiting.shift()?.(line));
    this.child.stderr.resume();
  }
  send(line) { this.child.stdin.write(line + '\n'); }
  ask(command) {
    return new Promise((resolve) => {
      this.waiting.push((line) => resolve(JSON.parse(line)));
      this.send(command);
    });
  }
  async until(command, done, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const answer = await this.ask(command);
      if (done(answer)) return answer;
      if (Date.now() > deadline) throw new Error(`${command}: never got there: ${JSON.stringify(answer)}`);
      await new Promise((resolve) => setTimeout(resolve, 2));
    }
  }
  quit() { this.send('quit'); }
}

const dealt = (t) => t.playerDeck?.deck.length === deckAfterDeal && t.playerDeck.hands.every((h) => h.length === 2);

async function oneGame(wsUrl, index) {
  const nicks = ['Ana', 'Budi', 'Citra', 'Dewi', 'Eka', 'Fajar'];
  const bots = nicks.map((nick) => new Bot(wsUrl, nick));
  try {
    for (const bot of bots) await bot.until('status', (s) => s.connected === true);
    const room = `Deal${index}`;
    for (const line of ['press OpenCreateRoomPanelButton', `type CreatePlayerNameInput ${nicks[0]}`,
                        `type RoomNameInput ${room}`, 'choose RoomSizeDropdown 4', 'press CreateRoomButton']) {
      bots[0].send(line);
    }
    await bots[0].until('status', (s) => s.inRoom === true && s.master === true);
    for (let k = 1; k < bots.length; k++) {
      for (const line of ['press OpenJoinRoomPanelButton', `type JoinPlayerNameInput ${nicks[k]}`,
                          `type JoinRoomNameInput ${room}`, 'press JoinRoomButton']) {
        bots[k].send(line);
      }
      await bots[k].until('status', (s) => s.inRoom === true && s.room === room);
    }
    for (const bot of bots) await bot.until('status', (s) => s.players === bots.length);
    const start = performance.now();
    bots[0].send('press StartButton');
    const held = await Promise.all(bots.map(async (bot) => {
      // `table` answers only in the game scene.
      await bot.until('status', (s) => s.scene === 1);
      await bot.until('table', dealt);
      return performance.now() - start;
    }));
    return { master: held[0], all: Math.max(...held) };
  } finally {
    for (const bot of bots) bot.quit();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const server = await startServer();
const wsUrl = server.url.replace(/^http/, 'ws') + 'ws';
try {
  const results = [];
  for (let g = 0; g < games; g++) results.push(await oneGame(wsUrl, g));
  const round = (ms) => Math.round(ms * 10) / 10;
  console.log(JSON.stringify({
    games,
    rolePlayers: 5,
    masterHoldsDealMs: { median: round(median(results.map((r) => r.master))),
                         min: round(Math.min(...results.map((r) => r.master))),
                         max: round(Math.max(...results.map((r) => r.master))) },
    everyPeerHoldsDealMs: { median: round(median(results.map((r) => r.all))),
                            min: round(Math.min(...results.map((r) => r.all))),
                            max: round(Math.max(...results.map((r) => r.all))) },
  }));
} finally {
  await server.stop();
}
