// planner_selfcheck: checks the planner and the QP layer without ROS.
// Report on standard error; exit status 0 when everything passed, 255 (or
// the planner's failure status) otherwise. Takes no arguments.
#include "unit_test.h"

int main()
{
  Test_Planner planner_test;
  planner_test.run();

  Test_QP qp_test;
  qp_test.run();

  return 0;
}
