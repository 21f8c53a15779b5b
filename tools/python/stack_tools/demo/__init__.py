"""The demo: drive one or more setups in simulation, each run on a private
ROS master, record it to a bag and write a tracking report
(`python3 -m stack_tools.demo`, behind `./run demo`)."""
