'use strict';
// Exact-size reads from a socket: read(n) gives n bytes, or fewer when the other side closed
// or the deadline passed first.

class ByteReader {
  constructor(socket) {
    this.chunks = [];
    this.buffered = 0;
    this.ended = false;
    this.wake = () => {};
    socket.on('data', (chunk) => { this.chunks.push(chunk); this.buffered += chunk.length; this.wake(); });
    socket.on('end', () => { this.ended = true; this.wake(); });
    socket.on('close', () => { this.ended = true; this.wake(); });
  }

  async read(n, deadline) {
    while (this.buffered < n && !this.ended && Date.now() < deadline) {
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, deadline - Date.now());
        this.wake = () => { clearTimeout(timer); resolve(); };
      });
    }
    return this.take(Math.min(n, this.buffered));
  }

  take(n) {
    const all = Buffer.concat(this.chunks);
    this.chunks = [all.subarray(n)];
    this.buffered = all.length - n;
    return all.subarray(0, n);
  }
}

module.exports = { ByteReader };
