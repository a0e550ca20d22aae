#!/usr/bin/python3
"""The image benchmark's reference: OpenImageIO reading files through its Python binding.

Reads lines "<type> <path>" on standard input (type: uint8 or float) and answers each
with "<seconds> <height> <width> <channels>": the CPU time that opening the file, reading
all its pixels into samples of that type and closing it took on this thread (as the
benchmark times the plug-ins), timed in this process so that its start-up is no part of it. A file it cannot read gets "error <text>".
Runs on one thread, as the plug-ins decode.
"""

import sys
import time

import OpenImageIO as oiio

TYPES = {"uint8": oiio.UINT8, "float": oiio.FLOAT}


def read(kind, path):
    start = time.thread_time()
    image = oiio.ImageInput.open(path)
    if image is None:
        return None, oiio.geterror()
    pixels = image.read_image(TYPES[kind])
    error = image.geterror() if pixels is None else ""
    image.close()
    took = time.thread_time() - start
    return (took, pixels.shape) if pixels is not None else (None, error or "no pixels")


def main():
    oiio.attribute("threads", 1)
    for line in sys.stdin:
        kind, path = line.rstrip("\n").split(" ", 1)
        took, shape = read(kind, path)
        print(f"error {shape}" if took is None else f"{took:.9f} {' '.join(map(str, shape))}", flush=True)


if __name__ == "__main__":
    main()
