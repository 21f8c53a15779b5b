"""Scenario sweeps: a matrix of closed-loop runs (tracks x profiles x speeds
or grip fractions x seeds x cars) expanded to `closed_loop_run` calls,
executed on local processes or a Dask cluster, its records appended to a
results file as they arrive (a sweep started again goes on where it
stopped), and a report of pass shares, figures and the frontier per track.

    matrix       the matrix file, read, checked and expanded (Scenario)
    criteria     what a run must show to pass
    scenario     one run's arguments and its key
    runner       one run as a process, its record
    results_file the append-only results
    executors    local processes or a Dask cluster
    sweep        what is missing, run; the report written
    report, report_text, plots   what the results say

The tuner (stack_tools.tune) runs its trials through the same pieces.
"""
