"""python3 -m stack_tools.demo: see stack_tools.demo.cli."""
# The stop request first of all, so that a Ctrl-C during the imports below
# already ends the demo quietly.
from stack_tools.demo.stop_request import STOP

STOP.install()

import sys  # noqa: E402

from stack_tools.demo.cli import main  # noqa: E402

sys.exit(main(sys.argv[1:], STOP))
