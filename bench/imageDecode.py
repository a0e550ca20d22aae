#!/usr/bin/python3
"""Decodes a large image through each image plug-in and times oiiotool reading the same
file in the same run; prints the times and their ratios.

    bench/imageDecode.py [format ...]      (default: every format listed in FORMATS)

Builds the preset "bench" (4 jobs), writes the images into a temporary folder (nothing is
kept) with real encoders, then for each format:
  - the plug-in: median of imgLoadHeader + decode over a file already in memory, and of a
    plain copy of the same bytes (kqImageDecodeBench);
  - OpenImageIO, the library behind oiiotool, through its Python binding: median time of
    opening the file and reading its pixels in their stored type;
  - oiiotool: median wall time of reading the file (-i:now=1), less that of reading a
    one-pixel file of the same format (start-up and library loading).
A new format adds a line to FORMATS: its plug-in and a function writing its test image.
"""

import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import OpenImageIO as oiio

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = ROOT / "build" / "bench"
WIDTH, HEIGHT = 4096, 2160
RUNS = 7


def scene(width, height, seed=7):
    """A picture with smooth gradients, flat areas and fine noise, values 0 to about 4."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    picture = np.stack([x / width, y / height, 0.5 + 0.5 * np.sin(x / 37.0) * np.cos(y / 23.0)], axis=2)
    picture *= 4.0 * (1.0 + 0.05 * rng.standard_normal((height, width, 1)).astype(np.float32))
    picture[height // 3: height // 2, :] = 0.25  # a band of one colour
    return np.clip(picture, 0, None).astype(np.float32)


def write_pfm(path, picture):
    height, width, _ = picture.shape
    path.write_bytes(f"PF\n{width} {height}\n-1.0\n".encode() + picture[::-1].astype("<f4").tobytes())


def oiiotool_converted(work, name, picture, *options):
    source = work / f"{name}.pfm"
    write_pfm(source, picture)
    target = work / name
    subprocess.run(["oiiotool", str(source), *options, "-o", str(target)], check=True)
    source.unlink()
    return target


def dpx_10bit(work, width, height):
    return oiiotool_converted(work, f"{width}x{height}.dpx", scene(width, height) / 4.0, "-d", "uint10")


def hdr_run_length(work, width, height):
    return oiiotool_converted(work, f"{width}x{height}.hdr", scene(width, height))


# format: plug-in module, image writer, decodes to time (float: imgDecodef)
FORMATS = {
    "dpx": ("plugins/image/dpx/kqImageDpx64.so", dpx_10bit, [False]),
    "hdr": ("plugins/image/hdr/kqImageHdr64.so", hdr_run_length, [False, True]),
}


def build():
    subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "bench", "-j", "4"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


def plugin_times(plugin, image, floats):
    command = [str(BUILD / "bench" / "kqImageDecodeBench"), str(BUILD / plugin), str(image), "--runs", str(RUNS)]
    output = subprocess.run(command + (["--float"] if floats else []), check=True, capture_output=True,
                            text=True).stdout.split()
    values = dict(zip(output[::2], output[1::2]))
    return float(values["decode_ms"]), float(values["copy_ms"])


def median_milliseconds(work):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        work()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def openimageio_milliseconds(image):
    def read():
        file = oiio.ImageInput.open(str(image))
        assert file.read_image(oiio.UNKNOWN) is not None, oiio.geterror()
        file.close()

    return median_milliseconds(read)


def oiiotool_milliseconds(image, tiny):
    def read(path):
        return lambda: subprocess.run(["oiiotool", "-i:now=1", str(path)], check=True, capture_output=True)

    return median_milliseconds(read(image)) - median_milliseconds(read(tiny))


def main(names):
    build()
    print(f"{WIDTH} x {HEIGHT} pixels, {RUNS} runs, oiiotool with {os.cpu_count()} threads")
    with tempfile.TemporaryDirectory() as temp:
        work = pathlib.Path(temp)
        for name in names or FORMATS:
            plugin, write, decodes = FORMATS[name]
            image, tiny = write(work, WIDTH, HEIGHT), write(work, 1, 1)
            library, tool = openimageio_milliseconds(image), oiiotool_milliseconds(image, tiny)
            for floats in decodes:
                decode, copy = plugin_times(plugin, image, floats)
                kind = "float" if floats else "8-bit"
                print(f"{name} {kind}: {image.stat().st_size / 1e6:.1f} MB; plug-in {decode:.1f} ms, "
                      f"OpenImageIO {library:.1f} ms, oiiotool {tool:.1f} ms, copy of the bytes {copy:.1f} ms; "
                      f"OpenImageIO / plug-in {library / decode:.1f}, oiiotool / plug-in {tool / decode:.1f}, "
                      f"plug-in / copy {decode / copy:.1f}")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
