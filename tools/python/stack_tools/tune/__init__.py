"""Tuning a profile on a scenario matrix: Optuna proposes values of named
tunable parameters within their schema ranges (space), each trial runs the
matrix through the sweep's runner and results file (study), is scored by
pass share, then largest distance, then time (score), hopeless trials are
pruned after their first stages, and the best values are written as a
profile with its figures against the starting profile and the plots
(outcome)."""
