#!/usr/bin/python3
"""Draws the program's icon, a scope screen with a grid and a damped trace: the window icon
src/app/gui/icon.png (128 px) and, for the desktop's icon theme, packaging/icons/ at 48 and
256 px and as SVG."""
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.patches import FancyBboxPatch  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
WINDOW_ICON = os.path.join(ROOT, "src", "app", "gui", "icon.png")
THEME_DIR = os.path.join(ROOT, "packaging", "icons")
# The drawing is laid out for 1.28 inches; the pixel size follows from the resolution.
INCHES = 1.28


def draw():
    fig = plt.figure(figsize=(INCHES, INCHES), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_xlim(0, 1)
    ax.set_ylim(0, 1)
    ax.axis("off")
    ax.add_patch(FancyBboxPatch((0.06, 0.06), 0.88, 0.88, boxstyle="round,pad=0,rounding_size=0.12",
                                facecolor="#1b2a33", edgecolor="#8fa3ad", linewidth=2.5))
    for v in np.linspace(0.2, 0.8, 4):
        ax.plot([v, v], [0.14, 0.86], color="#33505c", linewidth=0.8)
        ax.plot([0.14, 0.86], [v, v], color="#33505c", linewidth=0.8)
    t = np.linspace(0, 1, 400)
    y = 0.5 + 0.3 * np.exp(-2.2 * t) * np.sin(2 * np.pi * 3.2 * t)
    ax.plot(0.14 + 0.72 * t, y, color="#3ee07a", linewidth=2.6, solid_capstyle="round")
    return fig


os.makedirs(THEME_DIR, exist_ok=True)
fig = draw()
outputs = [(WINDOW_ICON, 128)]
outputs += [(os.path.join(THEME_DIR, f"zemrik-oscilloscope-{px}.png"), px) for px in (48, 256)]
for path, px in outputs:
    fig.savefig(path, transparent=True, dpi=px / INCHES)
    print(path)
svg = os.path.join(THEME_DIR, "zemrik-oscilloscope.svg")
# No date in the file, so that drawing again changes nothing.
fig.savefig(svg, transparent=True, metadata={"Date": None})
print(svg)
