"""What ./run reports after its runs: the test counts, the sanitizer reports as test results, the benchmark table."""
