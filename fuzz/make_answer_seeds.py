#!/usr/bin/env python3
"""Writes seed answers for answer_fuzzer into the folder given: sized, chunked, gzip, deflate, until the close.
Each file's first byte is the piece size the fuzzer cuts the rest into."""
import gzip
import os
import sys
import zlib

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
json = b'[[["Hallo Welt","Hello world",null,null,1]],null,"en"]'


def chunked(body, size):
    out = b""
    for at in range(0, len(body), size):
        part = body[at:at + size]
        out += b"%x;ext=1\r\n" % len(part) + part + b"\r\n"
    return out + b"0\r\nX-Trailer: 1\r\n\r\n"


seeds = {
    "sized": b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(json) + json,
    "chunked": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(json, 9),
    "gzip": b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
    + chunked(gzip.compress(json), 16),
    "deflate": b"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: %d\r\n\r\n"
    % len(zlib.compress(json)) + zlib.compress(json),
    "close": b"HTTP/1.0 200 OK\r\n\r\n" + json,
    "interim": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 429 Too Many\r\nRetry-After: 3\r\nConnection: close\r\n"
    b"Content-Length: 4\r\n\r\nbusy",
}
for name, answer in seeds.items():
    for piece in (1, 7, 63):
        with open(os.path.join(folder, "%s-%d" % (name, piece)), "wb") as out:
            out.write(bytes([piece - 1]) + answer)
