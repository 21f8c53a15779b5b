"""python3 -m stack_tools.evaluate: see stack_tools.evaluate.cli."""
import sys

from stack_tools.evaluate.cli import main

sys.exit(main(sys.argv[1:]))
