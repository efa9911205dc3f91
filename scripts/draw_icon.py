#!/usr/bin/python3
"""Draws the window icon src/app/gui/icon.png: a scope screen with a grid and a damped trace."""
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.patches import FancyBboxPatch  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "app", "gui", "icon.png")

fig = plt.figure(figsize=(1.28, 1.28), dpi=100)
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
fig.savefig(OUT, transparent=True)
print(OUT)
