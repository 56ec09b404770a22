// Side-by-side load figures of several wabah-server configurations in one run: each run starts a
// fresh server, drives it with wabah-load at one load of the table and stops it again. Run by
// hand; it prints one JSON line per run on standard error as it goes and a Markdown table of
// medians at the end.
//
//   node bench/compare_servers.mjs --runs 3 \
//     --server "one thread=build/native/wabah-server --threads 1" \
//     --server "default threads=build/native/wabah-server"
//
// Options: --runs N (default 3), --load NAME (repeatable; default every load below),
// --load-binary PATH (default build/native/wabah-load), --server "LABEL=COMMAND ARGS" (repeatable;
// a word `load=PATH` in it names the generator for that server, for a server of an older protocol),
// --tls (every server speaks WSS with a self-signed certificate made for the run, which the
// generator trusts through --ca-file).

import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// Rooms of 6, every action echoed to the whole room, the sender included.
const loads = {
  'saturated, 600 clients': ['--rooms', '100', '--players', '6', '--echo-all', '--rate', '0', '--seconds', '5'],
  'paced 20/s, 60 clients': ['--rooms', '10', '--players', '6', '--echo-all', '--rate', '20', '--seconds', '10'],
  'paced 20/s, 1,200 clients': ['--rooms', '200', '--players', '6', '--echo-all', '--rate', '20', '--seconds', '10'],
  'paced 20/s, 6,000 clients': ['--rooms', '1000', '--players', '6', '--echo-all', '--rate', '20', '--seconds', '10'],
  'idle, 6,000 clients': ['--rooms', '1000', '--players', '6', '--idle', '--hold-seconds', '3'],
};

const args = process.argv.slice(2);
let runs = 3;
let loadBinary = 'build/native/wabah-load';
let tls = false;
const servers = [];
const chosen = [];

for (let i = 0; i < args.length; ++i) {
  const value = args[i + 1];
  if (args[i] === '--runs') runs = Number(value), ++i;
  else if (args[i] === '--load') chosen.push(value), ++i;
  else if (args[i] === '--load-binary') loadBinary = value, ++i;
  else if (args[i] === '--tls') tls = true;
  else if (args[i] === '--server') {
    const at = value.indexOf('=');
    const words = value.slice(at + 1).split(/\s+/).filter(Boolean);
    const load = words.find((w) => w.startsWith('load='));
    servers.push({ label: value.slice(0, at), command: words.filter((w) => w !== load),
                   loadBinary: load ? load.slice(5) : null });
    ++i;
  } else {
    console.error(`unknown option ${args[i]}`);
    process.exit(2);
  }
}
if (servers.length === 0) {
  console.error('give at least one --server "LABEL=COMMAND"');
  process.exit(2);
}
const loadNames = chosen.length ? chosen : Object.keys(loads);

// The certificate names localhost, the name the generator connects to, and 127.0.0.1.
let certificate = null;
if (tls) {
  const folder = mkdtempSync(join(tmpdir(), 'wabah-bench-tls-'));
  process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
  certificate = { cert: join(folder, 'cert.pem'), key: join(folder, 'key.pem') };
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-days', '1', '-subj', '/CN=localhost', '-addext', 'subjectAltName=DNS:localhost,IP:127.0.0.1',
    '-keyout', certificate.key, '-out', certificate.cert], { stdio: 'ignore' });
}

function startServer(command) {
  return new Promise((resolve, reject) => {
    const tlsArgs = certificate ? ['--tls-cert', certificate.cert, '--tls-key', certificate.key] : [];
    const child = spawn(command[0], [...command.slice(1), ...tlsArgs, '--bind', '127.0.0.1', '--port', '0'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(/listening on [^:]+:(\d+)/);
      if (match) resolve({ child, port: Number(match[1]) });
    });
    child.on('exit', (code) => reject(new Error(`${command[0]} exited with ${code}`)));
  });
}

function runLoad(binary, port, pid, loadArgs) {
  return new Promise((resolve) => {
    const address = certificate ? ['--server', `wss://localhost:${port}/ws`, '--ca-file', certificate.cert]
      : ['--server', `ws://127.0.0.1:${port}/ws`];
    const child = spawn(binary, [...address, '--server-pid', String(pid), ...loadArgs],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.on('exit', () => {
      const lines = out.trim().split('\n');
      try { resolve(JSON.parse(lines[lines.length - 1])); } catch { resolve(null); }
    });
  });
}

const median = (values) => {
  const sorted = values.filter((v) => typeof v === 'number').sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : null;
};

const results = {};
for (const load of loadNames) {
  for (let run = 0; run < runs; ++run) {
    // Configurations take turns within each run, so that whatever else the machine does falls
    // on all of them alike.
    for (const server of servers) {
      const { child, port } = await startServer(server.command);
      const result = await runLoad(server.loadBinary ?? loadBinary, port, child.pid, loads[load]);
      child.kill('SIGTERM');
      await new Promise((resolve) => child.on('exit', resolve));
      console.error(JSON.stringify({ load, server: server.label, run, result }));
      ((results[load] ??= {})[server.label] ??= []).push(result ?? {});
    }
  }
}

const format = (value, digits = 1) => (value === null ? '—' : Number(value).toFixed(digits));
console.log(`| load${tls ? ' (over TLS)' : ''} | ${servers.map((s) => s.label).join(' | ')} |`);
console.log(`|---|${servers.map(() => '---').join('|')}|`);
for (const load of loadNames) {
  const cells = servers.map((server) => {
    const rows = results[load][server.label];
    if (load.startsWith('idle')) {
      return `${format(median(rows.map((r) => r.rss_per_connection_bytes)) / 1024)} KiB per connection`;
    }
    const perSecond = median(rows.map((r) => r.deliveries_per_second));
    const cpu = median(rows.map((r) => r.server_cpu_us_per_delivery));
    const p50 = median(rows.map((r) => r.p50_us));
    const p99 = median(rows.map((r) => r.p99_us));
    const lost = median(rows.map((r) => r.lost));
    return `${format(perSecond / 1000)}k/s, ${format(cpu, 2)} µs CPU, p50 ${format(p50 / 1000, 2)} ms, ` +
      `p99 ${format(p99 / 1000, 2)} ms${lost ? `, lost ${lost}` : ''}`;
  });
  console.log(`| ${load} | ${cells.join(' | ')} |`);
}
