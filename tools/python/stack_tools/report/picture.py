"""The picture of one run: the track and the car's true path coloured by its
distance from the track, and over time the distance, the steering command
and the speed."""
import numpy as np


def plot(rec, track_points, poly, dist, metrics, png_path, label):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig = plt.figure(figsize=(12, 8), dpi=100)
    grid = fig.add_gridspec(3, 2, width_ratios=[1.4, 1.0])
    ax = fig.add_subplot(grid[:, 0])
    ax.plot(poly.points[:, 0], poly.points[:, 1], color="0.6", lw=2, label="track")
    sc = ax.scatter(rec.x, rec.y, c=dist, s=4, cmap="plasma", vmin=0.0,
                    vmax=max(0.1, float(np.max(dist))), label="driven (true state)")
    fig.colorbar(sc, ax=ax, label="distance from the track [m]", shrink=0.8)
    ax.plot(rec.x[0], rec.y[0], "go", ms=9, label="start of the run")
    if metrics["setup"] != "sim":  # the simulator setup runs for a time, not to a goal
        ax.plot(track_points[-1, 0], track_points[-1, 1], "rs", ms=9, label="goal (end of the track)")
    ax.set_aspect("equal", adjustable="datalim")
    ax.set_xlabel("x [m]")
    ax.set_ylabel("y [m]")
    ax.set_title("%s\n%s" % (label, metrics["verdict"]))
    ax.legend(loc="best", fontsize=8)

    ax1 = fig.add_subplot(grid[0, 1])
    ax1.plot(rec.t, dist, color="tab:purple")
    ax1.set_ylabel("distance [m]")
    ax2 = fig.add_subplot(grid[1, 1], sharex=ax1)
    steer = rec.commands.get("steer")
    if steer is not None:
        ax2.plot(steer[0], np.degrees(steer[1]), color="tab:blue")
    ax2.set_ylabel("steering cmd [deg]")
    ax3 = fig.add_subplot(grid[2, 1], sharex=ax1)
    ax3.plot(rec.t, rec.speed, color="tab:green")
    ax3.set_ylabel("speed [m/s]")
    ax3.set_xlabel("time [s]")
    for a in (ax1, ax2, ax3):
        a.grid(True, alpha=0.3)
    fig.tight_layout()
    fig.savefig(png_path)
    plt.close(fig)
