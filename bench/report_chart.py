"""The report's chart: every headline ratio against its peer, one bar each.

A bar is the factor by which the toolkit is faster than the peer of a speed
target (peer time / toolkit time, so the toolkit is faster to the right of
1), on a logarithmic axis; a tick marks the factor the target asks for. Drawn
with matplotlib's Agg backend, which needs no display.
"""
import textwrap

CHART_NAME = "results_chart.png"


def draw(path, rows, title):
    """rows: (label, factor, needed factor) in the order of the report.

    Returns None when the chart was drawn, else why not (matplotlib missing).
    """
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        import matplotlib.ticker
    except ImportError:
        return "matplotlib not installed (Debian package python3-matplotlib)"
    rows = list(reversed(rows))  # matplotlib draws the first bar at the bottom
    labels = [textwrap.fill(label, 70) for label, _, _ in rows]
    factors = [factor for _, factor, _ in rows]
    needed = [need for _, _, need in rows]
    met = [factor >= need for factor, need in zip(factors, needed)]
    height = 0.24 * sum(label.count("\n") + 1 for label in labels) + 1.6
    fig, ax = plt.subplots(figsize=(12, height))
    y = range(len(rows))
    # Bars grow from 1, to the right where the toolkit is faster.
    ax.barh(y, [factor - 1 for factor in factors], left=1, height=0.7,
            color=["#3b7dd8" if ok else "#e07b39" for ok in met])
    ax.scatter(needed, y, marker="|", s=150, color="black", zorder=3, label="factor the target asks for")
    ax.axvline(1.0, color="grey", linewidth=1)
    ax.set_xscale("log")
    # 1 always in view, with room on both sides of it.
    low, high = min(factors + needed + [0.5]), max(factors + needed + [2.0])
    ax.set_xlim(low / 1.4, high * 1.4)
    ax.set_xticks([t for t in (0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100)
                   if low / 1.4 <= t <= high * 1.4])
    ax.xaxis.set_major_formatter(matplotlib.ticker.FuncFormatter(lambda x, _: f"{x:g}"))
    ax.xaxis.set_minor_formatter(matplotlib.ticker.NullFormatter())
    ax.set_yticks(list(y), labels, fontsize=7.5)
    ax.set_ylim(-0.6, len(rows) - 0.4)
    for i, factor in enumerate(factors):
        ax.annotate(f"{factor:.2f}", (factor, i), xytext=(3 if factor >= 1 else -3, 0), textcoords="offset points",
                    va="center", ha="left" if factor >= 1 else "right", fontsize=7.5)
    ax.set_xlabel("peer time / toolkit time (log scale): the toolkit is faster to the right of 1")
    ax.set_title(title, fontsize=10)
    ax.legend(handles=[*ax.get_legend_handles_labels()[0],
                       plt.Rectangle((0, 0), 1, 1, color="#3b7dd8", label="target met"),
                       plt.Rectangle((0, 0), 1, 1, color="#e07b39", label="target missed")],
              loc="upper center", bbox_to_anchor=(0.5, -0.9 / height), ncol=3, fontsize=8)
    ax.grid(axis="x", which="both", alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return None
