"""A tuning study: Optuna's TPE sampler proposes values of the named
parameters, each trial runs the matrix with them (through the sweep's own
runner and results file, so a run made once is never made again, not even
by a trial started again after an interrupt), and the score of
stack_tools.tune.score is what the study makes small.

A trial runs its matrix hardest first (the highest speed or fraction first)
in stages of as many runs as run at a time; after each stage it reports its
failures so far, and a hopeless one is pruned there.

The study lives in an Optuna RDB storage: an SQLite file beside the results
by default, or any SQLAlchemy URL (PostgreSQL for several tuners at once,
say one per machine of a cluster, all on one study). A study started again
goes on to its number of trials; a trial that an interrupt cut off is tried
again first, its finished runs taken from the results.
"""
import dataclasses
import json
import os
import socket
import time

import optuna

from stack_tools.evaluate import runner
from stack_tools.evaluate.scenario import number_text
from stack_tools.tune.score import Summary

HEARTBEAT_S = 30  # a trial whose tuner stops beating for 4 of these is failed by the next tuner


class HopelessPruner(optuna.pruners.BasePruner):
    """Prunes a trial whose failures so far (a lower bound of its score)
    already exceed the best finished trial's score."""

    def prune(self, study, trial):
        step = trial.last_step
        if step is None:
            return False
        finished = [t.value for t in study.get_trials(deepcopy=False, states=(optuna.trial.TrialState.COMPLETE,))]
        return bool(finished) and trial.intermediate_values[step] > min(finished)


class Tuning:
    """Runs a profile with given parameter values on the matrix."""

    def __init__(self, matrix, executor, cache, stage_size):
        self.matrix = matrix
        self.executor = executor
        self.cache = cache
        self.stage_size = max(1, stage_size)

    def scenarios(self, sets):
        out = []
        for s in self.matrix.scenarios:
            merged = dict(s.sets)
            merged.update(sets)
            out.append(dataclasses.replace(s, sets=tuple(sorted(merged.items()))))
        # Hardest first: failures show in the first stages, where pruning acts.
        return sorted(out, key=lambda s: -s.value)

    def evaluate(self, sets, on_stage=None):
        """The Summary of the matrix run with these --set values; on_stage(step,
        failures so far) after each stage may stop the trial by raising."""
        scenarios = self.scenarios(sets)
        done = []
        for start in range(0, len(scenarios), self.stage_size):
            stage = scenarios[start:start + self.stage_size]
            missing = [s for s in stage if s.key not in self.cache]
            if missing:
                self.executor.execute(missing, self.cache.append)
            done += stage
            if on_stage is not None and start + self.stage_size < len(scenarios):
                on_stage(start // self.stage_size, Summary(self.matrix, self._records(done)).failed)
        return Summary(self.matrix, self._records(done))

    def _records(self, scenarios):
        return [(s, self.cache.records.get(s.key)) for s in scenarios]


def storage(url, attempts=5):
    """The RDB storage at url. Tuners started together on a new database
    race to make its tables (the loser's CREATE fails on the winner's
    table); the loser tries again, and then finds them made."""
    import sqlalchemy.exc
    for attempt in range(attempts):
        try:
            return optuna.storages.RDBStorage(url, heartbeat_interval=HEARTBEAT_S, grace_period=4 * HEARTBEAT_S)
        except (sqlalchemy.exc.ProgrammingError, sqlalchemy.exc.IntegrityError):
            if attempt == attempts - 1:
                raise
            time.sleep(0.5 * (attempt + 1))


def open_study(name, url, config, seed):
    """The study of that name, created or taken up again; refused when it was
    started with another matrix, profile or search space."""
    study = optuna.create_study(study_name=name, storage=storage(url), direction="minimize",
                                sampler=optuna.samplers.TPESampler(seed=seed), pruner=HopelessPruner(),
                                load_if_exists=True)
    # A sampler seeded alike on every start would draw again the values it
    # drew at the first start: a study taken up again goes on from a seed of
    # its own (the trials it has).
    study.sampler = optuna.samplers.TPESampler(seed=seed + len(study.get_trials(deepcopy=False)))
    known = study.user_attrs.get("config")
    if known is None:
        study.set_user_attr("config", config)
    elif json.dumps(known, sort_keys=True) != json.dumps(config, sort_keys=True):
        raise ValueError("the study %r in %s was started with another matrix, profile, start or search space; "
                         "give this one another --study name" % (name, url))
    return study


def counted_trials(study):
    states = (optuna.trial.TrialState.COMPLETE, optuna.trial.TrialState.PRUNED)
    return len(study.get_trials(deepcopy=False, states=states))


def retry_cut_off(study):
    """Enqueue again the parameters of trials an interrupt failed, unless
    another trial already holds them; returns how many."""
    trials = study.get_trials(deepcopy=False)
    held = [t.params for t in trials if t.state != optuna.trial.TrialState.FAIL]
    again = 0
    for t in trials:
        cut_off = t.state == optuna.trial.TrialState.FAIL and "refused" not in t.user_attrs
        if cut_off and t.params and t.params not in held:
            study.enqueue_trial(t.params)
            held.append(t.params)
            again += 1
    return again


def objective(tuning, dims, start_sets, say):
    def run(trial):
        trial.set_user_attr("tuner", "%s:%d" % (socket.gethostname(), os.getpid()))
        values = {}
        for d in dims:
            if d.kind == "int":
                values[d.name] = trial.suggest_int(d.name, int(d.low), int(d.high), log=d.log)
            else:
                values[d.name] = trial.suggest_float(d.name, d.low, d.high, log=d.log)
        sets = dict(start_sets)
        sets.update({k: number_text(v) for k, v in values.items()})

        def on_stage(step, failed):
            trial.report(failed, step)
            if trial.should_prune():
                say("tune: trial %d pruned after stage %d (%d runs failed already)" % (trial.number, step + 1,
                                                                                      failed))
                raise optuna.TrialPruned()

        try:
            summary = tuning.evaluate(sets, on_stage)
        except runner.BadArguments as refused:
            trial.set_user_attr("refused", str(refused))
            say("tune: trial %d refused: %s" % (trial.number, refused))
            raise
        trial.set_user_attr("figures", summary.as_dict())
        say("tune: trial %d: score %.4f, %d of %d runs failed, largest %s m (%s)" % (
            trial.number, summary.score, summary.failed, summary.runs, _m(summary.largest_m),
            ", ".join("%s=%s" % (k, number_text(v)) for k, v in values.items())))
        return summary.score

    return run


def optimise(study, tuning, dims, start_sets, trials, say):
    remaining = trials - counted_trials(study)
    if remaining <= 0:
        say("tune: the study has its %d trials already" % trials)
        return
    again = retry_cut_off(study)
    if again:
        say("tune: %d trial%s cut off before are tried again first" % (again, "" if again == 1 else "s"))
    # Several tuners on one study (a shared PostgreSQL storage) stop together
    # once the study has its trials.
    enough = optuna.study.MaxTrialsCallback(trials, states=(optuna.trial.TrialState.COMPLETE,
                                                            optuna.trial.TrialState.PRUNED))
    study.optimize(objective(tuning, dims, start_sets, say), n_trials=remaining, catch=(runner.BadArguments,),
                   callbacks=[enough], gc_after_trial=False)


def _m(v):
    return "%.4f" % v if v is not None and v != float("inf") else "none"
