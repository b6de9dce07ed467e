#!/usr/bin/env python3
"""Serves one audio file over http at its play rate, going silent for STALL_MS every EVERY_MS, so
that a stream of it has a decoder that stalls (as on a slow network) while others play.

usage: stalling_server.py FILE BYTES_PER_SECOND PORT_FILE [STALL_MS [EVERY_MS]]
Writes the port it listens on to PORT_FILE; every path serves FILE; runs until killed."""
import http.server
import socketserver
import sys
import time


def main():
    path, rate, port_file = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    stall = float(sys.argv[4] if len(sys.argv) > 4 else 500) / 1000
    every = float(sys.argv[5] if len(sys.argv) > 5 else 5000) / 1000
    with open(path, "rb") as f:
        data = f.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            # Two seconds ahead at once (what a player's first request gets), then the play rate.
            step = 0.05
            first = int(2 * rate)
            sent = 0
            start = time.monotonic()
            next_stall = start + every
            try:
                self.wfile.write(data[:first])
                sent = first
                while sent < len(data):
                    now = time.monotonic()
                    if now >= next_stall:
                        time.sleep(stall)
                        next_stall += every
                    chunk = data[sent:sent + int(rate * step)]
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    sent += len(chunk)
                    time.sleep(step)
            except (BrokenPipeError, ConnectionResetError):
                pass

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), Handler)
    with open(port_file, "w") as f:
        f.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
