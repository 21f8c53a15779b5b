"""What a study leaves beside itself: the best parameters as a profile file
(the starting profile with the best trial's values), its figures against
the starting profile (and the profile file as shipped, when the start
changed it) on the same matrix, and two pictures: the optimisation history
and the parameters' importances."""
import json
import os
import warnings

import yaml

from stack_tools.evaluate.matrix import repository_path
from stack_tools.evaluate.scenario import number_text


def profile_values(profile_file, sets, kinds):
    """The profile file's parameters with the --set values over them; a
    whole number for a parameter of type double (kinds) is written as one
    (0.0, not 0), as the node's typed reading wants it."""
    values = {}
    if profile_file is not None:
        with open(repository_path(profile_file)) as handle:
            values = yaml.safe_load(handle) or {}
    for name, text in sets.items():
        value = yaml.safe_load(text)
        if isinstance(value, int) and not isinstance(value, bool) and (
                kinds.get(name) == "double" or isinstance(values.get(name), float)):
            value = float(value)
        values[name] = value
    return values


def write_profile(path, profile_file, sets, kinds, header):
    values = profile_values(profile_file, sets, kinds)
    lines = ["# " + line if line else "#" for line in header]
    lines.append("# Made from %s with the values above; every other parameter as there." % (
        profile_file or "the built-in constants"))
    text = "\n".join(lines) + "\n" + yaml.safe_dump(values, default_flow_style=False, sort_keys=False)
    with open(path, "w") as handle:
        handle.write(text)
    return path


def comparison_lines(rows):
    """rows: (label, Summary)."""
    lines = ["| profile | runs passed | largest m | mean RMS m | time vs nominal | score |",
             "|---|---|---|---|---|---|"]
    for label, s in rows:
        d = s.as_dict()
        lines.append("| %s | %d/%d | %s | %s | %s | %.4f |" % (
            label, s.runs - s.failed, s.runs, _m(d["largest_distance_m"]), _m(d["mean_rms_distance_m"]),
            "—" if s.time_ratio is None else "%.3f" % s.time_ratio, s.score))
    return lines


def write_report(folder, study, rows, best_values, profile_path, dims, plots):
    text = ["## Tuning study %s" % study.study_name, "",
            "Searched: " + "; ".join(d.describe() for d in dims) + ".", "",
            "%d trials (%d finished, %d pruned). Best: trial %d, %s." % (
                len(study.trials), _count(study, "COMPLETE"), _count(study, "PRUNED"), study.best_trial.number,
                ", ".join("%s=%s" % (k, number_text(v)) for k, v in best_values.items())), ""]
    text += comparison_lines(rows) + ["", "Profile: %s" % os.path.basename(profile_path), ""]
    text += ["![%s](%s)" % (os.path.basename(p)[:-4], os.path.basename(p)) for p in plots]
    with open(os.path.join(folder, "tune_report.md"), "w") as handle:
        handle.write("\n".join(text) + "\n")
    with open(os.path.join(folder, "tune_report.json"), "w") as handle:
        json.dump({"study": study.study_name, "best_trial": study.best_trial.number, "best": best_values,
                   "profile": profile_path, "figures": {label: s.as_dict() for label, s in rows}},
                  handle, indent=1)
        handle.write("\n")
    return "\n".join(text)


def draw(study, folder, say):
    """history.png and importances.png (the latter needs two finished trials)."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from optuna.visualization import matplotlib as optuna_plots
    out = []
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # optuna marks its matplotlib plots experimental
        for name, plot in (("history", optuna_plots.plot_optimization_history),
                           ("importances", optuna_plots.plot_param_importances)):
            path = os.path.join(folder, name + ".png")
            try:
                ax = plot(study)
            except (ValueError, RuntimeError, ImportError) as error:
                say("tune: no %s plot: %s" % (name, error))
                continue
            if name == "history":
                ax.set_yscale("log")  # the first trials' scores dwarf the rest (each failed run costs 1)
            figure = ax.figure if hasattr(ax, "figure") else ax.flat[0].figure
            figure.set_size_inches(7, 4.2)
            figure.tight_layout()
            figure.savefig(path, dpi=110)
            plt.close(figure)
            out.append(path)
    return out


def _count(study, state):
    import optuna
    return len(study.get_trials(deepcopy=False, states=(getattr(optuna.trial.TrialState, state),)))


def _m(v):
    return "—" if v is None else "%.4f" % v
