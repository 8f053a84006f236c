#!/usr/bin/python3
"""A static file server for one folder on 127.0.0.1, compressing text with gzip for clients that
accept it, as IIS and nginx serve the exported rankings.

Usage: page_server.py FOLDER PORT   (PORT 0 picks a free one; the chosen port is printed first)
"""
import gzip
import io
import http.server
import os
import sys
from functools import partial

COMPRESSED = (".html", ".js", ".json", ".css", ".svg")


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        wants_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (wants_gzip and path.endswith(COMPRESSED) and os.path.isfile(path)):
            return super().send_head()
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), compresslevel=6)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return io.BytesIO(body)  # written by do_GET, left out by do_HEAD

    def log_message(self, *args):
        pass


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    Handler.extensions_map = {**Handler.extensions_map, ".js": "text/javascript; charset=utf-8",
                              ".html": "text/html; charset=utf-8", ".json": "application/json"}
    handler = partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
