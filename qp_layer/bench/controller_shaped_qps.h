// QPs of the size, structure and data of the two controllers, built here
// from their equations so the solver can be measured on its own:
//  - path-error NMPC (single-track model, Pacejka tyres, explicit Euler),
//    N = 10, Nc = 5: 65 variables, 70 rows;
//  - kinematic world-frame MPC, N = 40, Nc = 20: 200 variables, 240 rows.
// Both add every matrix entry on every call (fixed sparsity pattern).
#pragma once

#include <qp_layer/qp_problem.h>

#include <vector>

namespace qp_bench {

struct PathErrorState {
  double r, v_y, e_psi, e_y, steer;
};

// Reference speeds and curvatures at the N - 1 reference points.
struct PathReference {
  std::vector<double> v, kappa;
};

// Fills qp (initialize included) for the state, linearised at the state
// with the steering angle lin_steer.
void build_nmpc_qp(const PathErrorState& state, double lin_steer, const PathReference& ref,
                   qp_layer::QPProblem<double>* qp);

constexpr int kNmpcHorizon = 10, kNmpcControlHorizon = 5;
constexpr double kNmpcDt = 0.1;

struct KinematicState {
  double x, y, yaw, v, steer, accel;
};

struct RefPose {
  double x, y, yaw, v;
};

void build_mpc_qp(const KinematicState& state, const std::vector<RefPose>& ref, qp_layer::QPProblem<double>* qp);

constexpr int kMpcHorizon = 40, kMpcControlHorizon = 20;
constexpr double kMpcDt = 0.01;
constexpr double kMpcLf = 0.125, kMpcLr = 0.125;

double beta_from_steer(double steer);
double steer_from_beta(double beta);

}  // namespace qp_bench
