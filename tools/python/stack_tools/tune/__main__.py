"""python3 -m stack_tools.tune: see stack_tools.tune.cli."""
import sys

from stack_tools.tune.cli import main

sys.exit(main(sys.argv[1:]))
