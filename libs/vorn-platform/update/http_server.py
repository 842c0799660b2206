#!/usr/bin/python3
"""A loopback HTTP server for the release-check tests.

Usage: http_server.py ROUTES.json. Prints "port N" once listening on 127.0.0.1. Every request reads the route
table again, so a test may rewrite it between calls. A route is {"status": 200, "headers": {..}, "body": text
or "file": path, "stall_after": bytes, "stall_ms": ms}: after stall_after bytes of the body the server waits
stall_ms before sending the rest.
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

routes_file = sys.argv[1]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        routes = json.load(open(routes_file))
        route = routes.get(self.path.split("?")[0])
        if route is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if "file" in route:
            body = open(route["file"], "rb").read()
        else:
            body = route.get("body", "").encode()
        self.send_response(route.get("status", 200))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        if not route.get("no_length"):
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        cut = route.get("stall_after", len(body))
        try:
            self.wfile.write(body[:cut])
            self.wfile.flush()
            if cut < len(body):
                time.sleep(route.get("stall_ms", 0) / 1000)
                self.wfile.write(body[cut:])
        except (BrokenPipeError, ConnectionResetError):
            pass
        if route.get("no_length"):
            self.close_connection = True


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("port %d" % server.server_address[1], flush=True)
server.serve_forever()
