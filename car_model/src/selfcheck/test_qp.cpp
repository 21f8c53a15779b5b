#include <qp_layer/qp_problem.h>

#include "unit_test.h"

void Test_QP::run() const
{
  testInfo("Testing QP...");

  // minimise 1/2 z'Pz + q'z  subject to  l <= Az <= u, with
  //   P = [3 2; 2 1] (upper triangle given), q = (1, 6),
  //   A = [2 3; 1 0; 0 1], l = (4, 0, 0), u = (inf, inf, inf).
  const double inf = 1e8;
  MPC::QPProblem<double> qp;
  qp.initialize(2, 3);

  qp.A_.addElement(0, 0, 2.0);
  qp.A_.addElement(0, 1, 3.0);
  qp.A_.addElement(1, 0, 1.0);
  qp.A_.addElement(2, 1, 1.0);

  qp.l_[0] = 4.0;
  qp.l_[1] = 0.0;
  qp.l_[2] = 0.0;
  qp.u_[0] = inf;
  qp.u_[1] = inf;
  qp.u_[2] = inf;

  qp.P_.addElement(0, 0, 3.0);
  qp.P_.addElement(1, 1, 1.0);
  qp.P_.addElement(0, 1, 2.0);
  qp.q_[0] = 1.0;
  qp.q_[1] = 6.0;

  int error_code = -1;
  qp.solve(&error_code);
  testAssert(error_code == 0, "QP solver fail");

  testPass("QP");
}
