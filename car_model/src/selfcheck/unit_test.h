#pragma once

#include <string>

// Reporting of the self-check cases. Every line goes to standard error,
// followed by a line break and a flush, so the report keeps its order even
// when the QP solver writes its own log to standard output in between.
class UnitTest
{
public:
  // "[INFO] <info_msg>"
  void testInfo(const std::string& info_msg) const;
  // "[PASS] <name>"
  void testPass(const std::string& name) const;
  // Nothing when x holds; otherwise "!!![TEST ERROR]!!! <error_msg>" and the
  // program ends at once with exit status 255.
  void testAssert(bool x, const std::string& error_msg) const;
};

// The planner case: writes the built-in track to a file, loads it and runs
// the planner's own consistency checks on it.
class Test_Planner : public UnitTest
{
public:
  void run() const;
};

// The QP case: one small quadratic programme through the QP layer.
class Test_QP : public UnitTest
{
public:
  void run() const;
};
