"""Fault-test support: the probe of the setups under test."""
