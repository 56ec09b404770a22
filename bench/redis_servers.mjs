// Deliveries per second of several wabah-servers sharing one Redis room directory against one
// server: a redis-server of its own on a loopback port, N servers with --redis, and one
// wabah-load per server at once, each opening its share of the rooms on its server. Run by hand;
// prints one JSON line per run and a Markdown table of medians.
//
//   node bench/redis_servers.mjs --runs 3 --servers 1 --servers 3 [--rooms 100] [--threads 4]

import { spawn } from 'node:child_process';
import { freePort } from '../tests/browser/free_port.mjs';

const args = process.argv.slice(2);
let runs = 3;
let rooms = 100;
let threads = 4;
const counts = [];
const serverBinary = 'build/native/wabah-server';
const loadBinary = 'build/native/wabah-load';
for (let i = 0; i < args.length; i += 2) {
  if (args[i] === '--runs') runs = Number(args[i + 1]);
  else if (args[i] === '--rooms') rooms = Number(args[i + 1]);
  else if (args[i] === '--threads') threads = Number(args[i + 1]);
  else if (args[i] === '--servers') counts.push(Number(args[i + 1]));
  else throw new Error(`unknown option ${args[i]}`);
}
if (!counts.length) counts.push(1, 3);

function start(command, args, ready) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const onData = (chunk) => {
      out += chunk;
      if (ready(out)) resolve(child);
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => reject(new Error(`${command} exited with ${code}: ${out}`)));
  });
}

const stop = (child) => new Promise((resolve) => {
  if (child.exitCode !== null) return resolve();
  child.on('exit', resolve);
  child.kill('SIGTERM');
});

function load(port, pid, share) {
  return new Promise((resolve) => {
    const child = spawn(loadBinary, ['--server', `ws://127.0.0.1:${port}/ws`, '--server-pid', String(pid),
      '--rooms', String(share), '--players', '6', '--echo-all', '--rate', '0', '--seconds', '5', '--threads', '2',
      '--io-threads', '2'], { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.on('exit', () => {
      try { resolve(JSON.parse(out.trim().split('\n').pop())); } catch { resolve({}); }
    });
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const limits = ['--rate', '10000000', '--burst', '10000000', '--send-queue-bytes', '67108864',
  '--max-connections-per-address', '100000', '--max-rooms-per-address', '100000'];
const table = {};
for (let run = 0; run < runs; ++run) {
  for (const count of counts) {
    const redisPort = await freePort();
    const redis = await start('redis-server', ['--port', String(redisPort), '--bind', '127.0.0.1', '--save', '',
      '--appendonly', 'no'], (out) => out.includes('Ready to accept connections'));
    const servers = [];
    for (let i = 0; i < count; ++i) {
      const port = await freePort();
      const child = await start(serverBinary, ['--bind', '127.0.0.1', '--port', String(port), '--threads',
        String(threads), '--redis', `redis://127.0.0.1:${redisPort}`, '--public-url', `ws://127.0.0.1:${port}/ws`,
        ...limits], (out) => out.includes('listening on'));
      servers.push({ child, port });
    }
    const results = await Promise.all(servers.map(({ child, port }) => load(port, child.pid, Math.round(rooms / count))));
    const perSecond = results.reduce((sum, r) => sum + (r.deliveries_per_second ?? 0), 0);
    const cpu = results.reduce((sum, r) => sum + (r.server_cpu_seconds ?? 0), 0);
    console.error(JSON.stringify({ run, servers: count, deliveriesPerSecond: perSecond, serverCpuSeconds: cpu,
      p99: results.map((r) => r.p99_us) }));
    (table[count] ??= []).push(perSecond);
    for (const { child } of servers) await stop(child);
    await stop(redis);
  }
}
console.log('| servers over one Redis | deliveries per second (median) |');
console.log('|---|---|');
for (const count of counts) console.log(`| ${count} | ${(median(table[count]) / 1e6).toFixed(2)}M/s |`);
