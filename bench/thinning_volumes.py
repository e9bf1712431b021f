#!/usr/bin/python3
"""Writes the three benchmark volumes of the thinning benchmark.

usage: thinning_volumes.py DIR

  ball.vol     a solid ball of radius 40 in a 100^3 array
  tubes.vol    random thick tubes in 256 x 256 x 128
  blobs.vol    thresholded smoothed noise in 192^3
  vessels.vol  a large sparse volume like a stack of neurites or vessels:
               random tubes of radius 1.5 to 5 filling about 1 % of
               1024 x 1024 x 256

Each file holds the dimensions M, N, P as three little-endian int64, then the
M*N*P voxels as bytes (0 or 1) in column-major order. Fixed seeds: the same
volumes on every run. load_volume() reads a file back as a NumPy array.
"""
import os
import sys

import numpy as np
from scipy import ndimage

NAMES = ("ball", "tubes", "blobs", "vessels")


def ball():
    r = np.arange(100) - 49.5
    x, y, z = np.meshgrid(r, r, r, indexing="ij")
    return x * x + y * y + z * z <= 40.0 ** 2


def tubes():
    shape = (256, 256, 128)
    rng = np.random.default_rng(7)
    grid = np.stack(np.meshgrid(*[np.arange(n, dtype=np.float32) for n in shape], indexing="ij"), axis=-1)
    volume = np.zeros(shape, dtype=bool)
    for _ in range(24):
        a = rng.uniform(0, shape).astype(np.float32)
        b = rng.uniform(0, shape).astype(np.float32)
        radius = rng.uniform(4, 9)
        d = b - a
        t = np.clip(((grid - a) @ d) / float(d @ d), 0, 1)
        nearest = a + t[..., None] * d
        volume |= ((grid - nearest) ** 2).sum(axis=-1) <= radius * radius
    return volume


def blobs():
    rng = np.random.default_rng(11)
    field = ndimage.gaussian_filter(rng.standard_normal((192, 192, 192)), sigma=4)
    return field > np.percentile(field, 70)


def tube_network(shape, radii, fraction, seed):
    """Random straight tubes, each of a radius drawn from `radii` (low, high)
    and a length of a quarter to a half of the volume's width, until about
    `fraction` of the voxels are object. Each tube is a ball stamped at every
    voxel along its axis, so the work grows with the object, not the volume."""
    rng = np.random.default_rng(seed)
    volume = np.zeros(shape, dtype=bool)
    extent = np.array(shape, dtype=float)
    balls = {}
    drawn, target = 0.0, fraction * volume.size
    while drawn < target:
        radius = rng.uniform(*radii)
        a = rng.uniform(0, extent)
        direction = rng.standard_normal(3)
        direction /= np.linalg.norm(direction)
        b = np.clip(a + direction * rng.uniform(0.25, 0.5) * max(shape[:2]), 0, extent - 1)
        length = float(np.linalg.norm(b - a))
        steps = int(np.ceil(length * 2)) + 1
        axis = np.unique(np.rint(a + np.linspace(0, 1, steps)[:, None] * (b - a)).astype(np.int64), axis=0)
        r = int(np.ceil(radius))
        key = round(radius, 2)
        if key not in balls:
            g = np.mgrid[-r:r + 1, -r:r + 1, -r:r + 1].reshape(3, -1).T
            balls[key] = g[(g * g).sum(axis=1) <= radius * radius]
        points = (axis[:, None, :] + balls[key][None, :, :]).reshape(-1, 3)
        inside = np.all((points >= 0) & (points < np.array(shape)), axis=1)
        points = points[inside]
        volume[points[:, 0], points[:, 1], points[:, 2]] = True
        drawn += np.pi * radius * radius * length
    return volume


def blob_field(shape, seed, tile=128):
    """Thresholded smoothed noise (about 30 % object) of any size: one
    periodic tile of `tile`^3, repeated, so that every size has the same
    texture."""
    rng = np.random.default_rng(seed)
    field = ndimage.gaussian_filter(rng.standard_normal((tile,) * 3).astype(np.float32), sigma=4, mode="wrap")
    block = field > np.percentile(field, 70)
    reps = [-(-n // tile) for n in shape]
    return np.tile(block, reps)[:shape[0], :shape[1], :shape[2]]


def vessels():
    return tube_network((1024, 1024, 256), (1.5, 5.0), 0.01, 13)


def clear_outer_layer(volume):
    volume = volume.copy()
    volume[[0, -1], :, :] = False
    volume[:, [0, -1], :] = False
    volume[:, :, [0, -1]] = False
    return volume


def save_volume(path, volume):
    with open(path, "wb") as f:
        f.write(np.array(volume.shape, dtype="<i8").tobytes())
        f.write(np.asarray(volume, dtype=np.uint8).tobytes(order="F"))


def load_volume(path):
    with open(path, "rb") as f:
        shape = tuple(int(n) for n in np.frombuffer(f.read(24), dtype="<i8"))
        data = np.frombuffer(f.read(), dtype=np.uint8)
    return data.reshape(shape, order="F").astype(bool)


def write_all(directory):
    os.makedirs(directory, exist_ok=True)
    for name, make in (("ball", ball), ("tubes", tubes), ("blobs", blobs), ("vessels", vessels)):
        path = os.path.join(directory, name + ".vol")
        if not os.path.exists(path):
            save_volume(path, clear_outer_layer(make()))
    return [os.path.join(directory, name + ".vol") for name in NAMES]


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for path in write_all(sys.argv[1]):
        v = load_volume(path)
        print(f"{path}: {v.shape[0]}x{v.shape[1]}x{v.shape[2]}, {int(v.sum())} object voxels")
