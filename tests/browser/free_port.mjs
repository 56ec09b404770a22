// Ports for processes that must be told theirs before they start (a server that names its own
// public address, a redis-server).

import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';

// A loopback port nothing holds at the moment of asking, drawn below the kernel's ephemeral range:
// a port from that range can be taken meanwhile by any outgoing connection or port-0 server.
function ephemeralLow() {
  try {
    return Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]) || 32768;
  } catch {
    return 32768;
  }
}

export async function freePort() {
  const lowest = 10000;
  const highest = Math.max(lowest + 1000, ephemeralLow() - 1);
  for (;;) {
    const port = lowest + Math.floor(Math.random() * (highest - lowest + 1));
    const probe = createServer();
    const free = await new Promise((resolve) => {
      probe.once('error', () => resolve(false));
      probe.listen(port, '127.0.0.1', () => probe.close(() => resolve(true)));
    });
    if (free) return port;
  }
}
